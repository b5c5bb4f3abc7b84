// Parameter values no control can take: outside the ranges, infinite or not a number, from the host's
// automation (CLAP parameter events, VST3 parameter changes in normalised form) and from saved states. The
// plug-in keeps producing finite output, and once sane values return it sounds as a new instance with those
// values does.

#include "RobustnessSupport.hpp"

#include <array>
#include <limits>

using namespace plonvar;
using namespace plonvar::hosts;
using namespace plonvar::robustness;

namespace
{

constexpr double kRate = 48000.0;
constexpr uint32_t kBlock = 512;
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One instance driven in the format's own terms: CLAP parameter events carry plain values, VST3 parameter
// changes normalised ones, and either may be anything.
class FormatHost
{
public:
    virtual ~FormatHost() = default;
    // A value as the format carries it, unchecked.
    virtual void sendRaw(uint32_t index, double value) = 0;
    virtual void sendPlain(uint32_t index, double plain) = 0;
    virtual bool process(const float* const* inputs, float* const* outputs, uint32_t frames) = 0;
    // The last value the plug-in reported for output parameter `index`, plain.
    virtual double output(uint32_t index) = 0;
    // The value of control `index` as the host reads it back, plain.
    virtual double controlValue(uint32_t index) = 0;
    // The state through the format's stream, at most `chunk` bytes per stream call.
    virtual bool saveState(std::string& blob) = 0;
    virtual bool loadState(const std::string& blob, size_t chunk) = 0;
};

class ClapHost final : public FormatHost
{
public:
    ClapHost()
        : fPlugin(sharedClapModule())
    {
        EXPECT_TRUE(fPlugin.init() && fPlugin.activate(kRate, 1, kBlock) && fPlugin.startProcessing());
    }

    void sendRaw(uint32_t index, double value) override
    {
        fPlugin.inputEvents().addParamValue(0, index, value);
    }
    void sendPlain(uint32_t index, double plain) override { sendRaw(index, plain); }
    bool process(const float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        return fPlugin.process(inputs, outputs, frames) == CLAP_PROCESS_CONTINUE;
    }
    double output(uint32_t index) override { return controlValue(index); }
    double controlValue(uint32_t index) override
    {
        double value = kNaN;
        EXPECT_TRUE(fPlugin.paramValue(index, value));
        return value;
    }
    bool saveState(std::string& blob) override { return fPlugin.saveState(blob); }
    bool loadState(const std::string& blob, size_t chunk) override { return fPlugin.loadState(blob, chunk); }

private:
    ClapInstance fPlugin;
};

class Vst3Host final : public FormatHost
{
public:
    Vst3Host()
        : fPlugin(sharedVst3Module())
    {
        EXPECT_TRUE(fPlugin.start(kRate, static_cast<int32_t>(kBlock)));
        fIds = fPlugin.pluginParameterIds();
        EXPECT_EQ(fIds.size(), static_cast<size_t>(kParamCount));
        fIds.resize(kParamCount);
        fOutputs.fill(0.0);
    }

