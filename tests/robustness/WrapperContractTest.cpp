// Hosts that stray from their format's contract, through the format's own interface: calls the plug-in
// must survive without touching memory it does not own, and answers it must not get wrong.

#include "RobustnessSupport.hpp"

#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>

using namespace plonvar;
using namespace plonvar::hosts;
using namespace plonvar::robustness;

namespace
{

constexpr double kRate = 48000.0;

// ----------------------------------------------------------------------------------------------------------
// VST3

class Vst3ContractTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(Format::Vst3)); }

    static v3_param_id id(const Vst3Instance& plugin, uint32_t index)
    {
        return plugin.pluginParameterIds().at(index);
    }

    static void set(Vst3Instance& plugin, uint32_t index, double plain)
    {
        const v3_param_id pid = id(plugin, index);
        plugin.automateParameter(pid, plugin.plainToNormalised(pid, plain));
    }

    // Runs `input` in host blocks of the given sizes (repeated) through `plugin`.
    static StereoBuffer run(Vst3Instance& plugin, const StereoBuffer& input,
                            const std::vector<int32_t>& blocks, v3_process_context* context = nullptr)
    {
        StereoBuffer output(input.frames());
        StereoBuffer in = input;
        size_t pos = 0;
        for (size_t b = 0; pos < input.frames(); ++b)
        {
            const int32_t n = static_cast<int32_t>(
                std::min<size_t>(static_cast<size_t>(blocks[b % blocks.size()]), input.frames() - pos));
            EXPECT_EQ(plugin.process(in.channelsAt(pos), output.channelsAt(pos), n, context), V3_OK);
            pos += static_cast<size_t>(n);
        }
        return output;
    }

    // The echo time the plug-in reported in the last process call, in ms.
    static double reportedEchoMs(Vst3Instance& plugin)
    {
        const v3_param_id pid = id(plugin, kParamEchoTime);
        double normalised = -1.0;
        EXPECT_TRUE(plugin.outputParameterChanges().lastValue(pid, normalised));
        return plugin.normalisedToPlain(pid, normalised);
    }
};

// A host may hand more frames than the maximum it announced, or process before it announced any: the
// wrapper's scratch buffer for missing channels must not be overrun, and the audio is what a host that
// announced enough would get.
TEST_F(Vst3ContractTest, BlocksBeyondTheAnnouncedMaximumAreProcessedWhole)
{
    const std::vector<int32_t> blocks = {16, 1, 4096, 17, 8192, 600};
    const StereoBuffer input = makeNoise(40000, 0.6f, 41u);

    Vst3Instance reference(sharedVst3Module());
    ASSERT_TRUE(reference.start(kRate, 8192));
    set(reference, kParamMode, 1.0);
    const StereoBuffer expected = run(reference, input, blocks);

    for (const int32_t announced : {16, 1, 0, -64})
    {
        SCOPED_TRACE(::testing::Message() << "maximum " << announced);
        Vst3Instance plugin(sharedVst3Module());
        ASSERT_TRUE(plugin.setStereoBuses());
        plugin.setupProcessing(kRate, announced);
        ASSERT_TRUE(plugin.setActive(true));
        ASSERT_TRUE(plugin.setProcessing(true));
        set(plugin, kParamMode, 1.0);
        EXPECT_TRUE(identical(run(plugin, input, blocks), expected));
    }
}

TEST_F(Vst3ContractTest, ProcessingBeforeTheSetUpWorks)
{
    Vst3Instance plugin(sharedVst3Module());
    ASSERT_TRUE(plugin.setStereoBuses());
    ASSERT_TRUE(plugin.setActive(true));
    ASSERT_TRUE(plugin.setProcessing(true));
    set(plugin, kParamMode, 1.0);
    const StereoBuffer output = run(plugin, makeNoise(8192, 0.5f, 42u), {1024, 77});
    EXPECT_TRUE(finiteAndLimited(output));
    EXPECT_GT(difference(output, StereoBuffer(output.frames()), 0, output.frames()).largest, 0.01f);
}

