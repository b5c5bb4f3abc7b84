// The three-card spatial engine: a plain record driven by prepare / update / process.
#pragma once

#include "EngineBlocks.hpp"
#include "ParameterTable.hpp"

#include <cstdint>
#include <memory>

namespace plonvar
{

constexpr uint32_t kEngineParamCount = kControlParamCount + kOutputParamCount; // 45
constexpr uint32_t kMaxProcessFrames = 512;
constexpr uint32_t kControlRateFrames = 16;
constexpr int32_t kReverbLineCount = 8;
constexpr int32_t kReverbDiffuserCount = 4;

// One card's common chain: inter-ear delay, air low-pass, thin high-pass, head shadow and the glides of
// its enable, level, width, pan, inter-ear delay and cut-off.
struct CardState
{
    DelayLine itdL, itdR;
    SvfState lowPassL, lowPassR;
    SvfState highPassL, highPassR;
    float shadowL = 0.0f, shadowR = 0.0f;
    Smoother enable;
    Smoother level;
    Smoother width;
    Smoother pan;
    Smoother itd; // samples
    Smoother logCutoff; // natural logarithm of the air cut-off in Hz
    SvfCoeffs lowPass;
    SvfCoeffs highPass;
    float enableTarget = 0.0f;
    float levelTarget = 1.0f;
    float widthTarget = 1.0f;
    float panTarget = 0.0f;
    float cutoffTarget = 20000.0f;
    float distance = 1.0f; // metres
    uint32_t silentFrames = 0;
    bool asleep = false;
};

struct CallContext;

struct SpatialEngine
{
    // The controls at their defaults, the meters at 0 and the echo time at 320 ms.
    SpatialEngine()
    {
        copyParameterDefaults(params);
        for (uint32_t i = kControlParamCount; i < kEngineParamCount; ++i)
            params[i] = 0.0f;
        params[kParamEchoTime] = 320.0f;
    }

    // 0-36 the controls in parameter order and plain units; 37-44 the meters and the echo time (ms).
    float params[kEngineParamCount];
    double tempo = 120.0;
    double sampleRate = 48000.0;
    CardState cards[kCardCount];

    // Close: proximity shelf, presence bell and punch envelopes.
    SvfState closeShelfL, closeBellL, closeShelfR, closeBellR;
    float punchFast = 0.0f, punchSlow = 0.0f;
    float punchFastAttack = 0.0f, punchSlowAttack = 0.0f, punchRelease = 0.0f;

    // Far: echo, room and echo diffusion.
    DelayLine echoL, echoR;
    DelayLine roomL, roomR;
    AllpassLine echoDiffuserL, echoDiffuserR;
    float echoToneL = 0.0f, echoToneR = 0.0f;
    float roomToneL = 0.0f, roomToneR = 0.0f;

    // Far Away: the eight-line network, pre-delay and input diffusion.
    DelayLine reverbLines[kReverbLineCount];
    DelayLine preDelayL, preDelayR;
    AllpassLine reverbDiffusers[kReverbDiffuserCount];
    float reverbDamp[kReverbLineCount] = {};
    float lfoPhase = 0.0f; // radians
    Smoother sizeScale;
    double reverbRate = 48000.0;

    // Global glides.
    Smoother echoDelay; // samples
    Smoother outputGain;
    Smoother mix;
    Smoother thru;
    Smoother proximityDb;
    Smoother preDelay; // samples
    Smoother reverbLevel;
    float reverbLevelTarget = 1.0f, echoDelayTarget = 1.0f, thruTarget = 0.0f, proximityDbTarget = 0.0f,
          preDelayTarget = 1.0f, sizeScaleTarget = 1.0f;

    float meterDecay = 0.0f;
    float headShadowCoef = 0.0f;
    float roomToneCoef = 0.0f;

    // What processing keeps from call to call: the controls and filter sets last worked out, so that a call
    // whose controls stay the same works none of them out again (FrameContext.hpp). Made by prepareEngine.
    std::shared_ptr<CallContext> context;
};

// Sizes and clears every line for the rate (1000 Hz or less, or not a number, counts as 48000 Hz),
// sets the rate-dependent coefficients and snaps every glide to its target. Allocates.
void prepareEngine(SpatialEngine& engine, double sampleRate);

// Turns the parameter values and the tempo into the cards' and the engine's targets, and reports the
// echo time. Run at the start of every 16-frame sub-block.
void updateEngineTargets(SpatialEngine& engine);

// Processes up to kMaxProcessFrames stereo frames. The outputs may be the inputs. Allocates nothing.
// Runs the wide form where the processor has it, the baseline form elsewhere.
void processEngine(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                   uint32_t frames);

// The fast form on the x86-64 baseline (SSE2), which every 64-bit processor runs.
void processEngineBaseline(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                           uint32_t frames);

// The same fast form built for processors with AVX2 and fused multiply-add, whose products and sums fuse
// wherever the result need not round as the reference form's does; only where engineRunsWide().
void processEngineWide(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                       uint32_t frames);

// Whether processEngine runs the wide form on this processor.
bool engineRunsWide();

// The same processing with every formula in its plain form, without the caching and the fast sine and
// exponential of processEngine; kept to show that the two agree.
void processEngineReference(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                            uint32_t frames);

} // namespace plonvar
