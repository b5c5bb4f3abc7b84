// The CLAP module as a CLAP host sees it: descriptor, parameters, ports, latency, state and events.

#include "HostTestSupport.hpp"
#include "ParameterTable.hpp"
#include "SharedModules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::hosts;

namespace
{

// Runs a loaded CLAP module through a small host and checks what that host gets back. Each fixture
// test starts with its own instance, created and initialised but not activated. Values go in as
// queued parameter events, reach the plug-in through flushParams or process, and are read back
// with value(). Tests that process audio first call activate and then startProcessing, in that
// order. The module itself is shared between tests, so only per-instance state starts fresh.
class ClapModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The checks are fatal because GoogleTest skips the test body after a fatal failure in
        // SetUp. Without them plugin() could dereference a null pointer or hand out an instance
        // that was never initialised.
        ASSERT_TRUE(sharedClapModule().isLoaded()) << sharedClapModule().error();
        fPlugin = std::make_unique<ClapInstance>(sharedClapModule());
        ASSERT_TRUE(fPlugin->isCreated());
        ASSERT_TRUE(fPlugin->init());
    }

    ClapInstance& plugin() { return *fPlugin; }

    double value(clap_id id)
    {
        // The start value lies outside the ranges checked in these tests, so a failed read shows
        // up as an odd number instead of a plausible one. EXPECT is used because ASSERT macros
        // cannot return from a function that has a result.
        double v = -12345.0;
        EXPECT_TRUE(plugin().paramValue(id, v));
        return v;
    }

    std::string text(clap_id id, double v)
    {
        std::string t;
        EXPECT_TRUE(plugin().valueToText(id, v, t));
        return t;
    }

    // GoogleTest builds a new fixture object for each test, so the instance is destroyed with it
    // and no parameter or state carries over to the next test.
    std::unique_ptr<ClapInstance> fPlugin;
};

// Copies the descriptor's feature list into strings, so that comparing it compares text and order
// rather than pointers.
std::vector<std::string> featuresOf(const clap_plugin_descriptor_t* descriptor)
{
    std::vector<std::string> features;
    // The list ends at a null entry and has no count. A null list gives an empty vector.
    for (const char* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back(*f);
    return features;
}

} // namespace

// Needs no plug-in instance, since the descriptor is read from the module alone. The loaded check
// is therefore repeated here instead of coming from the fixture.
TEST(ClapDescriptorTest, DescribesOnePluginWithItsIdentity)
{
    ClapModule& module = sharedClapModule();
    ASSERT_TRUE(module.isLoaded()) << module.error();
    ASSERT_EQ(module.pluginCount(), 1u);
    // With one plug-in, index 1 is the first past the end and must give null.
    EXPECT_EQ(module.descriptor(1), nullptr);

    const clap_plugin_descriptor_t* const d = module.descriptor(0);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    EXPECT_STREQ(d->id, "com.tarkun.plonvar-rz");
    EXPECT_STREQ(d->name, "PLONVAR RZ");
    EXPECT_STREQ(d->vendor, "Tarkun");
    EXPECT_STREQ(d->version, "1.1.0");
    EXPECT_STREQ(d->url, "https://tarkun.com");
    EXPECT_STREQ(d->description, "Places a sound in space: close, far and far away");
    EXPECT_EQ(featuresOf(d), (std::vector<std::string> {"audio-effect", "delay", "reverb", "stereo"}));
}