// Time signatures whose bar is not a whole number of quarter notes (1/8, 3/16, 7/8) are ordinary; the
// tempo reaches the echo with them. Nonsense ones (no beats, no beat length) carry no usable bar
// information, so the echo keeps the tempo it had.
TEST_F(Vst3ContractTest, AnyTimeSignatureFromTheHostIsSafe)
{
    struct Case
    {
        int32_t numerator;
        int32_t denominator;
        double expectedMs; // "1/4" at 90 BPM is 666.67 ms; at the starting 120 BPM, 500
    };
    const Case cases[] = {{4, 4, 666.6667}, {1, 8, 666.6667}, {3, 16, 666.6667}, {7, 8, 666.6667},
                          {5, 2, 666.6667}, {0, 4, 500.0},    {4, 0, 500.0},     {-3, 4, 500.0}};
    const StereoBuffer input = makeNoise(512, 0.5f, 43u);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.numerator << "/" << c.denominator);
        Vst3Instance plugin(sharedVst3Module());
        ASSERT_TRUE(plugin.start(kRate, 512));
        set(plugin, kParamFarSync, 9.0); // "1/4"

        v3_process_context context {};
        context.state = V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID
            | V3_PROCESS_CTX_TIME_SIG_VALID | V3_PROCESS_CTX_PLAYING;
        context.sample_rate = kRate;
        context.bpm = 90.0;
        context.project_time_quarters = 13.25;
        context.time_sig_numerator = c.numerator;
        context.time_sig_denom = c.denominator;
        EXPECT_TRUE(finiteAndLimited(run(plugin, input, {512}, &context)));
        EXPECT_NEAR(reportedEchoMs(plugin), c.expectedMs, 0.01);
    }
}

