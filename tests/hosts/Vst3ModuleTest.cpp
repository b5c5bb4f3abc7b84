// The VST3 module as a VST3 host sees it: factory and classes, buses, parameters and state.

#include "HostTestSupport.hpp"
#include "ParameterTable.hpp"
#include "SharedModules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plonvar;
using namespace plonvar::hosts;

namespace
{

// Gives each test its own instance from the shared module. Parameters are addressed by their index
// in the plug-in's table, and id() turns that index into the id the module uses.
class Vst3ModuleTest : public ::testing::Test
{
protected:
    // GoogleTest skips the test body after a fatal failure here, so the tests can dereference
    // fPlugin and look up ids without checks of their own.
    void SetUp() override
    {
        ASSERT_TRUE(sharedVst3Module().isLoaded()) << sharedVst3Module().error();
        fPlugin = std::make_unique<Vst3Instance>(sharedVst3Module());
        ASSERT_TRUE(fPlugin->isCreated()) << fPlugin->error();
        fIds = fPlugin->pluginParameterIds();
        // Positions in fIds stand for table indices, so a missing or extra id would shift the
        // meaning of every later lookup.
        ASSERT_EQ(fIds.size(), kParamCount);
    }

    Vst3Instance& plugin() { return *fPlugin; }
    v3_param_id id(uint32_t index) const { return fIds.at(index); }

    // Searches the module's own listing by id, because its order need not be that of the table and
    // it may hold further parameters. When nothing matches, the failure is recorded and a zeroed
    // struct comes back, so the calling test runs on.
    v3_param_info info(uint32_t index)
    {
        for (int32_t i = 0, count = plugin().parameterCount(); i < count; ++i)
        {
            v3_param_info candidate;
            if (plugin().parameterInfo(i, candidate) && candidate.param_id == id(index))
                return candidate;
        }
        ADD_FAILURE() << "no parameter info for " << index;
        return v3_param_info {};
    }

    // Takes a plain value and normalises it first, since the host interface asks for text by
    // normalised value.
    std::string text(uint32_t index, double plain)
    {
        std::string t;
        EXPECT_TRUE(plugin().parameterText(id(index), plugin().plainToNormalised(id(index), plain), t));
        return t;
    }

    // The current value in plain units: the host interface reports it normalised, so it is
    // converted back here.
    double plain(uint32_t index)
    {
        return plugin().normalisedToPlain(id(index), plugin().parameterNormalised(id(index)));
    }

    std::unique_ptr<Vst3Instance> fPlugin;
    std::vector<v3_param_id> fIds;
};

// The fixed words of the 16-byte class ids. The processor and controller classes differ only in
// their second word, "clas" or "ctrl". Hosts find a VST3 class again by its id, so changing a word
// would cut saved projects off from the plug-in.
constexpr uint32_t kDpfCode = fourCharCode("DPF ");
constexpr uint32_t kUniqueCode = fourCharCode("Pvrz");
constexpr uint32_t kBrandCode = fourCharCode("Trkn");

} // namespace

// Works on the module alone, without an instance, as a host does while scanning.
TEST(Vst3FactoryTest, FactoryAndClassesCarryTheIdentity)
{
    Vst3Module& module = sharedVst3Module();
    ASSERT_TRUE(module.isLoaded()) << module.error();

    v3_factory_info factory;
    ASSERT_TRUE(module.factoryInfo(factory));
    EXPECT_STREQ(factory.vendor, "Tarkun");
    EXPECT_STREQ(factory.url, "https://tarkun.com");

    // The audio module class first; a module with a separate controller lists it second.
    const int32_t classes = module.classCount();
    // Fatal, because class 0 is read next and class 1 only when the count is exactly 2.
    ASSERT_GE(classes, 1);
    ASSERT_LE(classes, 2);

    v3_class_info info;
    ASSERT_TRUE(module.classInfo(0, info));
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "PLONVAR RZ");
    EXPECT_EQ(classIdWords(info.class_id),
              (std::array<uint32_t, 4> {kDpfCode, fourCharCode("clas"), kUniqueCode, kBrandCode}));

    // A host may ask for any of the three generations of class info, so the name, version and
    // categories have to agree in all of them.
    v3_class_info_2 info2;
    ASSERT_TRUE(module.classInfo2(0, info2));
    EXPECT_STREQ(info2.sub_categories, "Fx|Spatial|Delay|Reverb");
    EXPECT_STREQ(info2.version, "1.1.0");
    EXPECT_STREQ(info2.vendor, "Tarkun");
    EXPECT_STREQ(info2.name, "PLONVAR RZ");
    // The words of info.class_id were checked literally above, so equality is enough here. It has
    // to come before the controller check, which reuses info for class 1.
    EXPECT_EQ(classIdWords(info2.class_id), classIdWords(info.class_id));

    v3_class_info_3 info3;
    // This variant holds the name and version as UTF-16 in arrays of 64 units, while the
    // categories stay an 8-bit string.
    ASSERT_TRUE(module.classInfoUtf16(0, info3));
    EXPECT_EQ(utf16ToUtf8(info3.version, 64), "1.1.0");
    EXPECT_EQ(utf16ToUtf8(info3.name, 64), "PLONVAR RZ");
    EXPECT_STREQ(info3.sub_categories, "Fx|Spatial|Delay|Reverb");

    if (classes == 2)
    {
        ASSERT_TRUE(module.classInfo(1, info));
        EXPECT_STREQ(info.category, "Component Controller Class");
        EXPECT_EQ(classIdWords(info.class_id),
                  (std::array<uint32_t, 4> {kDpfCode, fourCharCode("ctrl"), kUniqueCode, kBrandCode}));
    }
}