    void sendRaw(uint32_t index, double value) override { fPlugin.automateParameter(fIds[index], value); }
    void sendPlain(uint32_t index, double plain) override
    {
        sendRaw(index, fPlugin.plainToNormalised(fIds[index], plain));
    }
    bool process(const float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        const bool ok = fPlugin.process(inputs, outputs, static_cast<int32_t>(frames)) == V3_OK;
        for (uint32_t index = kFirstOutputParam; index < kParamBypass; ++index)
        {
            double normalised = 0.0;
            if (fPlugin.outputParameterChanges().lastValue(fIds[index], normalised))
                fOutputs[index] = fPlugin.normalisedToPlain(fIds[index], normalised);
        }
        return ok;
    }
    double output(uint32_t index) override { return fOutputs[index]; }
    double controlValue(uint32_t index) override
    {
        return fPlugin.normalisedToPlain(fIds[index], fPlugin.parameterNormalised(fIds[index]));
    }
    bool saveState(std::string& blob) override { return fPlugin.getState(blob); }
    bool loadState(const std::string& blob, size_t chunk) override
    {
        return fPlugin.setState(blob, static_cast<int32_t>(chunk));
    }

private:
    Vst3Instance fPlugin;
    std::vector<v3_param_id> fIds;
    std::array<double, kParamCount> fOutputs {};
};

std::unique_ptr<FormatHost> makeHost(Format format)
{
    if (format == Format::Clap)
        return std::make_unique<ClapHost>();
    return std::make_unique<Vst3Host>();
}

// What the host sets once the hostile values are over, and how closely the plug-in must then match a new
// instance given the same values.
struct Recovery
{
    const char* name;
    Settings settings;
    // Every card sounding: the Far card's echo delay comes to rest within a few samples of its target
    // (where the last step of its glide rounds away), from where it glided decides where, and the Far Away
    // reverb's modulation runs only while that card is awake; so the echo and reverb of a noise sit a
    // little apart, and what must match is the loudness of each channel over half-second windows (a
    // card missing would change it by 0.5 dB or more). With the Close card alone the output matches to a
    // small fraction of its peak.
    bool samplesMatch;
};

const std::vector<Recovery>& recoveries()
{
    static const std::vector<Recovery> list = []
    {
        Settings closeAlone = busySettings();
        closeAlone.push_back({kParamMode, 0.0});
        closeAlone.push_back({kParamActiveCard, 0.0});
        return std::vector<Recovery> {{"every card", busySettings(), false},
                                      {"Close alone", closeAlone, true}};
    }();
    return list;
}

// Every control and the bypass set once, to the defaults overlaid with `settings`.
void sendSaneValues(FormatHost& host, const Settings& settings)
{
    std::array<double, kControlParamCount> values {};
    for (uint32_t index = 0; index < kControlParamCount; ++index)
        values[index] = static_cast<double>(kParameterDefs[index].defaultValue);
    for (const auto& setting : settings)
        values[setting.first] = setting.second;
    for (uint32_t index = 0; index < kControlParamCount; ++index)
        host.sendPlain(index, values[index]);
    host.sendPlain(kParamBypass, 0.0);
}

void expectRecovered(const Recovery& recovery, const StereoBuffer& output, const StereoBuffer& expected)
{
    const size_t to = output.frames();
    const Difference d = difference(output, expected, to - 24000, to);
    EXPECT_GT(d.peak, 0.1f);
    if (recovery.samplesMatch)
        EXPECT_LE(d.largest, 2e-3f * d.peak);
    else
        EXPECT_LE(levelDifferenceDb(output, expected, to - 96000, to, 24000), 0.3);
}

// One phase of hostile automation: the raw value for parameter `index` in block `block` of the phase.
struct HostilePhase
{
    const char* name;
    double (*value)(Format format, uint32_t index, size_t block);
};

double outsideTheRange(Format format, uint32_t index, size_t block)
{
    const bool above = (index + block) % 2 == 0;
    if (format == Format::Vst3)
        return above ? 1.5 : -0.5;
    const ParameterDef& def = kParameterDefs[std::min(index, kControlParamCount - 1)];
    return above ? static_cast<double>(def.maximum) + 1000.0 : static_cast<double>(def.minimum) - 1000.0;
}

const HostilePhase kHostilePhases[] = {
    {"not a number", [](Format, uint32_t, size_t) { return kNaN; }},
    {"plus infinity", [](Format, uint32_t, size_t) { return kInf; }},
    {"minus infinity", [](Format, uint32_t, size_t) { return -kInf; }},
    {"outside the range", outsideTheRange},
    {"huge, flipping every block",
     [](Format, uint32_t, size_t block) { return block % 2 == 0 ? 1e30 : -1e30; }},
    {"not a number and infinities mixed",
     [](Format, uint32_t index, size_t block)
     {
         const double values[] = {kNaN, kInf, -kInf, 0.5};
         return values[(index + block) % 4];
     }},
    {"plus infinity again", [](Format, uint32_t, size_t) { return kInf; }},
};

// Runs `input` from `from` for `frames` frames in blocks, calling `beforeBlock` with the block number first.
template<class BeforeBlock>
void runPhase(FormatHost& host, const StereoBuffer& input, StereoBuffer& output, size_t from, size_t frames,
              BeforeBlock beforeBlock)
{
    StereoBuffer in = input;
    for (size_t pos = from, block = 0; pos < from + frames; pos += kBlock, ++block)
    {
        beforeBlock(block);
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, from + frames - pos));
        ASSERT_TRUE(host.process(in.channelsAt(pos), output.channelsAt(pos), n));
        ASSERT_TRUE(finiteAndLimited(&output.left[pos], &output.right[pos], n)) << "block " << block;
        for (uint32_t index = kFirstOutputParam; index < kParamBypass; ++index)
        {
            const double value = host.output(index);
            const double maximum
                = static_cast<double>(index == kParamEchoTime ? kEchoTimeMaximum : kMeterMaximum);
            ASSERT_TRUE(value >= 0.0 && value <= maximum) << "output " << index << " = " << value;
        }
    }
}

class HostileValuesTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override { ASSERT_TRUE(moduleLoaded(GetParam())); }
};

} // namespace