TEST_F(ClapModuleTest, ControlParametersFollowTheTable)
{
    ASSERT_EQ(plugin().paramCount(), kParamCount);

    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        SCOPED_TRACE(i);
        const ParameterDef& def = kParameterDefs[i];
        clap_param_info_t info;
        ASSERT_TRUE(plugin().paramInfo(i, info));
        // The id equals the index. The other tests rely on this when they pass a kParam constant
        // or a loop index where CLAP expects an id.
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, def.name);
        // CLAP's module field is normally a path by which hosts group parameters; here it carries
        // the parameter's symbol, the same text that keys the value in the saved state.
        EXPECT_STREQ(info.module, def.symbol);
        // Exact comparison works because widening a float to double loses nothing.
        EXPECT_EQ(info.min_value, static_cast<double>(def.minimum));
        EXPECT_EQ(info.max_value, static_cast<double>(def.maximum));
        EXPECT_EQ(info.default_value, static_cast<double>(def.defaultValue));
        EXPECT_EQ(value(i), static_cast<double>(def.defaultValue));

        const bool stepped = def.kind == ParameterKind::Integer || def.kind == ParameterKind::Toggle;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped);
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        // One mask tests three flags at once: the result is 0 only if none of them is set. Bypass
        // and read-only belong to other parameters, checked in their own test.
        EXPECT_EQ(info.flags & (CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_HIDDEN), 0u);
    }
}

// A few rows checked against the values themselves, so that the table is checked too.
TEST_F(ClapModuleTest, ParameterRowsCarryTheirLiteralValues)
{
    struct Row
    {
        uint32_t index;
        const char* name;
        const char* symbol;
        double def, min, max;
        bool stepped;
    };
    // The a_decay minimum is written as a widened 0.3f because the plug-in's value is a float:
    // that is about 0.30000001, and a plain 0.3 would fail the exact comparison. The other
    // numbers, such as 3.5, are exact in both types.
    const Row rows[] = {
        {0, "Plonvar", "plonvar", 0, -100, 100, false},
        {1, "Output", "output", 0, -24, 12, false},
        {4, "Active Card", "active", 0, 0, 2, true},
        {9, "Close Solo", "c_solo", 0, 0, 1, true},
        {12, "Close Presence", "c_presence", 2, -6, 6, false},
        {21, "Far Time", "f_time", 320, 20, 2000, false},
        {22, "Far Sync", "f_sync", 0, 0, 12, true},
        {23, "Far Feedback", "f_feedback", 40, 0, 95, false},
        {33, "Far Away Decay", "a_decay", 3.5, static_cast<double>(0.3f), 20, false},
        {36, "Far Away Fade", "a_fade", 50, 0, 100, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        clap_param_info_t info;
        ASSERT_TRUE(plugin().paramInfo(row.index, info));
        EXPECT_STREQ(info.name, row.name);
        EXPECT_STREQ(info.module, row.symbol);
        EXPECT_EQ(info.default_value, row.def);
        EXPECT_EQ(info.min_value, row.min);
        EXPECT_EQ(info.max_value, row.max);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, row.stepped);
    }

    // rfind with position 0 can match only at the start, so it acts as a "starts with" test. Each
    // card's parameters form one unbroken run that begins with its pan; a parameter placed in
    // another card's run fails on its prefix.
    for (uint32_t i = kParamClosePan; i < kParamFarPan; ++i)
        EXPECT_EQ(std::string(kParameterDefs[i].symbol).rfind("c_", 0), 0u) << i;
    for (uint32_t i = kParamFarPan; i < kParamFarAwayPan; ++i)
        EXPECT_EQ(std::string(kParameterDefs[i].symbol).rfind("f_", 0), 0u) << i;
    for (uint32_t i = kParamFarAwayPan; i < kControlParamCount; ++i)
        EXPECT_EQ(std::string(kParameterDefs[i].symbol).rfind("a_", 0), 0u) << i;
}

