// What the frame loop works out once per processing call or sub-block and hands to the card chains.
#pragma once

#include "CloseStage.hpp"
#include "EngineMaths.hpp"
#include "FarAwayReverb.hpp"
#include "FarCard.hpp"
#include "SpatialEngine.hpp"

#include <cmath>
#include <limits>

namespace plonvar
{

constexpr int32_t kClose = static_cast<int32_t>(Card::Close);
constexpr int32_t kFar = static_cast<int32_t>(Card::Far);
constexpr int32_t kFarAway = static_cast<int32_t>(Card::FarAway);
constexpr float kSilence = 1e-6f;
constexpr float kNotYet = std::numeric_limits<float>::quiet_NaN();

struct Peaks
{
    float inL = 0.0f, inR = 0.0f;
    float outL = 0.0f, outR = 0.0f;
    float card[kCardCount] = {};
};

// The parameter values and glide positions the sub-block work was last done for; the fast form skips
// that work while they stay the same.
struct ControlMemo
{
    bool valid = false;
    float params[kControlParamCount] = {};
    double tempo = 0.0;
    float cutoffTarget[kCardCount] = {kNotYet, kNotYet, kNotYet};
    float logCutoffTarget[kCardCount] = {};
    float logCutoff[kCardCount] = {kNotYet, kNotYet, kNotYet};
    float proximityDb = kNotYet;
    float presence = kNotYet;
};

// The gains with which the fast form runs a state-variable filter set four frames at a time
// (fast/QuadSvf.hpp), kept while the set they were worked out from stays the same.
struct QuadSvfGains
{
    float set[6] = {kNotYet, kNotYet, kNotYet, kNotYet, kNotYet, kNotYet}; // a1 a2 a3 m0 m1 m2
    alignas(16) float k1[4] = {};
    alignas(16) float k2[4] = {};
    alignas(16) float g1[4] = {};
    alignas(16) float g2[4] = {};
    alignas(16) float p1[4] = {};
    alignas(16) float p2[4] = {};
    float d = 0.0f;
    float h[3] = {};
};

// Everything processing works out once per call or once per sub-block. The engine keeps it from call to
// call (SpatialEngine::context), so that the memo of the controls and the filter sets carry over; only the
// peaks start again with every call.
struct CallContext
{
    float rate = 48000.0f;
    double rateD = 48000.0;
    float outputGainTarget = 1.0f;
    float mixTarget = 1.0f;
    uint32_t sleepLimit[kCardCount] = {};
    CloseConstants close;
    FarConstants far;
    FarAwayConstants farAway;

    CloseFilters closeFilters;
    SvfGains lowPassGains[kCardCount];
    SvfGains highPassGains;

    ControlMemo memo;
    ReverbLineCache reverbCache;
    QuadSvfGains quadLowPass[kCardCount];
    QuadSvfGains quadHighPass;
    QuadSvfGains quadShelf;
    QuadSvfGains quadBell;
    Peaks peaks;
};

// One value per frame of a sub-block, aligned so that no run of four or eight frames straddles two cache
// lines.
struct FrameSeries
{
    alignas(32) float v[kControlRateFrames];

    float& operator[](uint32_t j) { return v[j]; }
    float operator[](uint32_t j) const { return v[j]; }
};

struct StereoBlock
{
    FrameSeries l, r;
};

// One sub-block's input and the wet sums the cards add into.
struct SubBlock
{
    uint32_t frames = 0;
    StereoBlock in;
    StereoBlock acc;
    FrameSeries inPeak;
    float loudestInput = 0.0f; // the largest inPeak of the sub-block's frames
    FrameSeries outputGain;
    FrameSeries mix;
};

// Whether an asleep card stays asleep this frame; a card wakes when its input returns.
inline bool staysAsleep(bool& asleep, uint32_t& silentFrames, float inPeak, float enableTarget)
{
    if (!asleep)
        return false;
    if (inPeak * enableTarget > kSilence)
    {
        asleep = false;
        silentFrames = 0;
        return false;
    }
    return true;
}

// Whether an asleep card stays asleep through the whole sub-block, so that it need not be visited: no
// frame's input peak times the enable target (0 or 1) exceeds the silence threshold.
inline bool sleepsThrough(const CardState& card, const SubBlock& sb)
{
    return card.asleep && !(sb.loudestInput * card.enableTarget > kSilence);
}

} // namespace plonvar