// A value that is not a number leaves the parameter as it was, for every kind of parameter.
TEST_F(Vst3ContractTest, NotANumberFromTheHostLeavesTheParameterAsItWas)
{
    const StereoBuffer input = makeNoise(24000, 0.5f, 44u);
    // Only the Far card sounds, with a synced echo; with any of these at its minimum it would sound
    // otherwise.
    const Settings settings = {{kParamMode, 1.0},
                               {kParamActiveCard, 1.0},
                               {kParamFarSolo, 1.0},
                               {kParamFarSync, 6.0},
                               {kParamFarDistance, 80.0}};

    Vst3Instance reference(sharedVst3Module());
    Vst3Instance plugin(sharedVst3Module());
    for (Vst3Instance* p : {&reference, &plugin})
    {
        ASSERT_TRUE(p->start(kRate, 512));
        for (const auto& setting : settings)
            set(*p, setting.first, setting.second);
    }
    const StereoBuffer before = run(reference, input, {512});
    EXPECT_TRUE(identical(run(plugin, input, {512}), before));

    for (const auto& setting : settings)
        plugin.inputParameterChanges().add(id(plugin, setting.first), 0,
                                           std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(identical(run(plugin, input, {512}), run(reference, input, {512})));
}

// Edits gathered between two blocks may all arrive at the block's first frame: the last one is the value.
TEST_F(Vst3ContractTest, TheLastOfSeveralChangesAtTheFirstFrameCounts)
{
    const StereoBuffer input = makeNoise(4096, 0.5f, 48u);
    const Settings earlier = {{kParamOutput, -20.0}, {kParamMode, 0.0}, {kParamFarPan, -80.0},
                              {kParamOutput, 0.0},   {kParamMode, 0.0}, {kParamFarPan, 90.0}};
    const Settings last = {{kParamOutput, -7.0}, {kParamMode, 1.0}, {kParamFarPan, 35.0}};

    Vst3Instance reference(sharedVst3Module());
    ASSERT_TRUE(reference.start(kRate, 512));
    for (const auto& setting : last)
        set(reference, setting.first, setting.second);
    const StereoBuffer expected = run(reference, input, {512});

    Vst3Instance plugin(sharedVst3Module());
    ASSERT_TRUE(plugin.start(kRate, 512));
    for (const Settings* settings : {&earlier, &last})
    {
        for (const auto& setting : *settings)
            set(plugin, setting.first, setting.second);
    }
    EXPECT_TRUE(identical(run(plugin, input, {512}), expected));
}

// A queue for an id the plug-in does not have says nothing about the block's other queues: their points
// still apply, at the frames they name, in blocks with audio and in calls without.
TEST_F(Vst3ContractTest, AQueueForAnUnknownIdSkipsOnlyThatQueue)
{
    const StereoBuffer input = makeNoise(4096, 0.5f, 49u);

    // A change at the block's first frame and two later in it.
    const auto queueValidChanges = [](Vst3Instance& plugin)
    {
        const v3_param_id output = id(plugin, kParamOutput);
        const v3_param_id mode = id(plugin, kParamMode);
        const v3_param_id pan = id(plugin, kParamFarPan);
        plugin.inputParameterChanges().add(output, 0, plugin.plainToNormalised(output, -9.0));
        plugin.inputParameterChanges().add(mode, 300, plugin.plainToNormalised(mode, 1.0));
        plugin.inputParameterChanges().add(pan, 100, plugin.plainToNormalised(pan, 70.0));
    };
    const auto runWith = [&](bool unknownFirst, v3_param_id unknown, bool withoutAudio)
    {
        Vst3Instance plugin(sharedVst3Module());
        EXPECT_TRUE(plugin.start(kRate, 512));
        if (unknownFirst)
            plugin.inputParameterChanges().add(unknown, 0, 1.0);
        queueValidChanges(plugin);
        if (withoutAudio)
        {
            EXPECT_EQ(plugin.process(nullptr, nullptr, 0), V3_OK);
        }
        return run(plugin, input, {512});
    };

    Vst3Instance untouched(sharedVst3Module());
    ASSERT_TRUE(untouched.start(kRate, 512));
    const StereoBuffer plain = run(untouched, input, {512});

    const v3_param_id pastTheLast = Vst3Instance(sharedVst3Module()).pluginParameterIds().back() + 1;
    for (const bool withoutAudio : {false, true})
    {
        const StereoBuffer expected = runWith(false, 0, withoutAudio);
        ASSERT_FALSE(identical(expected, plain)) << "the changes must be audible";
        for (const v3_param_id unknown : {pastTheLast, v3_param_id(0x7FFFFFFF), v3_param_id(0xFFFFFFFF)})
        {
            SCOPED_TRACE(::testing::Message()
                         << "id " << unknown << (withoutAudio ? ", call without audio" : ""));
            EXPECT_TRUE(identical(runWith(true, unknown, withoutAudio), expected));
        }
    }
}

// VST3 lets a host pass no list for output parameter changes. The audio thread must not print, with or
// without that list, whatever legal input the host sends.
TEST_F(Vst3ContractTest, ProcessingPrintsNothing)
{
    {
        StderrCapture check;
        std::fputs("x", stderr);
        ASSERT_EQ(check.finish(), "x") << "descriptor 2 is not captured";
    }

    StereoBuffer input = makeNoise(512, 0.5f, 50u);
    StereoBuffer output(512);
    v3_process_context context {};
    context.state = V3_PROCESS_CTX_PLAYING | V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_TIME_SIG_VALID
        | V3_PROCESS_CTX_PROJECT_TIME_VALID;
    context.bpm = 100.0;
    context.time_sig_numerator = 3;
    context.time_sig_denom = 4;
    context.sample_rate = kRate;

    for (const bool passOutputs : {false, true})
    {
        SCOPED_TRACE(passOutputs ? "with an output list" : "without an output list");
        Vst3Instance plugin(sharedVst3Module());
        ASSERT_TRUE(plugin.start(kRate, 512));
        plugin.setPassOutputParameterChanges(passOutputs);

        StderrCapture capture;
        ASSERT_TRUE(capture.isCapturing());
        for (int block = 0; block < 40; ++block)
        {
            const uint32_t index = static_cast<uint32_t>(block) % kControlParamCount;
            const v3_param_id pid = id(plugin, index);
            plugin.inputParameterChanges().add(pid, block % 512,
                                               plugin.plainToNormalised(pid, kParameterDefs[index].maximum));
            plugin.inputParameterChanges().add(id(plugin, kParamBypass), 0, block % 7 == 0 ? 1.0 : 0.0);
            const int32_t frames = block % 10 == 9 ? 0 : 512;
            context.project_time_in_samples += frames;
            ASSERT_EQ(plugin.process(frames > 0 ? input.channels() : nullptr,
                                     frames > 0 ? output.channels() : nullptr, frames,
                                     block % 2 == 0 ? &context : nullptr),
                      V3_OK);
        }
        EXPECT_EQ(capture.finish(), "");
    }
}

// The wrapper's hidden buffer-size, sample-rate and latency parameters are read-only: a host that writes
// to every parameter is refused, never reaches the plug-in's set-up (nothing printed), and the processor
// keeps the buffer size and sample rate the host set up.
TEST_F(Vst3ContractTest, HostWritesToTheHiddenParametersAreRefused)
{
    Vst3Instance plugin(sharedVst3Module());
    ASSERT_TRUE(plugin.start(kRate, 512));
    Vst3Instance reference(sharedVst3Module());
    ASSERT_TRUE(reference.start(kRate, 512));
    const StereoBuffer input = makeNoise(8192, 0.5f, 51u);
    set(plugin, kParamMode, 1.0);
    set(reference, kParamMode, 1.0);

    // The processor reports its set-up on the hidden parameters with its first block.
    StereoBuffer output(512);
    StereoBuffer in = input;
    ASSERT_EQ(plugin.process(in.channels(), output.channels(), 512), V3_OK);
    std::map<std::string, v3_param_id> hidden;
    for (int32_t i = 0; i < plugin.parameterCount(); ++i)
    {
        v3_param_info info;
        if (plugin.parameterInfo(i, info) && (info.flags & V3_PARAM_IS_HIDDEN) != 0)
        {
            EXPECT_NE(info.flags & V3_PARAM_READ_ONLY, 0) << utf16ToUtf8(info.title, 128);
            hidden[utf16ToUtf8(info.title, 128)] = info.param_id;
        }
    }
    ASSERT_EQ(hidden.size(), 3u);
    ASSERT_EQ(hidden.count("Buffer Size") + hidden.count("Sample Rate") + hidden.count("Latency"), 3u);
    double reported = -1.0;
    ASSERT_TRUE(plugin.outputParameterChanges().lastValue(hidden["Buffer Size"], reported));
    EXPECT_NEAR(plugin.normalisedToPlain(hidden["Buffer Size"], reported), 512.0, 0.5);
    ASSERT_TRUE(plugin.outputParameterChanges().lastValue(hidden["Sample Rate"], reported));
    EXPECT_NEAR(plugin.normalisedToPlain(hidden["Sample Rate"], reported), kRate, 0.5);

    StderrCapture capture;
    for (const auto& entry : hidden)
    {
        SCOPED_TRACE(entry.first);
        const double before = plugin.parameterNormalised(entry.second);
        for (const double normalised : {0.0, 1e-6, 0.5, 1.0})
        {
            EXPECT_FALSE(plugin.setParameterNormalised(entry.second, normalised)) << normalised;
            EXPECT_EQ(plugin.parameterNormalised(entry.second), before) << normalised;
            EXPECT_TRUE(
                plugin.inputParameterChanges().add(entry.second, 0, normalised)); // and to the processor
        }
    }
    EXPECT_EQ(capture.finish(), "");

    // Ahead of the reference by one block: run it the same block first, then both alike.
    StereoBuffer referenceOutput(512);
    StereoBuffer referenceInput = input;
    ASSERT_EQ(reference.process(referenceInput.channels(), referenceOutput.channels(), 512), V3_OK);
    EXPECT_TRUE(identical(run(plugin, slice(input, 512, 7680), {512}),
                          run(reference, slice(input, 512, 7680), {512})));
}

// ----------------------------------------------------------------------------------------------------------
// CLAP

class ClapContractTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(Format::Clap)); }

    static void start(ClapInstance& plugin)
    {
        ASSERT_TRUE(plugin.init());
        ASSERT_TRUE(plugin.activate(kRate, 1, 4096));
        ASSERT_TRUE(plugin.startProcessing());
    }

    static StereoBuffer run(ClapInstance& plugin, const StereoBuffer& input, uint32_t block = 256,
                            const clap_event_transport_t* transport = nullptr)
    {
        StereoBuffer output(input.frames());
        StereoBuffer in = input;
        for (size_t pos = 0; pos < input.frames(); pos += block)
        {
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, input.frames() - pos));
            EXPECT_EQ(plugin.process(in.channelsAt(pos), output.channelsAt(pos), n, transport),
                      CLAP_PROCESS_CONTINUE);
        }
        return output;
    }
};

