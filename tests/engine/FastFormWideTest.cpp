// The fast form's checks to the last bit and those of its four-frame filters, built as the wide form is built
// (with AVX2, fused multiply-add and products fused with their sums) and in its namespace, so that they check
// the wide form's own code. They are skipped on a processor without those instructions.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <emmintrin.h>
#include <gtest/gtest.h>

namespace plonvar
{
struct SpatialEngine;
void copyParameterDefaults(float* values);
void prepareEngine(SpatialEngine& engine, double sampleRate);
bool engineRunsWide();
} // namespace plonvar

namespace
{
class WideProcessorOnly : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!plonvar::engineRunsWide())
            GTEST_SKIP() << "this processor does not run the wide form";
    }
};

const ::testing::Environment* const kWideProcessorOnly
    = ::testing::AddGlobalTestEnvironment(new WideProcessorOnly);
} // namespace

#define plonvar plonvar_wide
#include "FastFormTest.cpp"
#include "QuadSvfTest.cpp"
#undef plonvar

// The parameter table and the preparation are the baseline build's.
void plonvar_wide::copyParameterDefaults(float* values)
{
    plonvar::copyParameterDefaults(values);
}

void plonvar_wide::prepareEngine(SpatialEngine& engine, double sampleRate)
{
    plonvar::prepareEngine(reinterpret_cast<plonvar::SpatialEngine&>(engine), sampleRate);
}
