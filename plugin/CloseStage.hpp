// The Close card's own stage, between its width and its air low-pass: transient punch, the proximity
// bass shelf, the presence bell and soft drive.
#pragma once

#include "SpatialEngine.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

// What the Close stage reads from the parameters once per processing call.
struct CloseConstants
{
    float punch = 0.0f; // 0..1
    float drive = 1.0f; // drv, the gain into the drive curve
    float wet = 0.0f; // how much of the driven signal replaces the clean one
    float norm = 1.0f; // scales the curve so that 0.25 maps to 0.25
    float fullPunchGain = 1.0f; // the gain of a 9 dB boost at this punch
};

inline CloseConstants closeConstants(const SpatialEngine& engine)
{
    CloseConstants k;
    k.punch = 0.01f * engine.params[kParamClosePunch];
    const float driveParam = engine.params[kParamCloseDrive];
    const float d = 0.01f * driveParam;
    k.drive = 1.0f + 4.0f * d;
    k.wet = driveParam < 33.333336f ? 3.0f * d : 1.0f;
    k.norm = (1.0f / k.drive) * (0.25f * k.drive / std::tanh(0.25f * k.drive));
    k.fullPunchGain = std::exp(9.0f * (0.05f * k.punch) * 2.3025851f);
    return k;
}

// A low shelf of `db` below 120 Hz (Q 0.7).
inline SvfCoeffs proximityShelf(float db, double rate)
{
    const double a = std::exp(static_cast<double>(db) * 0.025 * 2.302585092994046);
    const double g = std::tan(kPi * std::min(120.0, 0.47 * rate) / rate) / std::sqrt(a);
    return {static_cast<float>(g), 1.4285715f, 1.0f, static_cast<float>((a - 1.0) * 1.4285715),
            static_cast<float>(a * a - 1.0)};
}

// A peak of `db` at 3500 Hz (Q 0.9).
inline SvfCoeffs presenceBell(float db, double rate)
{
    const double b = std::exp(static_cast<double>(db) * 0.025 * 2.302585092994046);
    const double k = 1.1111111111111112 / b;
    return {svfFrequencyWarp(3500.0, rate), static_cast<float>(k), 1.0f,
            static_cast<float>((b * b - 1.0) * k), 0.0f};
}

// The shelf and bell sets of the current sub-block with their gains.
struct CloseFilters
{
    SvfCoeffs shelf;
    SvfGains shelfGains;
    SvfCoeffs bell;
    SvfGains bellGains;
};

// The Close stage's state, held in locals while the frame loop runs a sub-block.
struct CloseVoice
{
    SvfState shelfL, bellL, shelfR, bellR;
    float punchFast, punchSlow;
    float fastAttack, slowAttack, release;

    explicit CloseVoice(const SpatialEngine& engine)
        : shelfL(engine.closeShelfL)
        , bellL(engine.closeBellL)
        , shelfR(engine.closeShelfR)
        , bellR(engine.closeBellR)
        , punchFast(engine.punchFast)
        , punchSlow(engine.punchSlow)
        , fastAttack(engine.punchFastAttack)
        , slowAttack(engine.punchSlowAttack)
        , release(engine.punchRelease)
    {
    }

    void save(SpatialEngine& engine) const
    {
        engine.closeShelfL = shelfL;
        engine.closeBellL = bellL;
        engine.closeShelfR = shelfR;
        engine.closeBellR = bellR;
        engine.punchFast = punchFast;
        engine.punchSlow = punchSlow;
    }
};

// Envelope follower: a quick attack toward a louder input, a 50 ms release otherwise.
inline void followEnvelope(float& envelope, float x, float attack, float release)
{
    if (x > envelope)
        envelope += (x - envelope) * attack;
    else
        envelope = x + (envelope - x) * release;
}

// Up to 9 dB more on transients, where the 0.5 ms envelope runs ahead of the 20 ms one.
inline float punchGain(float fast, float slow, float punch)
{
    const float ratio = std::log10((fast + 1e-7f) / (slow + 1e-7f));
    const float boost = ratio > 0.0f ? std::min(24.0f * ratio, 9.0f) : 0.0f;
    return std::exp(boost * (0.05f * punch) * 2.3025851f);
}

inline float drive(float x, const CloseConstants& k)
{
    return x + (std::tanh(k.drive * x) * k.norm - x) * k.wet;
}

inline void closeStage(CloseVoice& v, const CloseConstants& k, const CloseFilters& filters, float& l,
                       float& r)
{
    const float x = std::max(std::fabs(l), std::fabs(r));
    followEnvelope(v.punchFast, x, v.fastAttack, v.release);
    followEnvelope(v.punchSlow, x, v.slowAttack, v.release);

    if (k.punch > 0.0f)
    {
        const float gain = punchGain(v.punchFast, v.punchSlow, k.punch);
        l *= gain;
        r *= gain;
    }

    l = svfTick(filters.shelf, filters.shelfGains, v.shelfL, l);
    r = svfTick(filters.shelf, filters.shelfGains, v.shelfR, r);
    l = svfTick(filters.bell, filters.bellGains, v.bellL, l);
    r = svfTick(filters.bell, filters.bellGains, v.bellR, r);

    if (k.wet > 0.0f)
    {
        l = drive(l, k);
        r = drive(r, k);
    }
}

} // namespace plonvar