TEST_F(Vst3ModuleTest, ComponentNamesItsControllerAndHasStereoBuses)
{
    // The id the component names must be the one the factory test expects of a separate controller
    // class, or a host could not pair the two halves.
    v3_tuid controllerClass;
    ASSERT_EQ(
        v3_cpp_obj(plugin().component())->get_controller_class_id(plugin().component(), controllerClass),
        V3_OK);
    EXPECT_EQ(classIdWords(controllerClass),
              (std::array<uint32_t, 4> {kDpfCode, fourCharCode("ctrl"), kUniqueCode, kBrandCode}));

    for (const int32_t direction : {int32_t(V3_INPUT), int32_t(V3_OUTPUT)})
    {
        // Fatal, because bus 0 is read next. The plug-in has a single stereo main bus each way and
        // takes no events in or out.
        ASSERT_EQ(plugin().busCount(V3_AUDIO, direction), 1);
        v3_bus_info bus;
        ASSERT_TRUE(plugin().busInfo(V3_AUDIO, direction, 0, bus));
        EXPECT_EQ(bus.channel_count, 2);
        EXPECT_EQ(bus.bus_type, V3_MAIN);
        EXPECT_EQ(plugin().busCount(V3_EVENT, direction), 0);
    }

    ASSERT_TRUE(plugin().start(48000.0, 1024));
    EXPECT_EQ(plugin().latencySamples(), 0u);
}

TEST_F(Vst3ModuleTest, ControlParametersFollowTheTable)
{
    for (uint32_t i = 0; i < kControlParamCount; ++i)
    {
        SCOPED_TRACE(i);
        const ParameterDef& def = kParameterDefs[i];
        const v3_param_info p = info(i);
        EXPECT_EQ(utf16ToUtf8(p.title, 128), def.name);
        EXPECT_EQ(utf16ToUtf8(p.units, 128), def.unit);
        // The mask picks four flags and the comparison allows one of them: automatable must be
        // set, while read-only, bypass and hidden must all be clear.
        EXPECT_EQ(
            p.flags & (V3_PARAM_CAN_AUTOMATE | V3_PARAM_READ_ONLY | V3_PARAM_IS_BYPASS | V3_PARAM_IS_HIDDEN),
            V3_PARAM_CAN_AUTOMATE);

        // The default must lie linearly between the ends, for the Logarithmic kind too. With a
        // range of -24 to 12 and a default of 0, as for kParamOutput, the normalised default is 24
        // / 36, about 0.667.
        const double range = static_cast<double>(def.maximum) - static_cast<double>(def.minimum);
        EXPECT_FLOAT_EQ(static_cast<float>(plugin().normalisedToPlain(id(i), 0.0)), def.minimum);
        EXPECT_FLOAT_EQ(static_cast<float>(plugin().normalisedToPlain(id(i), 1.0)), def.maximum);
        EXPECT_NEAR(p.default_normalised_value,
                    (static_cast<double>(def.defaultValue) - static_cast<double>(def.minimum)) / range, 1e-6);
        // Reads the live value rather than the info, so a fresh instance must really stand at its
        // defaults.
        EXPECT_FLOAT_EQ(static_cast<float>(plain(i)), def.defaultValue);

        // Only these three show named choices. A toggle also has discrete steps but must not carry
        // the list flag.
        const bool enumerated = i == kParamMode || i == kParamActiveCard || i == kParamFarSync;
        EXPECT_EQ((p.flags & V3_PARAM_IS_LIST) != 0, enumerated);
        switch (def.kind)
        {
        case ParameterKind::Toggle:
            // VST3 counts the steps between values, not the values: two states make 1 step, and
            // the thirteen sync choices make 12. Zero marks a continuous parameter.
            EXPECT_EQ(p.step_count, 1);
            break;
        case ParameterKind::Integer:
            EXPECT_EQ(p.step_count, static_cast<int32_t>(def.maximum - def.minimum));
            break;
        case ParameterKind::Linear:
        case ParameterKind::Logarithmic:
            EXPECT_EQ(p.step_count, 0);
            break;
        }
    }

    // A few rows by their literal values.
    EXPECT_EQ(utf16ToUtf8(info(kParamFarTime).units, 128), "ms");
    EXPECT_EQ(utf16ToUtf8(info(kParamFarAwayDecay).units, 128), "s");
    EXPECT_EQ(utf16ToUtf8(info(kParamClosePresence).units, 128), "dB");
    EXPECT_EQ(utf16ToUtf8(info(kParamMode).units, 128), "");
    EXPECT_EQ(info(kParamMode).step_count, 1);
    EXPECT_EQ(info(kParamActiveCard).step_count, 2);
    EXPECT_EQ(info(kParamFarSync).step_count, 12);
    EXPECT_EQ(info(kParamFarAwaySolo).step_count, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin().normalisedToPlain(id(kParamFarFeedback), 1.0)), 95.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(plugin().normalisedToPlain(id(kParamFarTime), 0.0)), 20.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(plain(kParamFarTime)), 320.0f);
    EXPECT_EQ(utf16ToUtf8(info(kParamPlonvar).title, 128), "Plonvar");
    EXPECT_EQ(utf16ToUtf8(info(kParamFarAwayAirLoss).title, 128), "Far Away Air Loss");
}

