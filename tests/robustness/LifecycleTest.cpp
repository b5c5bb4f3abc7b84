// The life of instances as hosts lead it: thousands of activations, many instances processing at once on
// threads of their own, and states carried from one instance to another while processing is stopped.

#include "RobustnessSupport.hpp"

#include <atomic>
#include <thread>

using namespace plonvar;
using namespace plonvar::hosts;
using namespace plonvar::robustness;

namespace
{

class LifecycleTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(GetParam())); }
};

// Settings that differ from one instance to the next.
Settings settingsFor(size_t instance)
{
    Settings settings = busySettings();
    const double k = static_cast<double>(instance);
    settings.push_back({kParamOutput, -12.0 + k});
    settings.push_back({kParamClosePan, -100.0 + 12.5 * k});
    settings.push_back({kParamFarTime, 40.0 + 25.0 * k});
    settings.push_back({kParamFarAwaySize, 6.0 * k});
    settings.push_back({kParamActiveCard, static_cast<double>(instance % 3)});
    settings.push_back({kParamMode, static_cast<double>(instance % 2)});
    return settings;
}

// A new instance with `settings` in place at activation (set, delivered, then activated afresh).
std::unique_ptr<PluginDriver> makeSettled(Format format, double rate, const Settings& settings)
{
    std::unique_ptr<PluginDriver> driver = makeActiveDriver(format, rate, 512);
    applySettings(*driver, settings);
    runBlocks(*driver, StereoBuffer(), {0});
    driver->deactivate();
    EXPECT_TRUE(driver->activate(rate, 512));
    return driver;
}

} // namespace

// Each activation starts from a clean slate: after thousands of them, at changing rates and with audio
// in between, the instance sounds exactly like one activated once.
TEST_P(LifecycleTest, ThousandsOfActivationsLeaveNothingBehind)
{
    const double rates[] = {44100.0, 48000.0, 22050.0};
    const StereoBuffer burst = makeNoise(64, 0.8f, 61u);
    std::unique_ptr<PluginDriver> driver = makeActiveDriver(GetParam(), 48000.0, 512);
    applySettings(*driver, busySettings());

    for (size_t cycle = 0; cycle < 2000; ++cycle)
    {
        driver->deactivate();
        ASSERT_TRUE(driver->activate(rates[cycle % std::size(rates)], 512)) << "cycle " << cycle;
        if (cycle % 4 == 0)
            runBlocks(*driver, burst, {64});
    }
    driver->deactivate();
    ASSERT_TRUE(driver->activate(48000.0, 512));

    const StereoBuffer input = makeNoise(24000, 0.5f, 62u);
    std::unique_ptr<PluginDriver> once = makeSettled(GetParam(), 48000.0, busySettings());
    EXPECT_TRUE(identical(runBlocks(*driver, input, {512}), runBlocks(*once, input, {512})));
}

// Sixteen instances processing at once, each on a thread of its own, with settings changing as they go:
// each gives exactly what it gives alone, so no instance reaches into another's state.
TEST_P(LifecycleTest, SixteenInstancesOnThreadsOfTheirOwnDoNotMeet)
{
    constexpr size_t kInstances = 16;
    constexpr size_t kFrames = 48000;
    constexpr uint32_t kBlock = 256;
    constexpr size_t kChangeBlock = 40;

    struct Job
    {
        std::unique_ptr<PluginDriver> driver;
        StereoBuffer input;
        StereoBuffer output;
        bool ok = true;
    };

    // The audio of one instance: settings at the start, a change of Far Time and pan part way through.
    auto play = [](Job& job, size_t instance)
    {
        StereoBuffer in = job.input;
        job.output = StereoBuffer(kFrames);
        for (size_t pos = 0, block = 0; pos < kFrames; pos += kBlock, ++block)
        {
            if (block == kChangeBlock)
            {
                job.driver->setParameter(kParamFarTime, 300.0 + 7.0 * static_cast<double>(instance));
                job.driver->setParameter(kParamFarAwayPan, 50.0 - 5.0 * static_cast<double>(instance));
            }
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, kFrames - pos));
            job.ok = job.driver->process(in.channelsAt(pos), job.output.channelsAt(pos), n) && job.ok;
        }
    };

    auto prepare = [&](std::vector<Job>& jobs)
    {
        jobs.resize(kInstances);
        for (size_t i = 0; i < kInstances; ++i)
        {
            jobs[i].driver = makeSettled(GetParam(), 48000.0, settingsFor(i));
            jobs[i].input = makeNoise(kFrames, 0.5f, 100u + static_cast<uint32_t>(i));
        }
    };

    std::vector<Job> alone;
    prepare(alone);
    for (size_t i = 0; i < kInstances; ++i)
        play(alone[i], i);

    std::vector<Job> together;
    prepare(together);
    std::atomic<size_t> ready {0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < kInstances; ++i)
    {
        threads.emplace_back(
            [&, i]
            {
                ready.fetch_add(1);
                while (ready.load() < kInstances)
                    std::this_thread::yield();
                play(together[i], i);
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (size_t i = 0; i < kInstances; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "instance " << i);
        EXPECT_TRUE(alone[i].ok && together[i].ok);
        EXPECT_TRUE(finiteAndLimited(together[i].output));
        EXPECT_TRUE(identical(together[i].output, alone[i].output));
    }
}

// A state saved by one instance, loaded into another while its processing is stopped: the second takes
// every value and the preset name, and once processing again it sounds like the first would from a fresh
// start.
TEST_P(LifecycleTest, StateFromAnotherInstanceLoadsWhileProcessingIsStopped)
{
    const StereoBuffer input = makeNoise(48000, 0.5f, 63u);

    std::unique_ptr<PluginDriver> source = makeActiveDriver(GetParam(), 48000.0, 512);
    applySettings(*source, settingsFor(5));
    runBlocks(*source, input, {512});
    std::string saved;
    ASSERT_TRUE(source->saveState(saved, 4096));
    saved = withStateValue(saved, "preset", "Init", "user:Carried over");
    ASSERT_EQ(readSavedState(saved).states["preset"], "user:Carried over");

    std::unique_ptr<PluginDriver> target = makeActiveDriver(GetParam(), 48000.0, 512);
    applySettings(*target, settingsFor(11));
    runBlocks(*target, input, {512});
    target->deactivate();
    ASSERT_TRUE(target->loadState(saved, 13));
    ASSERT_TRUE(target->activate(48000.0, 512));

    for (uint32_t index = 0; index < kControlParamCount; ++index)
    {
        double a = 0.0, b = 1.0;
        ASSERT_TRUE(source->parameterValue(index, a) && target->parameterValue(index, b));
        EXPECT_EQ(a, b) << kParameterDefs[index].symbol;
    }
    std::string reloaded;
    ASSERT_TRUE(target->saveState(reloaded, 4096));
    EXPECT_EQ(readSavedState(reloaded).states["preset"], "user:Carried over");

    std::unique_ptr<PluginDriver> fresh = makeActiveDriver(GetParam(), 48000.0, 512);
    fresh->deactivate();
    ASSERT_TRUE(fresh->loadState(saved, 4096));
    ASSERT_TRUE(fresh->activate(48000.0, 512));
    EXPECT_TRUE(identical(runBlocks(*target, input, {512}), runBlocks(*fresh, input, {512})));
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LifecycleTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);
