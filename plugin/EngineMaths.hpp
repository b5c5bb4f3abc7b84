// The two forms of the engine's arithmetic. The reference form evaluates every formula as it stands; the
// fast form keeps what has not changed since the last frame or sub-block, and runs the reverb network four
// lines at a time with a sine and an exponential of its own.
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