TEST_F(Vst3ModuleTest, ListParametersShowTheirLabels)
{
    // The position in this list is the plain value of kParamFarSync, so 0 is "Off", 9 is "1/4" and
    // 12 is "1/1". Reordering the labels would change what stored values mean.
    const std::vector<std::string> sync = {"Off",  "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8",
                                           "1/8D", "1/4T", "1/4",   "1/4D", "1/2",   "1/1"};
    for (size_t k = 0; k < sync.size(); ++k)
        EXPECT_EQ(text(kParamFarSync, static_cast<double>(k)), sync[k]);
    EXPECT_EQ(text(kParamMode, 0), "Active");
    EXPECT_EQ(text(kParamMode, 1), "All");
    EXPECT_EQ(text(kParamActiveCard, 0), "Close");
    EXPECT_EQ(text(kParamActiveCard, 1), "Far");
    EXPECT_EQ(text(kParamActiveCard, 2), "Far Away");
}

TEST_F(Vst3ModuleTest, OutputsAreReadOnlyAndBypassIsTheHostBypass)
{
    // The table places the outputs between the controls and the bypass, so this range covers just
    // the outputs.
    for (uint32_t index = kFirstOutputParam; index < kParamBypass; ++index)
    {
        SCOPED_TRACE(index);
        const v3_param_info p = info(index);
        EXPECT_EQ(utf16ToUtf8(p.title, 128), kOutputParameters.names[index - kFirstOutputParam]);
        // VST3 forbids a parameter that is both read-only and automatable
        EXPECT_NE(p.flags & V3_PARAM_READ_ONLY, 0);
        EXPECT_EQ(p.flags & V3_PARAM_CAN_AUTOMATE, 0);
        EXPECT_EQ(p.flags & V3_PARAM_IS_BYPASS, 0);
        // The echo time is the one output with a unit and runs to 4000 ms; the others have no unit
        // and run to 16.
        EXPECT_EQ(utf16ToUtf8(p.units, 128), index == kParamEchoTime ? "ms" : "");
        EXPECT_EQ(p.default_normalised_value, 0.0);
        EXPECT_EQ(plugin().normalisedToPlain(id(index), 0.0), 0.0);
        EXPECT_EQ(plugin().normalisedToPlain(id(index), 1.0), index == kParamEchoTime ? 4000.0 : 16.0);
    }

    const v3_param_info bypass = info(kParamBypass);
    EXPECT_EQ(utf16ToUtf8(bypass.title, 128), "Bypass");
    // V3_PARAM_READ_ONLY is in the mask but not in the expected value, which proves that the host
    // may write the bypass.
    EXPECT_EQ(bypass.flags & (V3_PARAM_IS_BYPASS | V3_PARAM_CAN_AUTOMATE | V3_PARAM_READ_ONLY),
              V3_PARAM_IS_BYPASS | V3_PARAM_CAN_AUTOMATE);
    EXPECT_EQ(bypass.step_count, 1);
    EXPECT_EQ(bypass.default_normalised_value, 0.0);
}