// The zero of a time signature with no beats must not be divided by; the tempo still counts.
TEST_F(ClapContractTest, TimeSignatureWithoutBeatsIsSafe)
{
    ClapInstance plugin(sharedClapModule());
    start(plugin);
    plugin.inputEvents().addParamValue(0, kParamFarSync, 9.0); // "1/4"

    clap_event_transport_t transport = makeClapTransport(
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
        90.0);
    transport.song_pos_beats = 7 * CLAP_BEATTIME_FACTOR;
    transport.tsig_num = 0;
    transport.tsig_denom = 4;
    EXPECT_TRUE(finiteAndLimited(run(plugin, makeNoise(512, 0.5f, 45u), 256, &transport)));

    double echoMs = 0.0;
    ASSERT_TRUE(plugin.paramValue(kParamEchoTime, echoMs));
    EXPECT_NEAR(echoMs, 666.6667, 0.01);
}

// Events outside the core event space mean something else; one that happens to carry the parameter-value
// type is not a parameter change.
TEST_F(ClapContractTest, EventsOfAnotherEventSpaceAreNotParameterChanges)
{
    const StereoBuffer input = makeNoise(4096, 0.5f, 46u);
    ClapInstance reference(sharedClapModule());
    start(reference);
    const StereoBuffer expected = run(reference, input);

    ClapInstance plugin(sharedClapModule());
    start(plugin);
    clap_event_param_value_t event {};
    event.header.size = sizeof(event);
    event.header.space_id = 7;
    event.header.type = CLAP_EVENT_PARAM_VALUE;
    event.param_id = kParamOutput;
    event.value = -24.0;
    event.note_id = event.port_index = event.channel = event.key = -1;
    plugin.inputEvents().addEvent(event.header);
    EXPECT_TRUE(identical(run(plugin, input), expected));

    double output = 1.0;
    ASSERT_TRUE(plugin.paramValue(kParamOutput, output));
    EXPECT_EQ(output, 0.0);
}