TEST_P(HostileValuesTest, AutomationWithImpossibleValuesStaysFiniteAndRecovers)
{
    constexpr size_t kPhaseFrames = 12288; // 0.256 s
    constexpr size_t kRecoveryFrames = 6 * 48000;
    const size_t hostileFrames = kPhaseFrames * std::size(kHostilePhases);
    const size_t total = hostileFrames + kRecoveryFrames;
    const StereoBuffer input = makeNoise(total, 0.5f, 51u);

    for (const Recovery& recovery : recoveries())
    {
        SCOPED_TRACE(recovery.name);
        std::unique_ptr<FormatHost> host = makeHost(GetParam());
        StereoBuffer output(total);
        size_t pos = 0;
        for (const HostilePhase& phase : kHostilePhases)
        {
            SCOPED_TRACE(phase.name);
            runPhase(*host, input, output, pos, kPhaseFrames,
                     [&](size_t block)
                     {
                         for (uint32_t index = 0; index < kControlParamCount; ++index)
                             host->sendRaw(index, phase.value(GetParam(), index, block));
                         host->sendRaw(kParamBypass, phase.value(GetParam(), kParamBypass, block));
                     });
            if (HasFatalFailure())
                return;
            pos += kPhaseFrames;
        }
        runPhase(*host, input, output, pos, kRecoveryFrames,
                 [&](size_t block)
                 {
                     if (block == 0)
                         sendSaneValues(*host, recovery.settings);
                 });

        // A new instance that had the sane values all along, fed the same input.
        std::unique_ptr<FormatHost> fresh = makeHost(GetParam());
        StereoBuffer expected(total);
        runPhase(*fresh, input, expected, 0, total,
                 [&](size_t block)
                 {
                     if (block == 0)
                         sendSaneValues(*fresh, recovery.settings);
                 });
        expectRecovered(recovery, output, expected);
    }
}

namespace
{

// The same saved state with the value text of every control replaced by `text(index)`.
template<class Text> std::string withParameterTexts(const std::string& blob, Text text)
{
    std::string result = blob;
    for (uint32_t index = 0; index < kControlParamCount; ++index)
    {
        const std::string key = std::string(1, '\0') + kParameterDefs[index].symbol + std::string(1, '\0');
        const size_t at = result.find(key, result.find("__dpf_parameters_begin__"));
        EXPECT_NE(at, std::string::npos) << kParameterDefs[index].symbol;
        if (at == std::string::npos)
            continue;
        const size_t value = at + key.size();
        result.replace(value, result.find('\0', value) - value, text(index));
    }
    return result;
}

} // namespace

// Saved states are text: a value may read as anything or nothing. After such a state every control holds a
// value inside its range (as the host reads it back), the output stays finite, and a sane state brings the
// plug-in back.
TEST_P(HostileValuesTest, StatesWithImpossibleValuesStayFiniteAndRecover)
{
    const char* const texts[]
        = {"nan", "inf", "-inf", "1e30", "-1e30", "1e400", "-nan", "", "garbage", "0x1p300", "-1e-40"};
    constexpr size_t kHostileFrames = 12288;
    constexpr size_t kRecoveryFrames = 6 * 48000;
    const size_t total = kHostileFrames + kRecoveryFrames;
    const StereoBuffer input = makeNoise(total, 0.5f, 52u);

    for (const Recovery& recovery : recoveries())
    {
        SCOPED_TRACE(recovery.name);
        std::string sane;
        {
            std::unique_ptr<FormatHost> source = makeHost(GetParam());
            sendSaneValues(*source, recovery.settings);
            ASSERT_TRUE(source->process(nullptr, nullptr, 0));
            ASSERT_TRUE(source->saveState(sane));
            ASSERT_TRUE(readSavedState(sane).complete);
        }
        const std::string hostile
            = withParameterTexts(sane, [&](uint32_t index) { return texts[index % std::size(texts)]; });

        std::unique_ptr<FormatHost> host = makeHost(GetParam());
        for (const size_t chunk : {size_t(1), size_t(7), size_t(4096)})
        {
            SCOPED_TRACE(::testing::Message() << "chunks of " << chunk);
            ASSERT_TRUE(host->loadState(hostile, chunk));
            for (uint32_t index = 0; index < kControlParamCount; ++index)
            {
                const double value = host->controlValue(index);
                EXPECT_GE(value, static_cast<double>(kParameterDefs[index].minimum))
                    << kParameterDefs[index].symbol;
                EXPECT_LE(value, static_cast<double>(kParameterDefs[index].maximum))
                    << kParameterDefs[index].symbol;
            }
        }
        StereoBuffer output(total);
        runPhase(*host, input, output, 0, kHostileFrames, [](size_t) {});
        ASSERT_TRUE(host->loadState(sane, 4096));
        runPhase(*host, input, output, kHostileFrames, kRecoveryFrames, [](size_t) {});

        std::unique_ptr<FormatHost> fresh = makeHost(GetParam());
        ASSERT_TRUE(fresh->loadState(sane, 4096));
        StereoBuffer expected(total);
        runPhase(*fresh, input, expected, 0, total, [](size_t) {});
        expectRecovered(recovery, output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, HostileValuesTest, ::testing::Values(Format::Clap, Format::Vst3),
                         formatName);
