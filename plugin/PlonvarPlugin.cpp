// The plug-in object that DPF's wrappers instantiate: thin glue between the host and the engine.

#include "DistrhoPlugin.hpp"

#include "DenormalsOff.hpp"
#include "ParameterTable.hpp"
#include "SpatialEngine.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

START_NAMESPACE_DISTRHO

using namespace plonvar;

namespace
{

constexpr uint32_t kRunBlockFrames = 256;

// Far beyond any signal, and far enough below the largest float that nothing the engine does with such an
// input (gains, feedback, sums) can overflow.
constexpr float kInputLimit = 1e30f;

// An input sample the engine can carry; anything else (not a number, infinite, or beyond the limit) is
// taken as silence.
inline float usableOrZero(float x)
{
    return std::fabs(x) <= kInputLimit ? x : 0.0f;
}

} // namespace

class PlonvarPlugin : public Plugin
{
public:
    PlonvarPlugin()
        : Plugin(kParamCount, 0, 1)
    {
        activate();
    }

protected:
    // ----------------------------------------------------------------------------------------------------
    // Description

    const char* getLabel() const override { return "PlonvarRZ"; }
    const char* getDescription() const override { return "Places a sound in space: close, far and far away"; }
    const char* getMaker() const override { return "Tarkun"; }
    const char* getHomePage() const override { return "https://tarkun.com"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version(1, 1, 0); }
    int64_t getUniqueId() const override { return d_cconst('P', 'v', 'r', 'z'); }

    void initParameter(uint32_t index, Parameter& parameter) override
    {
        if (index == kParamBypass)
        {
            parameter.initDesignation(kParameterDesignationBypass);
            return;
        }

        if (index >= kFirstOutputParam && index < kParamBypass)
        {
            const uint32_t row = index - kFirstOutputParam;
            // read-only for the host: an output offered for automation would take the host's writes
            parameter.hints = kParameterIsOutput;
            parameter.name = kOutputParameters.names[row];
            parameter.symbol = kOutputParameters.symbols[row];
            parameter.ranges.def = 0.0f;
            parameter.ranges.min = 0.0f;
            if (index == kParamEchoTime)
            {
                parameter.ranges.max = kEchoTimeMaximum;
                parameter.unit = "ms";
            }
            else
            {
                parameter.ranges.max = kMeterMaximum;
            }
            return;
        }

        if (index >= kControlParamCount)
            return;

        const ParameterDef& def = kParameterDefs[index];
        parameter.hints = hintsForKind(def.kind);
        parameter.name = def.name;
        parameter.symbol = def.symbol;
        parameter.unit = def.unit;
        parameter.ranges.def = def.defaultValue;
        parameter.ranges.min = def.minimum;
        parameter.ranges.max = def.maximum;

        switch (index)
        {
        case kParamMode:
            setEnumeration(parameter, kModeLabels, kModeCount);
            break;
        case kParamActiveCard:
            setEnumeration(parameter, kCardLabels, kCardCount);
            break;
        case kParamFarSync:
            setEnumeration(parameter, kSyncDivisions.labels, kSyncDivisionCount);
            break;
        default:
            break;
        }
    }

    using Plugin::initState;

    void initState(uint32_t, State& state) override
    {
        state.key = "preset";
        state.defaultValue = "Init";
        state.label = "Preset name";
        state.hints = 0;
    }

    // ----------------------------------------------------------------------------------------------------
    // Parameters and state

    float getParameterValue(uint32_t index) const override
    {
        if (index < kControlParamCount)
            return fEngine.params[index];
        // A card's own level can go past what the meters are declared to show: the host and the editor get
        // values inside the declared range.
        if (index == kParamEchoTime)
            return std::min(fEngine.params[index], kEchoTimeMaximum);
        if (index < kEngineParamCount)
            return std::min(fEngine.params[index], kMeterMaximum);
        if (index == kParamBypass)
            return fBypassValue;
        return 0.0f;
    }

    void setParameterValue(uint32_t index, float value) override
    {
        if (index == kParamBypass)
        {
            fBypassValue = value;
            fBypassTarget = value > 0.5f ? 0.0f : 1.0f;
            return;
        }

        // Hosts and saved states can deliver anything: a value outside the range would drive the
        // smoothers to infinity and a non-number would stick in them for good, so the value is held
        // to its range and a non-number is not taken.
        if (index < kControlParamCount && !std::isnan(value))
        {
            const ParameterDef& def = kParameterDefs[index];
            fEngine.params[index] = std::min(std::max(value, def.minimum), def.maximum);
        }
    }

    String getState(const char* key) const override
    {
        if (std::strcmp(key, "preset") == 0)
            return fPresetName;
        return String();
    }

    void setState(const char* key, const char* value) override
    {
        if (std::strcmp(key, "preset") != 0)
            return;
        fPresetName = value != nullptr ? value : "";
    }

    // ----------------------------------------------------------------------------------------------------
    // Processing

