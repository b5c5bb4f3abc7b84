/*
 * Passes stereo audio through unchanged and keeps one float per parameter, so whatever the editor
 * reports reaches the host without touching the sound. The parameter enum is the shared index: it
 * orders the name tables, selects the range and addresses the value array. The host creates the
 * instance through the factory function at the end.
 */
#include "DistrhoPlugin.hpp"

#include "InputProbe.hpp"

#include <cstring>

START_NAMESPACE_DISTRHO

class InputProbePlugin : public Plugin
{
public:
    InputProbePlugin()
        : Plugin(kProbeParameterCount, 0, 0)
    {
    }

protected:
    const char* getLabel() const override { return "InputProbe"; }
    const char* getMaker() const override { return "Tarkun"; }
    const char* getLicense() const override { return "ISC"; }
    uint32_t getVersion() const override { return d_version(1, 0, 0); }
    int64_t getUniqueId() const override { return d_cconst('P', 'v', 'i', 'p'); }

    void initParameter(uint32_t index, Parameter& parameter) override
    {
        // Both tables are indexed by the enum, so a new parameter needs its entry at the same
        // position in each.
        static const char* const kNames[kProbeParameterCount] = {"Pointer X", "Wheel", "Key"};
        static const char* const kSymbols[kProbeParameterCount] = {"pointer_x", "wheel", "key"};
        parameter.hints = kParameterIsAutomatable;
        parameter.name = kNames[index];
        parameter.symbol = kSymbols[index];
        parameter.ranges.def = 0.0f;
        // The wheel sum goes negative when turned down, hence the range on both sides of zero.
        parameter.ranges.min = index == kProbePointerX ? 0.0f : -1000000.0f;
        parameter.ranges.max = index == kProbePointerX ? 1.0f : 1000000.0f;
    }

    float getParameterValue(uint32_t index) const override { return fValues[index]; }
    void setParameterValue(uint32_t index, float value) override { fValues[index] = value; }

    void run(const float** inputs, float** outputs, uint32_t frames) override
    {
        for (uint32_t c = 0; c < 2; ++c)
        {
            // Processing in place passes the same buffer twice, and memcpy must not be given
            // overlapping memory.
            if (outputs[c] != inputs[c])
                std::memcpy(outputs[c], inputs[c], sizeof(float) * frames);
        }
    }

private:
    float fValues[kProbeParameterCount] = {};

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InputProbePlugin)
};

Plugin* createPlugin()
{
    return new InputProbePlugin();
}

END_NAMESPACE_DISTRHO
