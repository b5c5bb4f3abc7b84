// The fast form built a second time, for processors with AVX2 and fused multiply-add: the build compiles
// this file with them, and with products and sums fused. It is the frame loop's own source in a namespace
// of its own, so that none of its functions, built for those processors, can stand in for the baseline
// build's at link time; its records have the baseline's layout, being the same definitions. processEngine
// picks it at run time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

#define PLONVAR_WIDE_FORM 1
#define plonvar plonvar_wide
#include "../EngineFrameLoop.cpp"
#undef plonvar

// The targets are worked out by the baseline build.
namespace plonvar
{
struct SpatialEngine;
void updateEngineTargets(SpatialEngine& engine);
} // namespace plonvar

void plonvar_wide::updateEngineTargets(SpatialEngine& engine)
{
    plonvar::updateEngineTargets(reinterpret_cast<plonvar::SpatialEngine&>(engine));
}
