// Preparing the engine for a sample rate, and turning the parameter values into targets.

#include "SpatialEngine.hpp"

#include "FrameContext.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

namespace
{

// Allpass delays of the reverb's input diffusers in ms: left chain 4.7 then 11.3, right chain 5.9 then 13.1.
constexpr float kReverbDiffuserMs[kReverbDiffuserCount] = {4.7f, 11.3f, 5.9f, 13.1f};

float clampf(float x, float lo, float hi)
{
    return std::min(std::max(x, lo), hi);
}

float param(const SpatialEngine& engine, uint32_t index)
{
    return engine.params[index];
}

float cardParamValue(const SpatialEngine& engine, int32_t card, uint32_t offset)
{
    return engine.params[cardParam(card, offset)];
}

// Gives a card the line lengths and glide coefficients that depend on the rate; the glides'
// current values are left to resetCard, which needs the targets first.
void prepareCardLines(CardState& card, double rate)
{
    // The frame loop reads at most 0.6 ms plus one frame back, so 2 ms leaves ample room.
    card.itdL.allocate(rate, 0.002, 4);
    card.itdR.allocate(rate, 0.002, 4);

    const float glide30ms = smoothingCoefficient(33.333333333333336, rate);
    card.enable.coef = glide30ms;
    card.level.coef = glide30ms;
    card.width.coef = glide30ms;
    card.pan.coef = glide30ms;
    // The inter-ear delay glides more slowly than the pan, because a moving delay shifts the pitch
    // while it moves.
    card.itd.coef = smoothingCoefficient(20.0, rate);
    // This glide steps once per sub-block of 16 frames, not once per frame, hence 320 = 16 x 20:
    // it moves at the pace a per-frame glide has with 20. A change of the sub-block length has to
    // change this number too, and the one for proximityDb.
    card.logCutoff.coef = smoothingCoefficient(320.0, rate);
}

void prepareFarLines(SpatialEngine& engine, double rate)
{
    // Four seconds matches the cap that echoTimeMs puts on synced times.
    engine.echoL.allocate(rate, 4.0, 12);
    engine.echoR.allocate(rate, 4.0, 12);
    engine.echoDiffuserL.allocate(rate, 0.02, 4);
    engine.echoDiffuserR.allocate(rate, 0.02, 4);
    // The cast drops the fraction: at 48 kHz, 7.1 ms is 340.8 and becomes 340 frames, and 9.3 ms
    // becomes 446. The unequal lengths keep the two sides from smearing alike.
    engine.echoDiffuserL.delay = static_cast<int32_t>(0.0071 * rate);
    engine.echoDiffuserR.delay = static_cast<int32_t>(0.0093 * rate);
    engine.roomL.allocate(rate, 0.08, 4);
    engine.roomR.allocate(rate, 0.08, 4);
}

void prepareReverbLines(SpatialEngine& engine, double rate)
{
    engine.reverbRate = rate;
    for (DelayLine& line : engine.reverbLines)
        line.allocate(rate, 0.15519, 68);
    // preDelayMs returns at most 60 ms, which fits within these 65 ms.
    engine.preDelayL.allocate(rate, 0.065, 4);
    engine.preDelayR.allocate(rate, 0.065, 4);
    for (int32_t i = 0; i < kReverbDiffuserCount; ++i)
    {
        AllpassLine& diffuser = engine.reverbDiffusers[i];
        diffuser.allocate(rate, 0.02, 4);
        diffuser.delay = static_cast<int32_t>(rate * 0.001 * static_cast<double>(kReverbDiffuserMs[i]));
    }
    engine.sizeScale.coef = smoothingCoefficient(4.0, rate);
    std::fill(std::begin(engine.reverbDamp), std::end(engine.reverbDamp), 0.0f);
    engine.lfoPhase = 0.0f;
}

void prepareGlobalCoefficients(SpatialEngine& engine, double rate)
{
    engine.echoDelay.coef = smoothingCoefficient(8.333333333333334, rate);
    engine.outputGain.coef = smoothingCoefficient(50.0, rate);
    engine.mix.coef = smoothingCoefficient(50.0, rate);
    engine.thru.coef = smoothingCoefficient(33.333333333333336, rate);
    engine.proximityDb.coef = smoothingCoefficient(320.0, rate);
    engine.preDelay.coef = smoothingCoefficient(10.0, rate);
    engine.reverbLevel.coef = smoothingCoefficient(33.333333333333336, rate);
    // A factor per frame: updateMeters raises it to the number of frames in the call, so the
    // meters fall equally fast at any block size.
    engine.meterDecay = smoothingCoefficient(3.3333333333333335, rate);
    // Time constants of 0.5 ms (1 / 2000 s) and 20 ms (1 / 50 s); at 48 kHz the fast step is about
    // 0.041 of the remaining distance per frame, the slow one about 0.001.
    engine.punchFastAttack = static_cast<float>(1.0 - std::exp(-2000.0 / rate));
    engine.punchSlowAttack = static_cast<float>(1.0 - std::exp(-50.0 / rate));
    engine.punchRelease = smoothingCoefficient(20.0, rate);
    engine.headShadowCoef = onePoleCoefficient(2500.0, rate);
    engine.roomToneCoef = onePoleCoefficient(7000.0, rate);
}

// Puts the glides straight onto their targets, so that no fade is heard at the start; the targets
// must therefore be up to date before this runs.
void resetCard(CardState& card)
{
    // This glide has no stored target: the frame loop derives it from the pan, so a panned card
    // starts at zero delay and glides out.
    card.itd.value = 0.0f;
    card.enable.value = card.enableTarget;
    card.level.value = card.levelTarget;
    card.width.value = card.widthTarget;
    card.pan.value = card.panTarget;
    // The glide holds the logarithm of the cut-off. airCutoff returns 250 Hz or more at the rates
    // prepareEngine accepts, so the logarithm is finite.
    card.logCutoff.value = std::log(card.cutoffTarget);
    card.itdL.clear();
    card.itdR.clear();
    card.lowPassL = card.lowPassR = card.highPassL = card.highPassR = SvfState();
    card.shadowL = card.shadowR = 0.0f;
    card.silentFrames = 0;
    card.asleep = false;
}

void resetEffects(SpatialEngine& engine)
{
    engine.closeShelfL = engine.closeBellL = engine.closeShelfR = engine.closeBellR = SvfState();
    engine.echoL.clear();
    engine.echoR.clear();
    engine.roomL.clear();
    engine.roomR.clear();
    engine.echoDiffuserL.clear();
    engine.echoDiffuserR.clear();
    engine.echoToneL = engine.echoToneR = engine.roomToneL = engine.roomToneR = 0.0f;
    for (DelayLine& line : engine.reverbLines)
        line.clear();
    engine.preDelayL.clear();
    engine.preDelayR.clear();
    for (AllpassLine& diffuser : engine.reverbDiffusers)
        diffuser.clear();
    std::fill(std::begin(engine.reverbDamp), std::end(engine.reverbDamp), 0.0f);
    engine.lfoPhase = 0.0f;
}

// Like resetCard, relies on targets that are already computed. The output gain and the mix have no
// target in the engine, so they are derived from their parameters here.
void snapGlobalGlides(SpatialEngine& engine)
{
    engine.echoDelay.value = engine.echoDelayTarget;
    engine.sizeScale.value = engine.sizeScaleTarget;
    // 2.3025851 is ln 10, so this is 10^(dB / 20): -6 dB gives about 0.501.
    engine.outputGain.value = std::exp(0.05f * param(engine, kParamOutput) * 2.3025851f);
    engine.punchFast = engine.punchSlow = 0.0f;
    engine.mix.value = 0.01f * param(engine, kParamMix);
    engine.thru.value = engine.thruTarget;
    engine.proximityDb.value = engine.proximityDbTarget;
    engine.preDelay.value = engine.preDelayTarget;
    engine.reverbLevel.value = engine.reverbLevelTarget;
    // The meters live in the parameter array, from kParamInMeterL up to but not including
    // kParamEchoTime. updateMeters keeps the larger of the decayed old value and the new peak, so
    // old readings would linger without this.
    for (uint32_t i = kParamInMeterL; i < kParamEchoTime; ++i)
        engine.params[i] = 0.0f;
}

// -------------------------------------------------------------------------------------------------------
// Targets

void updateAudibility(SpatialEngine& engine)
{
    // The frame loop glides towards these values and multiplies the input by them, so switching a
    // card or the thru path fades instead of clicking.
    for (int32_t k = 0; k < kCardCount; ++k)
        engine.cards[k].enableTarget = isCardAudible(engine.params, k) ? 1.0f : 0.0f;
    engine.thruTarget = isDryThru(engine.params) ? 1.0f : 0.0f;
}

// Gain of the distance law in dB: -3 dB per doubling of distance, 0 dB at 1 m, at most +3 dB.
float distanceAttenuationDb(float metres)
{
    // 4 m is 2 octaves and gives -6 dB; 0.5 m gives +3 dB. At 0 m the logarithm is minus infinity,
    // which the comparison catches as well.
    const float octaves = std::log2(metres);
    return octaves <= -1.0f ? 3.0f : -3.0f * octaves;
}

// Air absorption: a cut-off that falls with distance (for Far Away, as far as Air Loss lets it).
float airCutoff(float metres, float slope, float rate)
{
    // 8 m gives 1 and 24 m gives 2. With a slope of 0.9, 8 m leads to 20000 x 2^-0.9, about 10.7
    // kHz.
    const float ell = std::log2(1.0f + metres * 0.125f);
    const float f = std::exp2(-slope * ell);
    const float highest = 0.45f * rate;
    // 0.0125 x 20000 is 250, so the curve meets its floor without a jump.
    return f > 0.0125f ? std::min(20000.0f * f, highest) : std::min(250.0f, highest);
}

void updateCardTargets(SpatialEngine& engine, int32_t k)
{
    CardState& card = engine.cards[k];
    const float rate = static_cast<float>(engine.sampleRate);
    const float metres
        = distanceToMetres(k, cardParamValue(engine, k, kCardDistance), param(engine, kParamPlonvar));
    // Kept because updateProximityTarget and updateReverbTargets read it afterwards.
    card.distance = metres;

    const float att = distanceAttenuationDb(metres);
    card.levelTarget = std::exp((att + cardParamValue(engine, k, kCardLevel)) * 0.05f * 2.3025851f);
    card.widthTarget = 0.01f * cardParamValue(engine, k, kCardWidth);
    card.panTarget = clampf(0.01f * cardParamValue(engine, k, kCardPan), -1.0f, 1.0f);

    const bool farAway = k == static_cast<int32_t>(Card::FarAway);
    // An Air Loss of 50 gives 0.9, the slope of the other cards; 0 gives no fall with distance.
    const float slope = farAway ? 0.018f * param(engine, kParamFarAwayAirLoss) : 0.9f;
    card.cutoffTarget = airCutoff(metres, slope, rate);

    if (farAway)
    {
        const double thin = static_cast<double>(param(engine, kParamFarAwayThin));
        // 2.9957 is ln 20, so the cut-off rises exponentially: 20 Hz at 0, about 89 Hz at 50 and
        // 400 Hz at 100.
        const double fc = 20.0 * std::exp(0.01 * thin * 2.995732273553991);
        // These are coefficients, not a target: they take effect without a glide when the
        // sub-block fetches its high-pass gains, which it does after the targets.
        card.highPass = svfHighPass(fc, engine.sampleRate);
    }
}

void updateProximityTarget(SpatialEngine& engine)
{
    const float closeMetres = engine.cards[static_cast<int32_t>(Card::Close)].distance;
    // 0 from 3 m outwards, about 0.48 at 1 m, and 1 at 0.3 m or nearer. The floor of 0.01 m
    // prevents a division by zero.
    const float nearness = clampf(std::log10(3.0f / std::max(closeMetres, 0.01f)), 0.0f, 1.0f);
    engine.proximityDbTarget = nearness * (0.06f * param(engine, kParamCloseProximity));
}

// The echo time in ms: Far Time, or the chosen division at the host tempo (20 BPM at least), at most 4 s.
float echoTimeMs(const SpatialEngine& engine)
{
    const int32_t sync = roundHalfAway(param(engine, kParamFarSync));
    if (sync <= 0)
        return param(engine, kParamFarTime);

    // A value past the end of the table takes the last division.
    const double beats = static_cast<double>(kSyncDivisions.beats[std::min(sync, kSyncDivisionCount - 1)]);
    // One beat at 120 BPM is 500 ms. The floor on the tempo also covers a tempo of zero.
    const float ms = static_cast<float>(beats * 60000.0 / std::max(engine.tempo, 20.0));
    return std::min(4000.0f, ms);
}

void updateEchoTarget(SpatialEngine& engine)
{
    const float rate = static_cast<float>(engine.sampleRate);
    const float ms = echoTimeMs(engine);
    // Written before updateTargets copies the parameters into its memo, so this write does not
    // itself count as a change at the next sub-block.
    engine.params[kParamEchoTime] = ms;
    // The target is in frames and at least 1: 350 ms at 48 kHz gives 16800.
    engine.echoDelayTarget = ms * rate > 999.99994f ? ms * rate * 0.001f : 1.0f;
}

// Pre-delay in ms: 60 ms up to 20 m, then 1200 / distance, at least 2 ms.
float preDelayMs(float metres)
{
    // Also keeps a distance of zero out of the division below.
    if (metres <= 1.0f)
        return 60.0f;
    return std::max(std::min(1200.0f / metres, 60.0f), 2.0f);
}

void updateReverbTargets(SpatialEngine& engine)
{
    const float rate = static_cast<float>(engine.sampleRate);
    const float metres = engine.cards[static_cast<int32_t>(Card::FarAway)].distance;
    engine.preDelayTarget = rate * 0.001f * preDelayMs(metres);
    // Leaves out the distance attenuation that levelTarget includes, so this gain stays put as the
    // card moves away.
    engine.reverbLevelTarget = std::exp(0.05f * param(engine, kParamFarAwayLevel) * 2.3025851f);
    // 1.4816 is ln 4.4, so the scale runs from 0.45 at size 0 to 1.98 at size 100.
    engine.sizeScaleTarget = 0.45f * std::exp(1.4816046f * 0.01f * param(engine, kParamFarAwaySize));
}

} // namespace