TEST_F(ClapModuleTest, EnumeratedParametersShowTheirLabels)
{
    // A label's position in its list is the parameter value it stands for: "1/4" is entry 9 of the
    // sync list and "1/4D" is entry 10.
    const std::vector<std::string> mode = {"Active", "All"};
    const std::vector<std::string> cards = {"Close", "Far", "Far Away"};
    const std::vector<std::string> sync = {"Off",  "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                           "1/8D", "1/4T", "1/4",   "1/4D", "1/2",   "1/1"};

    for (size_t k = 0; k < mode.size(); ++k)
        EXPECT_EQ(text(kParamMode, static_cast<double>(k)), mode[k]);
    for (size_t k = 0; k < cards.size(); ++k)
        EXPECT_EQ(text(kParamActiveCard, static_cast<double>(k)), cards[k]);
    for (size_t k = 0; k < sync.size(); ++k)
    {
        EXPECT_EQ(text(kParamFarSync, static_cast<double>(k)), sync[k]);
        // Ties the literal list to the plug-in's own table, so changing a label in one place only
        // is noticed.
        EXPECT_EQ(sync[k], kSyncDivisions.labels[k]);
    }

    // The host can also go from a label back to its value.
    double v = -1.0;
    ASSERT_TRUE(plugin().textToValue(kParamFarSync, "1/4D", v));
    EXPECT_EQ(v, 10.0);
}

TEST_F(ClapModuleTest, OutputsAreReadOnlyAndBypassIsTheHostBypass)
{
    // Both lists follow index order from kFirstOutputParam on, so entry k describes parameter
    // kFirstOutputParam + k.
    const char* const names[] = {"In Meter L",  "In Meter R", "Out Meter L",    "Out Meter R",
                                 "Close Meter", "Far Meter",  "Far Away Meter", "Echo Time"};
    const char* const symbols[]
        = {"in_l", "in_r", "out_l", "out_r", "meter_close", "meter_far", "meter_away", "echo_ms"};

    for (uint32_t k = 0; k < kOutputParamCount; ++k)
    {
        const uint32_t index = kFirstOutputParam + k;
        SCOPED_TRACE(index);
        clap_param_info_t info;
        ASSERT_TRUE(plugin().paramInfo(index, info));
        EXPECT_STREQ(info.name, names[k]);
        EXPECT_STREQ(info.module, symbols[k]);
        EXPECT_STREQ(info.name, kOutputParameters.names[k]);
        EXPECT_NE(info.flags & CLAP_PARAM_IS_READONLY, 0u);
        EXPECT_EQ(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_EQ(info.flags & CLAP_PARAM_IS_BYPASS, 0u);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.default_value, 0.0);
        // The echo time is in milliseconds and ends at 4000, the same limit syncedEchoMs applies;
        // the meters end at 16.
        EXPECT_EQ(info.max_value, index == kParamEchoTime ? 4000.0 : 16.0);
    }

    clap_param_info_t bypass;
    ASSERT_TRUE(plugin().paramInfo(kParamBypass, bypass));
    EXPECT_EQ(bypass.id, static_cast<clap_id>(kParamBypass));
    EXPECT_STREQ(bypass.name, "Bypass");
    EXPECT_STREQ(bypass.module, "dpf_bypass");
    // Masking first and then comparing with the same mask requires all three flags together. Other
    // bits are ignored, which is why read-only gets its own check below.
    EXPECT_EQ(
        bypass.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE),
        static_cast<uint32_t>(CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE));
    EXPECT_EQ(bypass.flags & CLAP_PARAM_IS_READONLY, 0u);
    EXPECT_EQ(bypass.min_value, 0.0);
    EXPECT_EQ(bypass.max_value, 1.0);
    EXPECT_EQ(bypass.default_value, 0.0);
    EXPECT_EQ(value(kParamBypass), 0.0);
}

TEST_F(ClapModuleTest, ParameterInfoOutOfRangeIsRefused)
{
    // kParamCount is the first index past the end. The largest value would become -1 if treated as
    // signed and wrap to 0 if 1 were added. The casts give the braced list one element type, which
    // the loop needs to deduce it.
    for (const uint32_t index : {uint32_t(kParamCount), uint32_t(kParamCount) + 1, 1000u, 0xFFFFFFFFu})
    {
        clap_param_info_t info;
        EXPECT_FALSE(plugin().paramInfo(index, info)) << index;
    }
}