TEST_F(Vst3ModuleTest, OutputParametersAreReportedThroughOutputChanges)
{
    ASSERT_TRUE(plugin().start(48000.0, 512));
    StereoBuffer in = makeNoise(512, 0.5f);
    StereoBuffer out(512);
    // Plain value 9 is the choice "1/4" in the list of sync labels.
    plugin().automateParameter(id(kParamFarSync), plugin().plainToNormalised(id(kParamFarSync), 9.0));
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 512), V3_OK);

    // Of the plug-in's own parameters only outputs come back as changes (the module may also report its
    // hidden internal ones); the host may ignore them without harm.
    for (int32_t q = 0; q < plugin().outputParameterChanges().queueCount(); ++q)
    {
        const v3_param_id changed = plugin().outputParameterChanges().queueId(q);
        const auto at = std::find(fIds.begin(), fIds.end(), changed);
        if (at == fIds.end())
        {
            // An id outside the plug-in's own set must lie below the first of them, so internal
            // ids cannot collide with the table's.
            EXPECT_LT(changed, fIds.front());
            continue;
        }
        const uint32_t index = static_cast<uint32_t>(at - fIds.begin());
        EXPECT_GE(index, kFirstOutputParam);
        EXPECT_LT(index, kParamBypass);
    }
    plugin().forwardOutputParameterChanges();

    // The second block runs with the output changes switched off in the host, and processing must
    // still succeed.
    plugin().setPassOutputParameterChanges(false);
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 512), V3_OK);
}

// The echo and the reverb ring long after the input stops: a host that suspends silent plug-ins must keep
// calling this one (the engine puts its silent cards to sleep itself).
TEST_F(Vst3ModuleTest, ReportsAnInfiniteTail)
{
    ASSERT_TRUE(plugin().start(48000.0, 512));
    v3_audio_processor** const processor = plugin().processor();
    EXPECT_EQ(v3_cpp_obj(processor)->get_tail_samples(processor), 0xFFFFFFFFu); // VST3's kInfiniteTail
}

// ----------------------------------------------------------------------------------------------------------
// State

TEST_F(Vst3ModuleTest, StateRoundTripsUnderAnyChunkSize)
{
    ASSERT_TRUE(plugin().start(48000.0, 512));
    // Pairs of table index and normalised value: 0.125 of the output range of -24 to 12 is -19.5,
    // and 1.0 selects the last card.
    const std::pair<uint32_t, double> changes[]
        = {{kParamPlonvar, 0.25}, {kParamActiveCard, 1.0}, {kParamFarAwayBypass, 1.0}, {kParamOutput, 0.125}};
    // Starts from the values of the untouched instance and overlays the changes, so the final
    // check also catches a parameter that moved without being asked to.
    std::vector<double> expected(kControlParamCount);
    for (uint32_t i = 0; i < kControlParamCount; ++i)
        expected[i] = plugin().parameterNormalised(id(i));
    for (const auto& change : changes)
    {
        plugin().automateParameter(id(change.first), change.second);
        expected[change.first] = change.second;
    }
    StereoBuffer in(64);
    StereoBuffer out(64);
    // VST3 hands automation to the processor with a process call, so a block has to run before the
    // state is read.
    ASSERT_EQ(plugin().process(in.channels(), out.channels(), 64), V3_OK);
    plugin().stop();

    std::string whole;
    ASSERT_TRUE(plugin().getState(whole));
    const SavedState saved = readSavedState(whole);
    ASSERT_TRUE(saved.complete);
    EXPECT_EQ(saved.states.at("preset"), "Init");

    // 610 bytes, longer than every chunk size up to 512, so this one value is split across several
    // transfers for those sizes.
    const std::string longName = "user:" + std::string(600, 'y') + " Room";
    const std::string preset = withStateValue(whole, "preset", "Init", longName);
    // If the replacement had found nothing, the loop below would only repeat the short value.
    ASSERT_NE(preset, whole);

    // From one byte at a time, through sizes on and just beside a power of two, to practically no
    // limit.
    for (const int32_t chunk : {1, 2, 7, 511, 512, 4096, INT32_MAX})
    {
        SCOPED_TRACE(chunk);

        std::string chunked;
        ASSERT_TRUE(plugin().getState(chunked, chunk));
        EXPECT_EQ(chunked, whole);

        // A new instance for each size, so nothing restored in an earlier round can hide a failed
        // load.
        Vst3Instance other(sharedVst3Module());
        ASSERT_TRUE(other.isCreated());
        ASSERT_TRUE(other.setState(preset, chunk));

        std::string reloaded;
        ASSERT_TRUE(other.getState(reloaded));
        // The reloaded state is written again and must match byte for byte, which covers keys and
        // values this test does not know by name.
        EXPECT_EQ(reloaded, preset);
        EXPECT_EQ(readSavedState(reloaded).states["preset"], longName);

        // Both instances come from the same module, so the ids of the fixture's instance are valid
        // for the other one as well.
        for (uint32_t i = 0; i < kControlParamCount; ++i)
            EXPECT_NEAR(other.parameterNormalised(id(i)), expected[i], 1e-7) << kParameterDefs[i].symbol;
    }
}
