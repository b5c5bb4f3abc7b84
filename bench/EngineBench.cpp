// Cost of the spatial engine at 48 kHz in blocks of 256 frames on white noise.
// Counters: ns_per_frame, nanoseconds per stereo frame (the library prints it with an "s" suffix), and
// realtime, seconds of audio per second of processing. Run it alone: it shares the processor with
// nothing else only then.

#include "BenchCases.hpp"
#include "DenormalsOff.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using namespace plonvar;
using namespace plonvar::bench;

namespace
{

constexpr uint32_t kNoiseBlocks = 64;

struct Signal
{
    std::vector<float> left, right;

    Signal(uint32_t frames, float amplitude)
        : left(frames)
        , right(frames)
    {
        std::mt19937 rng(1234);
        std::uniform_real_distribution<float> dist(-amplitude, amplitude);
        for (uint32_t i = 0; i < frames; ++i)
        {
            left[i] = dist(rng);
            right[i] = dist(rng);
        }
    }
};

using Process = void (*)(SpatialEngine&, const float* const*, float* const*, uint32_t);

void runBlocks(benchmark::State& state, Setup setup, float amplitude, uint32_t warmupBlocks,
               Process process = processEngine, Move move = noMove)
{
    const DenormalsOff denormalsOff; // as the plug-in sets it around every processing call
    auto engine = std::make_unique<SpatialEngine>();
    setup(*engine);
    prepareEngine(*engine, kRate);

    const Signal signal(kBlock * kNoiseBlocks, amplitude);
    std::vector<float> outL(kBlock), outR(kBlock);
    float* const outputs[2] = {outL.data(), outR.data()};

    uint32_t block = 0;
    auto processNext = [&]
    {
        move(*engine, block);
        const uint32_t offset = (block++ % kNoiseBlocks) * kBlock;
        const float* const inputs[2] = {signal.left.data() + offset, signal.right.data() + offset};
        process(*engine, inputs, outputs, kBlock);
    };

    for (uint32_t i = 0; i < warmupBlocks; ++i)
        processNext();

    for (auto _ : state)
    {
        processNext();
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }

    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns_per_frame"]
        = benchmark::Counter(frames * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Defaults: Mode Active with the Close card.
void BM_Defaults(benchmark::State& state)
{
    runBlocks(state, defaults, 0.5f, 200);
}

// Mode All: Close, Far and Far Away all sounding.
void BM_ModeAllEveryCard(benchmark::State& state)
{
    runBlocks(state, allCards, 0.5f, 200);
}

// The same in the fast form on the x86-64 baseline, which processEngine leaves for the wide form where the
// processor has AVX2 and fused multiply-add.
void BM_ModeAllEveryCardBaselineForm(benchmark::State& state)
{
    runBlocks(state, allCards, 0.5f, 200, processEngineBaseline);
}

// The same with every formula in its plain form, for comparison.
void BM_ModeAllEveryCardReferenceForm(benchmark::State& state)
{
    runBlocks(state, allCards, 0.5f, 200, processEngineReference);
}

// Mode All while automation moves the reverb size, the echo time and two pans.
void BM_ModeAllParametersMoving(benchmark::State& state)
{
    runBlocks(state, allCards, 0.5f, 200, processEngine, swingParameters);
}

// Silence after every card has fallen asleep (the Far card after 4.5 s).
void BM_SilenceAsleep(benchmark::State& state)
{
    runBlocks(state, allCards, 0.0f, static_cast<uint32_t>(6.0 * kRate / kBlock));
}

} // namespace

BENCHMARK(BM_Defaults)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModeAllEveryCard)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModeAllEveryCardBaselineForm)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModeAllEveryCardReferenceForm)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ModeAllParametersMoving)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SilenceAsleep)->Repetitions(9)->ReportAggregatesOnly(true);