// The plug-in has one stereo input and one stereo output port: a call with buses of any other width is
// refused, without writing past the wrapper's two channel pointers, and later calls work as before.
TEST_F(ClapContractTest, BusesOfTheWrongWidthAreRefused)
{
    const StereoBuffer input = makeNoise(2048, 0.5f, 47u);
    ClapInstance reference(sharedClapModule());
    start(reference);
    reference.inputEvents().addParamValue(0, kParamMode, 1.0);
    const StereoBuffer expected = run(reference, input);

    ClapInstance plugin(sharedClapModule());
    start(plugin);
    plugin.inputEvents().addParamValue(0, kParamMode, 1.0);
    ASSERT_EQ(plugin.process(nullptr, nullptr, 0), CLAP_PROCESS_CONTINUE);

    std::vector<float> channel(256, 0.25f);
    std::vector<float*> wide(ClapInstance::kMaxChannels, channel.data());
    for (const uint32_t channels : {3u, 8u, 1u})
    {
        SCOPED_TRACE(::testing::Message() << channels << " channels");
        EXPECT_EQ(plugin.process(wide.data(), wide.data(), 256, nullptr, channels), CLAP_PROCESS_ERROR);
    }
    EXPECT_TRUE(identical(run(plugin, input), expected));
}

// Queries about a parameter id the plug-in does not have fail instead of answering for it.
TEST_F(ClapContractTest, QueriesAboutUnknownParameterIdsFail)
{
    ClapInstance plugin(sharedClapModule());
    ASSERT_TRUE(plugin.init());
    for (const clap_id unknown : {static_cast<clap_id>(kParamCount), 1000u, CLAP_INVALID_ID})
    {
        SCOPED_TRACE(unknown);
        double value = 0.0;
        std::string text;
        EXPECT_FALSE(plugin.paramValue(unknown, value));
        EXPECT_FALSE(plugin.valueToText(unknown, 0.5, text));
        EXPECT_FALSE(plugin.textToValue(unknown, "0.5", value));
    }
    // and the known ones still answer
    double value = -1.0;
    std::string text;
    EXPECT_TRUE(plugin.paramValue(kParamMix, value));
    EXPECT_EQ(value, 100.0);
    EXPECT_TRUE(plugin.valueToText(kParamFarSync, 9.0, text));
    EXPECT_EQ(text, "1/4");
    EXPECT_TRUE(plugin.textToValue(kParamFarSync, "1/8", value));
    EXPECT_EQ(value, 6.0);
}