// Replaces the context and the line storage that processing works on, so it must not overlap with
// a processEngine call. The order matters: the targets need the sample rate, and the resets copy
// the targets.
void prepareEngine(SpatialEngine& engine, double sampleRate)
{
    // A new context drops the memo of the old one, whose filter values belong to the former rate.
    engine.context = std::make_shared<CallContext>();
    // Zero, negative and not-a-number rates fail the comparison too and become 48000.
    const double rate = sampleRate > 1000.0 ? sampleRate : 48000.0;
    engine.sampleRate = rate;

    for (CardState& card : engine.cards)
        prepareCardLines(card, rate);
    prepareFarLines(engine, rate);
    prepareReverbLines(engine, rate);
    prepareGlobalCoefficients(engine, rate);

    updateEngineTargets(engine);

    for (CardState& card : engine.cards)
        resetCard(card);
    resetEffects(engine);
    snapGlobalGlides(engine);
}

// Runs from prepareEngine and at the start of sub-blocks; the fast form skips it while parameters
// and tempo are unchanged. The cards come before proximity and reverb, which read the distances
// the cards store.
void updateEngineTargets(SpatialEngine& engine)
{
    updateAudibility(engine);
    for (int32_t k = 0; k < kCardCount; ++k)
        updateCardTargets(engine, k);
    updateProximityTarget(engine);
    updateEchoTarget(engine);
    updateReverbTargets(engine);
}

} // namespace plonvar
