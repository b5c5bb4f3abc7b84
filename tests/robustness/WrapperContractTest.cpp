// Hosts that stray from their format's contract, through the format's own interface: calls the plug-in
// must survive without touching memory it does not own, and answers it must not get wrong.

#include "RobustnessSupport.hpp"

#include <limits>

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

} // namespace