// Legal input from the host, during and between blocks, prints nothing on the audio thread.
TEST_F(ClapContractTest, ProcessingPrintsNothing)
{
    ClapInstance plugin(sharedClapModule());
    start(plugin);
    StereoBuffer input = makeNoise(512, 0.5f, 52u);
    StereoBuffer output(512);
    const clap_event_transport_t transport
        = makeClapTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                                | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING,
                            100.0);

    StderrCapture capture;
    ASSERT_TRUE(capture.isCapturing());
    for (uint32_t block = 0; block < 40; ++block)
    {
        const uint32_t index = block % kControlParamCount;
        plugin.inputEvents().addParamValue(block % 512, index,
                                           static_cast<double>(kParameterDefs[index].maximum));
        plugin.inputEvents().addParamValue(0, kParamBypass, block % 7 == 0 ? 1.0 : 0.0);
        if (block % 10 == 9)
        {
            plugin.flushParams();
            ASSERT_EQ(plugin.process(nullptr, nullptr, 0), CLAP_PROCESS_CONTINUE);
            continue;
        }
        ASSERT_EQ(
            plugin.process(input.channels(), output.channels(), 512, block % 2 == 0 ? &transport : nullptr),
            CLAP_PROCESS_CONTINUE);
    }
    EXPECT_EQ(capture.finish(), "");
}

// ----------------------------------------------------------------------------------------------------------
// State streams, both formats

// A byte string from a literal that holds zero bytes (without the literal's own terminating zero).
template<size_t N> std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

class StateStreamTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(moduleLoaded(GetParam()));
        fPlugin = makeActiveDriver(GetParam(), kRate, 512);
    }

    std::vector<double> controls()
    {
        std::vector<double> values(kControlParamCount);
        for (uint32_t i = 0; i < kControlParamCount; ++i)
            EXPECT_TRUE(fPlugin->parameterValue(i, values[i]));
        return values;
    }

    std::unique_ptr<PluginDriver> fPlugin;
};