    void activate() override
    {
        prepareEngine(fEngine, getSampleRate());
        setLatency(0);

        const double rate = getSampleRate();
        fDryDelay = 0;
        fDryRingSize = 1;
        fDryRingL.assign(static_cast<size_t>(fDryRingSize), 0.0f);
        fDryRingR.assign(static_cast<size_t>(fDryRingSize), 0.0f);
        fDryWriteIndex = 0;

        // A full swing takes 20 ms; std::fmax treats a rate that is not a number like one below 1000 Hz.
        fBypassStep = static_cast<float>(50.0 / std::fmax(rate, 1000.0));
        fBypassGain = fBypassTarget;
    }

    void sampleRateChanged(double newSampleRate) override { prepareEngine(fEngine, newSampleRate); }

    void run(const float** inputs, float** outputs, uint32_t frames) override
    {
        const DenormalsOff denormalsOff;

        const TimePosition& timePosition = getTimePosition();
        if (timePosition.bbt.valid && timePosition.bbt.beatsPerMinute > 1.0)
            fEngine.tempo = timePosition.bbt.beatsPerMinute;

        for (uint32_t pos = 0; pos < frames; pos += kRunBlockFrames)
        {
            const uint32_t n = std::min(frames - pos, kRunBlockFrames);
            takeInput(inputs[0] + pos, inputs[1] + pos, n);

            for (uint32_t done = 0; done < n;)
            {
                const uint32_t chunk = std::min(n - done, kMaxProcessFrames);
                const float* const in[2] = {fInL + done, fInR + done};
                float* const out[2] = {outputs[0] + pos + done, outputs[1] + pos + done};
                processEngine(fEngine, in, out, chunk);
                done += chunk;
            }

            crossfadeToDry(outputs[0] + pos, outputs[1] + pos, n);
        }
    }

private:
    static uint32_t hintsForKind(ParameterKind kind)
    {
        switch (kind)
        {
        case ParameterKind::Logarithmic:
            return kParameterIsAutomatable | kParameterIsLogarithmic;
        case ParameterKind::Integer:
            return kParameterIsAutomatable | kParameterIsInteger;
        case ParameterKind::Toggle:
            return kParameterIsAutomatable | kParameterIsBoolean | kParameterIsInteger;
        case ParameterKind::Linear:
            break;
        }
        return kParameterIsAutomatable;
    }

    static void setEnumeration(Parameter& parameter, const char* const* labels, int32_t count)
    {
        ParameterEnumerationValue* const values = new ParameterEnumerationValue[count];
        for (int32_t k = 0; k < count; ++k)
        {
            values[k].value = static_cast<float>(k);
            values[k].label = labels[k];
        }
        parameter.enumValues.count = static_cast<uint8_t>(count);
        parameter.enumValues.restrictedMode = true;
        parameter.enumValues.values = values;
    }

    // Copies one block of host input, taking any sample it cannot carry as silence, and keeps the dry copy
    // before the engine writes anything (the host may hand the same buffers for input and output).
    void takeInput(const float* inL, const float* inR, uint32_t n)
    {
        const int32_t mask = fDryRingSize - 1;
        for (uint32_t j = 0; j < n; ++j)
        {
            fInL[j] = usableOrZero(inL[j]);
            fInR[j] = usableOrZero(inR[j]);

            fDryRingL[static_cast<size_t>(fDryWriteIndex)] = fInL[j];
            fDryRingR[static_cast<size_t>(fDryWriteIndex)] = fInR[j];
            const int32_t readIndex = (fDryWriteIndex - fDryDelay) & mask;
            fDryL[j] = fDryRingL[static_cast<size_t>(readIndex)];
            fDryR[j] = fDryRingR[static_cast<size_t>(readIndex)];
            fDryWriteIndex = (fDryWriteIndex + 1) & mask;
        }
    }

    // The host bypass: a linear 20 ms ramp between the processed output (gain 1) and the dry input (0).
    void crossfadeToDry(float* outL, float* outR, uint32_t n)
    {
        if (fBypassGain >= 1.0f && fBypassTarget >= 1.0f)
            return;

        for (uint32_t j = 0; j < n; ++j)
        {
            const float target = fBypassTarget;
            float gain = fBypassGain;
            if (target > gain)
                gain = std::min(gain + fBypassStep, target);
            else
                gain = std::max(gain - fBypassStep, target);
            fBypassGain = gain;

            outL[j] = (outL[j] - fDryL[j]) * gain + fDryL[j];
            outR[j] = (outR[j] - fDryR[j]) * gain + fDryR[j];
        }
    }

    SpatialEngine fEngine;
    std::vector<float> fDryRingL = std::vector<float>(1, 0.0f);
    std::vector<float> fDryRingR = std::vector<float>(1, 0.0f);
    float fDryL[kRunBlockFrames] = {};
    float fDryR[kRunBlockFrames] = {};
    float fInL[kRunBlockFrames] = {};
    float fInR[kRunBlockFrames] = {};
    int32_t fDryDelay = 0;
    int32_t fDryRingSize = 1;
    int32_t fDryWriteIndex = 0;
    float fBypassStep = 50.0f / 48000.0f;
    float fBypassGain = 1.0f;
    float fBypassTarget = 1.0f;
    float fBypassValue = 0.0f;
    String fPresetName = String("Init");

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlonvarPlugin)
};

Plugin* createPlugin()
{
    return new PlonvarPlugin();
}

END_NAMESPACE_DISTRHO