TEST_F(ClapModuleTest, StereoPortsAndNoLatency)
{
    for (const bool isInput : {true, false})
    {
        ASSERT_EQ(plugin().audioPortCount(isInput), 1u);
        clap_audio_port_info_t port;
        ASSERT_TRUE(plugin().audioPortInfo(0, isInput, port));
        EXPECT_EQ(port.channel_count, 2u);
        EXPECT_NE(port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    }

    // CLAP defines the latency query for an activated plug-in, so activation comes first.
    ASSERT_TRUE(plugin().activate(48000.0, 1, 4096));
    EXPECT_EQ(plugin().latency(), 0u);
}

TEST_F(ClapModuleTest, HostValuesArriveThroughFlushAndProcessEvents)
{
    // The plug-in is not active yet, so these values arrive by flush and not with audio. 9.0 and
    // -6.5 are exact in float, which lets the checks below use plain equality.
    plugin().inputEvents().addParamValue(0, kParamFarSync, 9.0);
    plugin().inputEvents().addParamValue(0, kParamOutput, -6.5);
    plugin().flushParams();
    EXPECT_EQ(value(kParamFarSync), 9.0);
    EXPECT_EQ(value(kParamOutput), -6.5);

    ASSERT_TRUE(plugin().activate(48000.0, 1, 512));
    ASSERT_TRUE(plugin().startProcessing());
    StereoBuffer in = makeNoise(64);
    StereoBuffer out(64);
    // The second route: the same kind of event, now handed over with an audio block. The bypass is
    // included because it is a parameter outside the control table.
    plugin().inputEvents().addParamValue(0, kParamCloseLevel, 3.0);
    plugin().inputEvents().addParamValue(0, kParamBypass, 1.0);
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(value(kParamCloseLevel), 3.0);
    EXPECT_EQ(value(kParamBypass), 1.0);
}

// The echo rings on after the input stops; process keeps asking to be called (never sleep, never a
// finite tail), while the engine lets its silent cards sleep on its own.
TEST_F(ClapModuleTest, ProcessKeepsAskingToBeCalledAfterTheInputStops)
{
    ASSERT_TRUE(plugin().activate(48000.0, 1, 256));
    ASSERT_TRUE(plugin().startProcessing());
    plugin().inputEvents().addParamValue(0, kParamActiveCard, 1.0); // Far
    // 95 is the parameter's maximum. Sync stays Off, so the echo repeats at the default Far Time
    // of 320 ms, and about 15 repeats fit into the five seconds of silence.
    plugin().inputEvents().addParamValue(0, kParamFarFeedback, 95.0);

    StereoBuffer noise = makeNoise(256, 0.5f);
    StereoBuffer in(256);
    StereoBuffer out(256);
    // 40 blocks of 256 frames are 10240 frames, about 213 ms of noise at 48 kHz.
    for (int block = 0; block < 40; ++block)
        ASSERT_EQ(plugin().process(noise.channels(), out.channels(), 256), CLAP_PROCESS_CONTINUE);

    float peak = 0.0f;
    // The integer division gives 937 blocks, just under five seconds.
    for (int block = 0; block < 5 * 48000 / 256; ++block)
    {
        ASSERT_EQ(plugin().process(in.channels(), out.channels(), 256), CLAP_PROCESS_CONTINUE) << block;
        // Reset for each block, so that after the loop the peak belongs to the last block only.
        // Without this, the loud echoes right after the noise would satisfy the final check.
        peak = 0.0f;
        for (size_t i = 0; i < out.frames(); ++i)
            peak = std::max({peak, std::abs(out.left[i]), std::abs(out.right[i])});
    }
    EXPECT_GT(peak, 1e-4f) << "the echo still rings 5 s after the input stopped";
}

// Ids a host should never send, but may: they must not reach the plug-in or any of the wrapper's tables.
TEST_F(ClapModuleTest, EventsForUnknownParameterIdsAreIgnored)
{
    ASSERT_TRUE(plugin().activate(48000.0, 1, 512));
    ASSERT_TRUE(plugin().startProcessing());

    std::vector<double> before(kParamCount);
    for (uint32_t i = 0; i < kParamCount; ++i)
        before[i] = value(i);

    // From the first id past the end up to the largest 32-bit values, where adding an offset or
    // converting to a signed type would wrap round to a small or negative index.
    const clap_id unknown[] = {kParamCount, kParamCount + 1, 4096, 0x7FFFFFFF, 0xFFFFFFFE, CLAP_INVALID_ID};

    for (const clap_id id : unknown)
        plugin().inputEvents().addParamValue(0, id, 1.0);
    // The ids are sent twice, by flush here and with an audio block below, since events can arrive
    // by either route.
    plugin().flushParams();

    StereoBuffer in = makeNoise(128);
    StereoBuffer out(128);
    for (const clap_id id : unknown)
        plugin().inputEvents().addParamValue(0, id, 0.5);
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 128), CLAP_PROCESS_CONTINUE);

    // Only the controls and the bypass are compared. Processing noise moves the meters, so the
    // outputs may rightly differ from the snapshot.
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(value(i), before[i]) << i;
    EXPECT_EQ(value(kParamBypass), before[kParamBypass]);
    for (size_t i = 0; i < out.frames(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
}

// The editor's side of the host: DPF's CLAP editor is created only when the host offers its gui and timer
// support; before the window exists it reports the default size, times the host's scale once it has one.
TEST_F(ClapModuleTest, EditorCanBeCreatedThroughThisHost)
{
    const clap_plugin_gui_t* const gui = plugin().guiExtension();
    if (gui == nullptr)
        GTEST_SKIP() << "module built without its editor";

    const char* api = nullptr;
    bool floating = false;
    ASSERT_TRUE(gui->get_preferred_api(plugin().plugin(), &api, &floating));
    ASSERT_NE(api, nullptr);
    // The last argument asks for a floating window, which the editor opens by itself, so this host
    // needs no parent window to embed it in.
    EXPECT_TRUE(gui->is_api_supported(plugin().plugin(), api, true));
    EXPECT_FALSE(gui->is_api_supported(plugin().plugin(), "no-such-api", true));

    ASSERT_TRUE(gui->create(plugin().plugin(), api, true));
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(gui->get_size(plugin().plugin(), &width, &height));
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 800u);

    ASSERT_TRUE(gui->set_scale(plugin().plugin(), 1.25));
    ASSERT_TRUE(gui->get_size(plugin().plugin(), &width, &height));
    // 960 x 1.25 = 1200 and 800 x 1.25 = 1000.
    EXPECT_EQ(width, 1200u);
    EXPECT_EQ(height, 1000u);
    gui->destroy(plugin().plugin());
    // Destroying the editor must also unregister its timers, or the host would go on calling into
    // an editor that no longer exists.
    EXPECT_EQ(plugin().timerCount(), 0u);
}