// A stream that holds none of the wrapper's sections (empty, a few bytes, a terminator alone, text that is
// not a state) loaded nothing and says so; the values stay as they were.
TEST_P(StateStreamTest, StreamsWithNoneOfTheSectionsAreRefused)
{
    fPlugin->setParameter(kParamOutput, -5.0);
    fPlugin->setParameter(kParamFarSync, 4.0);
    ASSERT_TRUE(fPlugin->process(nullptr, nullptr, 0));
    const std::vector<double> before = controls();

    const std::string refused[] = {
        std::string(),
        std::string("abc"),
        bytes("\xfe"),
        bytes("output\0-3\0f_sync\0002\0\xfe"),
    };
    for (const std::string& blob : refused)
    {
        for (const size_t chunk : {size_t(1), size_t(4096)})
        {
            SCOPED_TRACE(::testing::Message() << blob.size() << " bytes in chunks of " << chunk);
            EXPECT_FALSE(fPlugin->loadState(blob, chunk));
            EXPECT_EQ(controls(), before);
        }
    }
}

// Every stream either module writes loads, so does one with only some of the keys, and one saved before
// streams without sections were refused (a fixture kept from then).
TEST_P(StateStreamTest, OwnPartialAndEarlierStreamsLoad)
{
    fPlugin->setParameter(kParamPlonvar, 25.0);
    fPlugin->setParameter(kParamFarAwayDecay, 7.5);
    ASSERT_TRUE(fPlugin->process(nullptr, nullptr, 0));
    const std::vector<double> saved = controls();
    std::string own;
    ASSERT_TRUE(fPlugin->saveState(own, 4096));

    std::unique_ptr<PluginDriver> other
        = makeActiveDriver(GetParam() == Format::Clap ? Format::Vst3 : Format::Clap, kRate, 512);
    std::string fromOther;
    ASSERT_TRUE(other->saveState(fromOther, 4096));

    std::ifstream file(hosts::hostVisiblePath(PLONVAR_TEST_SAVED_STATE), std::ios::binary);
    const std::string earlier((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(earlier.empty()) << PLONVAR_TEST_SAVED_STATE;

    std::vector<double> defaults(kControlParamCount);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        defaults[i] = static_cast<double>(kParameterDefs[i].defaultValue);
    std::vector<double> earlierValues = defaults;
    earlierValues[kParamPlonvar] = -40.0;
    earlierValues[kParamMode] = 1.0;
    earlierValues[kParamFarSolo] = 1.0;
    earlierValues[kParamFarSync] = 6.0;
    earlierValues[kParamFarAwayDecay] = 9.5;

    for (const size_t chunk : {size_t(1), size_t(7), size_t(4096)})
    {
        SCOPED_TRACE(::testing::Message() << "chunks of " << chunk);

        ASSERT_TRUE(fPlugin->loadState(fromOther, chunk));
        EXPECT_EQ(controls(), defaults) << "the other module's stream";

        ASSERT_TRUE(fPlugin->loadState(own, chunk));
        EXPECT_EQ(controls(), saved) << "its own stream";

        // Only some keys: those change, the rest stay.
        const std::string someKeys
            = bytes("__dpf_parameters_begin__\0output\0-7.5\0f_sync\0003\0__dpf_parameters_end__\0\xfe");
        ASSERT_TRUE(fPlugin->loadState(someKeys, chunk));
        std::vector<double> expected = saved;
        expected[kParamOutput] = -7.5;
        expected[kParamFarSync] = 3.0;
        EXPECT_EQ(controls(), expected) << "some keys";
        const std::string presetOnly
            = bytes("__dpf_state_begin__\0preset\0user:Hall\0__dpf_state_end__\0\xfe");
        ASSERT_TRUE(fPlugin->loadState(presetOnly, chunk));
        EXPECT_EQ(controls(), expected) << "the preset name alone";

        ASSERT_TRUE(fPlugin->loadState(earlier, chunk));
        EXPECT_EQ(controls(), earlierValues) << "the earlier stream";
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, StateStreamTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);

} // namespace
