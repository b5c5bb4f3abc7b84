// The Far card's effects after its common chain: early reflections (the room) and an echo of free or
// tempo-synced time whose repeats are filtered, diffused and widened more on every pass (the travel).
#pragma once

#include "SpatialEngine.hpp"

#include <cmath>

namespace plonvar
{

constexpr int32_t kRoomTapCount = 4;
// Early reflections: four taps per side, delays in ms and linear gains.
constexpr float kRoomTapMsL[kRoomTapCount] = {7.1f, 17.9f, 31.7f, 46.3f};
constexpr float kRoomTapGainL[kRoomTapCount] = {0.8f, 0.62f, 0.46f, 0.33f};
constexpr float kRoomTapMsR[kRoomTapCount] = {11.3f, 23.3f, 37.1f, 53.9f};
constexpr float kRoomTapGainR[kRoomTapCount] = {0.72f, 0.55f, 0.4f, 0.28f};

// What the Far card reads from the parameters once per processing call.
struct FarConstants
{
    uint32_t tapL[kRoomTapCount] = {};
    uint32_t tapR[kRoomTapCount] = {};
    float roomLevel = 0.0f;
    float feedback = 0.0f;
    float toneCoef = 1.0f; // echo input low-pass
    float repeatGain = 1.0f; // extra loss per pass
    float diffusionGain = 0.0f;
    bool diffuse = false;
    float midFactor = 0.5f;
    float sideFactor = 0.5f;
};

inline uint32_t roomTapLength(float ms, double rate)
{
    return static_cast<uint32_t>(0.001 * rate * static_cast<double>(ms));
}

inline FarConstants farConstants(const SpatialEngine& engine)
{
    const double rate = engine.sampleRate;
    FarConstants k;
    for (int32_t j = 0; j < kRoomTapCount; ++j)
    {
        k.tapL[j] = roomTapLength(kRoomTapMsL[j], rate);
        k.tapR[j] = roomTapLength(kRoomTapMsR[j], rate);
    }
    k.roomLevel = 0.0045f * engine.params[kParamFarRoom];
    k.feedback = 0.01f * engine.params[kParamFarFeedback];

    const float travelParam = engine.params[kParamFarTravel];
    const float t = 0.01f * travelParam;
    k.toneCoef = onePoleCoefficient(16000.0 * std::exp2(-2.5 * static_cast<double>(t)), rate);
    k.repeatGain = std::exp(-0.1f * t * 2.3025851f);
    k.diffusionGain = 0.6f * t;
    k.diffuse = travelParam > 1.6666666f;
    k.midFactor = 0.5f * (1.0f - 0.15f * t);
    k.sideFactor = 0.5f * (1.0f + 0.35f * t);
    return k;
}

// The Far card's lines and states, held in locals while the frame loop runs a sub-block.
struct FarVoice
{
    Ring roomL, roomR;
    Ring echoL, echoR;
    AllpassRing diffuserL, diffuserR;
    float roomToneL, roomToneR;
    float echoToneL, echoToneR;
    Smoother echoDelay;
    float echoDelayTarget;
    float roomToneCoef;

    explicit FarVoice(SpatialEngine& engine)
        : roomL(engine.roomL)
        , roomR(engine.roomR)
        , echoL(engine.echoL)
        , echoR(engine.echoR)
        , diffuserL(engine.echoDiffuserL)
        , diffuserR(engine.echoDiffuserR)
        , roomToneL(engine.roomToneL)
        , roomToneR(engine.roomToneR)
        , echoToneL(engine.echoToneL)
        , echoToneR(engine.echoToneR)
        , echoDelay(engine.echoDelay)
        , echoDelayTarget(engine.echoDelayTarget)
        , roomToneCoef(engine.roomToneCoef)
    {
    }

    void save(SpatialEngine& engine) const
    {
        roomL.save(engine.roomL);
        roomR.save(engine.roomR);
        echoL.save(engine.echoL);
        echoR.save(engine.echoR);
        diffuserL.save(engine.echoDiffuserL);
        diffuserR.save(engine.echoDiffuserR);
        engine.roomToneL = roomToneL;
        engine.roomToneR = roomToneR;
        engine.echoToneL = echoToneL;
        engine.echoToneR = echoToneR;
        engine.echoDelay = echoDelay;
    }
};

// Four taps on one room line with their gains, read after the frame's push.
inline float roomTaps(const Ring& line, const uint32_t* taps, const float* gains)
{
    float sum = 0.0f;
    for (int32_t j = 0; j < kRoomTapCount; ++j)
        sum += gains[j] * line.tap(taps[j]);
    return sum;
}

// The room: eight taps on the two lines, each side with a 0.3 cross-feed from the other line read at its
// own taps, through a 7 kHz tone low-pass.
inline void room(FarVoice& v, const FarConstants& k, float l, float r, float& outL, float& outR)
{
    v.roomL.push(l);
    v.roomR.push(r);
    const float sumL
        = roomTaps(v.roomL, k.tapL, kRoomTapGainL) + 0.3f * roomTaps(v.roomR, k.tapL, kRoomTapGainL);
    const float sumR
        = roomTaps(v.roomR, k.tapR, kRoomTapGainR) + 0.3f * roomTaps(v.roomL, k.tapR, kRoomTapGainR);
    v.roomToneL += (sumL - v.roomToneL) * v.roomToneCoef;
    v.roomToneR += (sumR - v.roomToneR) * v.roomToneCoef;
    outL = v.roomToneL * k.roomLevel;
    outR = v.roomToneR * k.roomLevel;
}

// The echo: the line carries the direct signal, the room and its own output times the feedback through
// the tone low-pass; each pass is diffused (with enough travel), widened and attenuated once more.
inline void echo(FarVoice& v, const FarConstants& k, float l, float r, float& outL, float& outR)
{
    const float delay = v.echoDelay.step(v.echoDelayTarget);
    outL = v.echoL.readFractional(delay);
    outR = v.echoR.readFractional(delay);

    v.echoToneL += (l + k.feedback * outL - v.echoToneL) * k.toneCoef;
    v.echoToneR += (r + k.feedback * outR - v.echoToneR) * k.toneCoef;
    float xL = v.echoToneL;
    float xR = v.echoToneR;

    if (k.diffuse)
    {
        xL = v.diffuserL.process(xL, k.diffusionGain);
        xR = v.diffuserR.process(xR, k.diffusionGain);
    }

    const float mid = (xL + xR) * k.midFactor;
    const float side = (xL - xR) * k.sideFactor;
    v.echoL.push((mid + side) * k.repeatGain);
    v.echoR.push((mid - side) * k.repeatGain);
}

inline void farRoomAndEcho(FarVoice& v, const FarConstants& k, float& l, float& r)
{
    float roomL = 0.0f;
    float roomR = 0.0f;
    room(v, k, l, r, roomL, roomR);

    float echoL = 0.0f;
    float echoR = 0.0f;
    echo(v, k, l + roomL, r + roomR, echoL, echoR);

    l = l + roomL + 0.8f * echoL;
    r = r + roomR + 0.8f * echoR;
}

} // namespace plonvar