// ----------------------------------------------------------------------------------------------------------
// State

TEST_F(ClapModuleTest, FreshInstanceSavesPresetInitAndDefaults)
{
    std::string blob;
    ASSERT_TRUE(plugin().saveState(blob));
    const SavedState saved = readSavedState(blob);
    EXPECT_TRUE(saved.complete);
    ASSERT_EQ(saved.states.size(), 1u);
    EXPECT_EQ(saved.states.at("preset"), "Init");

    // Every control and the bypass, by symbol; no output.
    ASSERT_EQ(saved.parameters.size(), kControlParamCount + 1);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        EXPECT_EQ(saved.parameters[i].first, kParameterDefs[i].symbol);
    EXPECT_EQ(saved.parameters.back().first, "dpf_bypass");
}

// Hosts read and write state streams in pieces of any size; the state must come through whole.
TEST_F(ClapModuleTest, StateRoundTripsUnderAnyChunkSize)
{
    plugin().inputEvents().addParamValue(0, kParamPlonvar, -37.5);
    plugin().inputEvents().addParamValue(0, kParamMode, 1.0);
    plugin().inputEvents().addParamValue(0, kParamFarSync, 11.0);
    plugin().inputEvents().addParamValue(0, kParamFarAwayDecay, 12.25);
    plugin().inputEvents().addParamValue(0, kParamCloseSolo, 1.0);
    plugin().flushParams();

    std::string whole;
    ASSERT_TRUE(plugin().saveState(whole));
    ASSERT_TRUE(readSavedState(whole).complete);

    // A state whose preset text is longer than the wrapper's read buffer crosses every boundary.
    const std::string longName = "user:" + std::string(600, 'x') + " Hall";
    // withStateValue returns the blob unchanged when it does not find the key with its old value.
    // The check that follows proves the swap took place; otherwise the loop would run with the
    // short name and still pass.
    const std::string preset = withStateValue(whole, "preset", "Init", longName);
    ASSERT_NE(preset, whole);

    // The name is 610 characters long, so pieces of 511 or 512 bytes must split it. Size 1 puts a
    // break between all bytes, and SIZE_MAX sets no practical limit.
    for (const size_t chunk :
         {size_t(1), size_t(2), size_t(7), size_t(511), size_t(512), size_t(4096), SIZE_MAX})
    {
        SCOPED_TRACE(chunk);

        std::string saved;
        ASSERT_TRUE(plugin().saveState(saved, chunk));
        EXPECT_EQ(saved, whole);

        // A new instance for each chunk size, so values from an earlier load cannot hide a failed
        // one.
        ClapInstance other(sharedClapModule());
        ASSERT_TRUE(other.init());
        ASSERT_TRUE(other.loadState(preset, chunk));

        std::string reloaded;
        ASSERT_TRUE(other.saveState(reloaded));
        EXPECT_EQ(reloaded, preset);
        EXPECT_EQ(readSavedState(reloaded).states["preset"], longName);

        for (uint32_t i = 0; i < kControlParamCount; ++i)
        {
            // The two start values differ, so reads that wrote nothing could not pass as equal.
            double a = 0.0;
            double b = 1.0;
            ASSERT_TRUE(plugin().paramValue(i, a));
            ASSERT_TRUE(other.paramValue(i, b));
            EXPECT_EQ(a, b) << kParameterDefs[i].symbol;
        }
    }
}

