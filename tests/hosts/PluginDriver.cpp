/*
 * Adapts a CLAP instance and a VST3 instance to one interface, so that a test can run the same
 * steps on both. The CLAP side passes parameter indices and plain values straight through, while
 * the VST3 side turns an index into an id and a plain value into a normalised one, and back when
 * reading. Either side sends timing information with a process call only while the last tempo set
 * is above 0.
 */
#include "PluginDriver.hpp"

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace plonvar::hosts
{

namespace
{

class ClapDriver final : public PluginDriver
{
public:
    explicit ClapDriver(const ClapModule& module)
        : fInstance(module)
    {
        // init() runs only on an instance that was created; a failure of either shows in
        // isReady(), not as an exception from here.
        fReady = fInstance.isCreated() && fInstance.init();
    }

    const char* formatName() const override { return "CLAP"; }
    bool isReady() const override { return fReady; }

    bool activate(double sampleRate, uint32_t maxFrames) override
    {
        // Processing starts only after activation has succeeded, the order CLAP demands; the
        // accepted block sizes run from 1 to maxFrames.
        return fInstance.activate(sampleRate, 1, maxFrames) && fInstance.startProcessing();
    }

    void deactivate() override { fInstance.deactivate(); }

    void setParameter(uint32_t index, double plain) override
    {
        fInstance.inputEvents().addParamValue(0, index, plain);
    }

    void setTempo(double bpm) override
    {
        fTempo = bpm;
        fTransport = makeClapTransport(CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE
                                           | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING,
                                       bpm);
    }

    bool process(const float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        // Only CONTINUE counts as success, so a plug-in that asks to sleep makes this return false
        // just as an error does.
        return fInstance.process(inputs, outputs, frames, fTempo > 0.0 ? &fTransport : nullptr)
            == CLAP_PROCESS_CONTINUE;
    }

    bool parameterValue(uint32_t index, double& plain) override { return fInstance.paramValue(index, plain); }

    bool saveState(std::string& blob, size_t chunk) override { return fInstance.saveState(blob, chunk); }
    bool loadState(const std::string& blob, size_t chunk) override
    {
        return fInstance.loadState(blob, chunk);
    }

private:
    ClapInstance fInstance;
    bool fReady = false;
    double fTempo = 0.0;
    clap_event_transport_t fTransport {};
};

class Vst3Driver final : public PluginDriver
{
public:
    explicit Vst3Driver(Vst3Module& module)
        : fInstance(module)
    {
        if (!fInstance.isCreated())
            return;
        // The position in this list is the plug-in index used by the methods below, so its order
        // matters. An empty list leaves the driver not ready.
        fIds = fInstance.pluginParameterIds();
        fReady = !fIds.empty();
    }

    const char* formatName() const override { return "VST3"; }
    bool isReady() const override { return fReady; }

    bool activate(double sampleRate, uint32_t maxFrames) override
    {
        // setTempo() leaves this field alone, so the rate set here stays valid through later tempo
        // changes.
        fContext.sample_rate = sampleRate;
        return fInstance.start(sampleRate, static_cast<int32_t>(maxFrames));
    }

    void deactivate() override { fInstance.stop(); }

    void setParameter(uint32_t index, double plain) override
    {
        if (index >= fIds.size())
            return;
        const v3_param_id id = fIds[index];
        fInstance.automateParameter(id, fInstance.plainToNormalised(id, plain));
    }

    void setTempo(double bpm) override
    {
        fTempo = bpm;
        fContext.state = V3_PROCESS_CTX_TEMPO_VALID | V3_PROCESS_CTX_PROJECT_TIME_VALID
            | V3_PROCESS_CTX_TIME_SIG_VALID | V3_PROCESS_CTX_PLAYING;
        fContext.bpm = bpm;
        fContext.time_sig_numerator = 4;
        fContext.time_sig_denom = 4;
    }

    bool process(const float* const* inputs, float* const* outputs, uint32_t frames) override
    {
        const v3_result result = fInstance.process(inputs, outputs, static_cast<int32_t>(frames),
                                                   fTempo > 0.0 ? &fContext : nullptr);
        Vst3ParameterChanges& changes = fInstance.outputParameterChanges();
        for (int32_t q = 0; q < changes.queueCount(); ++q)
        {
            int32_t offset = 0;
            double value = 0.0;
            // Later points overwrite earlier ones in time, so only the last of each queue is kept:
            // 0.2 at frame 0 and 0.5 at frame 128 leave 0.5. An id without a queue in this block
            // keeps its earlier value.
            if (changes.point(q, changes.pointCount(q) - 1, offset, value))
                fReported[changes.queueId(q)] = value;
        }
        return result == V3_OK;
    }

    bool parameterValue(uint32_t index, double& plain) override
    {
        if (index >= fIds.size())
            return false;
        const v3_param_id id = fIds[index];
        const auto reported = fReported.find(id);
        // A value the plug-in has reported wins over the instance's own; the latter serves ids
        // that were never reported.
        const double normalised
            = reported != fReported.end() ? reported->second : fInstance.parameterNormalised(id);
        plain = fInstance.normalisedToPlain(id, normalised);
        return true;
    }

    bool saveState(std::string& blob, size_t chunk) override
    {
        // Capped before the cast, since a larger size would not fit the signed 32-bit count:
        // 5000000000 becomes 2147483647.
        return fInstance.getState(blob, static_cast<int32_t>(std::min<size_t>(chunk, INT32_MAX)));
    }

    bool loadState(const std::string& blob, size_t chunk) override
    {
        return fInstance.setState(blob, static_cast<int32_t>(std::min<size_t>(chunk, INT32_MAX)));
    }

private:
    Vst3Instance fInstance;
    std::vector<v3_param_id> fIds;
    // Normalised values by parameter id, kept across process calls.
    std::map<v3_param_id, double> fReported;
    bool fReady = false;
    double fTempo = 0.0;
    v3_process_context fContext {};
};

} // namespace

std::unique_ptr<PluginDriver> makeClapDriver(const ClapModule& module)
{
    return std::make_unique<ClapDriver>(module);
}

// The result is never null, even when the instance could not be created, so callers check
// isReady() before activating.
std::unique_ptr<PluginDriver> makeVst3Driver(Vst3Module& module)
{
    return std::make_unique<Vst3Driver>(module);
}

} // namespace plonvar::hosts
