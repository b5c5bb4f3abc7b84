// The two forms of the engine's arithmetic. The reference form evaluates every formula as it stands, frame
// by frame; the fast form keeps what has not changed since the last sub-block and runs each card over
// whole sub-blocks in SSE registers (fast/StereoChain.hpp).
#pragma once

namespace plonvar
{

struct ReferenceForm
{
    static constexpr bool kFast = false;
};

struct FastForm
{
    static constexpr bool kFast = true;
};

} // namespace plonvar