// ----------------------------------------------------------------------------------------------------------
// Host tempo

namespace
{

// Expected echo time: beats x 60000 / tempo, with the tempo raised to at least 20 and the result
// held to 4000 ms. One beat at 120 BPM gives 500 ms; four beats at 20 BPM would be 12000 ms and
// give 4000. The work is done in double and rounded to float once, because the test compares for
// exact equality.
float syncedEchoMs(float beats, double tempo)
{
    return std::min(4000.0f,
                    static_cast<float>(static_cast<double>(beats) * 60000.0 / std::max(tempo, 20.0)));
}

} // namespace

// A host that sends a tempo and nothing else about its timeline still sets the synced echo.
TEST_F(ClapModuleTest, TempoAloneReachesTheEngine)
{
    ASSERT_TRUE(plugin().activate(48000.0, 1, 512));
    ASSERT_TRUE(plugin().startProcessing());
    StereoBuffer in = makeNoise(256, 0.25f);
    StereoBuffer out(256);

    plugin().inputEvents().addParamValue(0, kParamFarSync, 9.0); // "1/4", one beat
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 256), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(value(kParamEchoTime), static_cast<double>(syncedEchoMs(1.0f, 120.0))); // before any tempo

    struct Step
    {
        uint32_t flags;
        double tempo;
        double expectedTempo;
    };
    // The order matters, since each step starts from the tempo the previous one left. The 137 of
    // the second step must survive the next two: 0.5 is ignored rather than raised to 20, which
    // would give 3000 ms, and 60 comes without its flag. Both therefore still expect about 437.96
    // ms.
    const Step steps[] = {
        {CLAP_TRANSPORT_HAS_TEMPO, 90.0, 90.0},
        {CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING, 137.0, 137.0},
        {CLAP_TRANSPORT_HAS_TEMPO, 0.5, 137.0}, // not a usable tempo: the last one stays
        {0, 60.0, 137.0}, // no tempo in the transport
        {CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE,
         75.0, 75.0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.tempo);
        const clap_event_transport_t transport = makeClapTransport(step.flags, step.tempo);
        ASSERT_EQ(plugin().process(in.channels(), out.channels(), 256, &transport), CLAP_PROCESS_CONTINUE);
        // The echo time is read after a single block, so a new tempo must take effect within the
        // very process call that brings it.
        EXPECT_EQ(value(kParamEchoTime), static_cast<double>(syncedEchoMs(1.0f, step.expectedTempo)));
    }
}
