// The fast form of the card chain: each card's left and right channels travel together in the two low
// lanes of one SSE register, so that the filters, the lines of a pair and the mixing run once for both.
// Per lane every step is the same arithmetic as in the reference chain, with these differences: the pan
// law and the reverb's resting line gains are kept while they stay the same, glides at rest are read
// instead of stepped, the reverb network runs its eight lines four at a time with a sine and an
// exponential of its own, and the punch gain comes from series of its own. While a card can neither wake
// nor fall asleep within a sub-block, its chain runs one step at a time over all the sub-block's frames.
// Lines that come in pairs (inter-ear, room, echo, pre-delay, the diffusers) have one length and are
// pushed together, so each pair shares one mask and one write counter.
#pragma once

#include "FrameContext.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

// -------------------------------------------------------------------------------------------------------
// The card effects

template<int32_t kCard> struct StereoEffect;

// The Close stage: punch, proximity shelf, presence bell and drive.
template<> struct StereoEffect<static_cast<int32_t>(Card::Close)>
{
    PairSvfState shelf, bell;
    float punchFast, punchSlow;
    const float fastAttack, slowAttack, release;
    const CloseConstants& k;
    const PairSvf shelfFilter, bellFilter;

    StereoEffect(SpatialEngine& engine, const CallContext& ctx)
        : shelf(engine.closeShelfL, engine.closeShelfR)
        , bell(engine.closeBellL, engine.closeBellR)
        , punchFast(engine.punchFast)
        , punchSlow(engine.punchSlow)
        , fastAttack(engine.punchFastAttack)
        , slowAttack(engine.punchSlowAttack)
        , release(engine.punchRelease)
        , k(ctx.close)
        , shelfFilter(ctx.closeFilters.shelf, ctx.closeFilters.shelfGains)
        , bellFilter(ctx.closeFilters.bell, ctx.closeFilters.bellGains)
    {
    }

    void save(SpatialEngine& engine) const
    {
        shelf.save(engine.closeShelfL, engine.closeShelfR);
        bell.save(engine.closeBellL, engine.closeBellR);
        engine.punchFast = punchFast;
        engine.punchSlow = punchSlow;
    }

    bool atRest() const { return true; }

    PLONVAR_INLINE __m128 beforeAir(__m128 x)
    {
        const float level = pairPeak(x);
        followEnvelope(punchFast, level, fastAttack, release);
        followEnvelope(punchSlow, level, slowAttack, release);
        // While the fast envelope does not lead the slow one the gain is exactly 1.
        if (k.punch > 0.0f && punchFast > punchSlow)
            x = _mm_mul_ps(x, splat(punchGainFast(punchFast, punchSlow, k)));

        x = svfPairTick(shelfFilter, shelf, x);
        x = svfPairTick(bellFilter, bell, x);

        if (k.wet > 0.0f)
            x = pairOf(drive(leftOf(x), k), drive(rightOf(x), k));
        return x;
    }

    template<bool kResting> __m128 afterShadow(__m128 x, __m128, float, PairSvfState&) { return x; }

    // The same over a sub-block, one step at a time for all its frames.
    void beforeAirStages(const __m128* in, __m128* x, uint32_t n)
    {
        float gain[kControlRateFrames];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float level = pairPeak(in[j]);
            followEnvelope(punchFast, level, fastAttack, release);
            followEnvelope(punchSlow, level, slowAttack, release);
            gain[j]
                = (k.punch > 0.0f && punchFast > punchSlow) ? punchGainFast(punchFast, punchSlow, k) : 1.0f;
        }
        for (uint32_t j = 0; j < n; ++j)
            x[j] = svfPairTick(shelfFilter, shelf, _mm_mul_ps(in[j], splat(gain[j])));
        for (uint32_t j = 0; j < n; ++j)
            x[j] = svfPairTick(bellFilter, bell, x[j]);
        if (k.wet > 0.0f)
        {
            for (uint32_t j = 0; j < n; ++j)
                x[j] = pairOf(drive(leftOf(x[j]), k), drive(rightOf(x[j]), k));
        }
    }

    template<bool kResting>
    void afterShadowStages(__m128*, const __m128*, const float*, PairSvfState&, uint32_t)
    {
    }
};

// The Far card: room and echo.
template<> struct StereoEffect<static_cast<int32_t>(Card::Far)>
{
    RingPair room, echo;
    AllpassPair diffuser;
    __m128 roomTone, echoTone;
    Smoother echoDelay;
    const float echoDelayTarget;
    const FarConstants& k;
    const __m128 roomToneCoef, roomLevel, feedback, toneCoef, diffusionGain, midFactor, sideFactor,
        repeatGain;
    __m128 tapGain[kRoomTapCount];

    StereoEffect(SpatialEngine& engine, const CallContext& ctx)
        : room(engine.roomL, engine.roomR)
        , echo(engine.echoL, engine.echoR)
        , diffuser(engine.echoDiffuserL, engine.echoDiffuserR)
        , roomTone(pairOf(engine.roomToneL, engine.roomToneR))
        , echoTone(pairOf(engine.echoToneL, engine.echoToneR))
        , echoDelay(engine.echoDelay)
        , echoDelayTarget(engine.echoDelayTarget)
        , k(ctx.far)
        , roomToneCoef(splat(engine.roomToneCoef))
        , roomLevel(splat(k.roomLevel))
        , feedback(splat(k.feedback))
        , toneCoef(splat(k.toneCoef))
        , diffusionGain(splat(k.diffusionGain))
        , midFactor(splat(k.midFactor))
        , sideFactor(splat(k.sideFactor))
        , repeatGain(splat(k.repeatGain))
        , tapGain {}
    {
        for (int32_t j = 0; j < kRoomTapCount; ++j)
            tapGain[j] = pairOf(kRoomTapGainL[j], kRoomTapGainR[j]);
    }

    void save(SpatialEngine& engine) const
    {
        room.save(engine.roomL, engine.roomR);
        echo.save(engine.echoL, engine.echoR);
        diffuser.save(engine.echoDiffuserL, engine.echoDiffuserR);
        engine.roomToneL = leftOf(roomTone);
        engine.roomToneR = rightOf(roomTone);
        engine.echoToneL = leftOf(echoTone);
        engine.echoToneR = rightOf(echoTone);
        engine.echoDelay = echoDelay;
    }

    __m128 beforeAir(__m128 x) { return x; }

    // Eight taps per side; the cross-feed reads the other line at the side's own taps.
    __m128 roomReflections(__m128 x)
    {
        room.push(x);
        __m128 own = _mm_setzero_ps();
        __m128 cross = _mm_setzero_ps();
        for (int32_t j = 0; j < kRoomTapCount; ++j)
        {
            const uint32_t tl = k.tapL[j];
            const uint32_t tr = k.tapR[j];
            own = _mm_add_ps(own, _mm_mul_ps(tapGain[j], room.tap(tl, tr)));
            const __m128 other = pairOf(room.r[(room.writeIndex - tl) & room.mask],
                                        room.l[(room.writeIndex - tr) & room.mask]);
            cross = _mm_add_ps(cross, _mm_mul_ps(tapGain[j], other));
        }
        const __m128 sum = _mm_add_ps(own, _mm_mul_ps(splat(0.3f), cross));
        roomTone = _mm_add_ps(roomTone, _mm_mul_ps(_mm_sub_ps(sum, roomTone), roomToneCoef));
        return _mm_mul_ps(roomTone, roomLevel);
    }

    bool atRest() const { return plonvar::atRest(echoDelay, echoDelayTarget); }

    template<bool kResting> __m128 echoRepeat(__m128 in)
    {
        const __m128 out = echo.readFractional(glide<kResting>(echoDelay, echoDelayTarget));
        echoTone = _mm_add_ps(
            echoTone, _mm_mul_ps(_mm_sub_ps(_mm_add_ps(in, _mm_mul_ps(feedback, out)), echoTone), toneCoef));
        __m128 x = echoTone;
        if (k.diffuse)
            x = diffuser.process(x, diffusionGain);

        const __m128 other = swapped(x);
        const __m128 mid = _mm_mul_ps(_mm_add_ps(x, other), midFactor);
        const __m128 side = _mm_mul_ps(_mm_sub_ps(x, other), sideFactor); // the right lane holds -side
        echo.push(_mm_mul_ps(_mm_add_ps(mid, side), repeatGain));
        return out;
    }

    template<bool kResting> PLONVAR_INLINE __m128 afterShadow(__m128 x, __m128, float, PairSvfState&)
    {
        const __m128 roomOut = roomReflections(x);
        const __m128 echoOut = echoRepeat<kResting>(_mm_add_ps(x, roomOut));
        return _mm_add_ps(_mm_add_ps(x, roomOut), _mm_mul_ps(splat(0.8f), echoOut));
    }

    void beforeAirStages(const __m128* in, __m128* x, uint32_t n) { std::copy(in, in + n, x); }

    template<bool kResting>
    void afterShadowStages(__m128* x, const __m128*, const float*, PairSvfState&, uint32_t n)
    {
        __m128 roomOut[kControlRateFrames];
        for (uint32_t j = 0; j < n; ++j)
            roomOut[j] = roomReflections(x[j]);
        for (uint32_t j = 0; j < n; ++j)
        {
            const __m128 direct = _mm_add_ps(x[j], roomOut[j]);
            x[j] = _mm_add_ps(direct, _mm_mul_ps(splat(0.8f), echoRepeat<kResting>(direct)));
        }
    }
};

// The Far Away card: reverb and thin high-pass.
template<> struct StereoEffect<static_cast<int32_t>(Card::FarAway)>
{
    RingPair preDelayLines;
    AllpassPair firstDiffusers, secondDiffusers;
    ReverbNetwork network;
    float lfoPhase;
    Smoother sizeScale, preDelay, reverbLevel;
    const float sizeScaleTarget, preDelayTarget, reverbLevelTarget;
    const FarAwayConstants& k;
    ReverbLineCache& cache;
    const PairSvf highPass;
    float panAt = std::numeric_limits<float>::quiet_NaN();
    __m128 panFactors = _mm_setzero_ps();

    StereoEffect(SpatialEngine& engine, CallContext& ctx)
        : preDelayLines(engine.preDelayL, engine.preDelayR)
        , firstDiffusers(engine.reverbDiffusers[0], engine.reverbDiffusers[2])
        , secondDiffusers(engine.reverbDiffusers[1], engine.reverbDiffusers[3])
        , network(engine)
        , lfoPhase(engine.lfoPhase)
        , sizeScale(engine.sizeScale)
        , preDelay(engine.preDelay)
        , reverbLevel(engine.reverbLevel)
        , sizeScaleTarget(engine.sizeScaleTarget)
        , preDelayTarget(engine.preDelayTarget)
        , reverbLevelTarget(engine.reverbLevelTarget)
        , k(ctx.farAway)
        , cache(ctx.reverbCache)
        , highPass(engine.cards[static_cast<int32_t>(Card::FarAway)].highPass, ctx.highPassGains)
    {
    }

    void save(SpatialEngine& engine) const
    {
        preDelayLines.save(engine.preDelayL, engine.preDelayR);
        firstDiffusers.save(engine.reverbDiffusers[0], engine.reverbDiffusers[2]);
        secondDiffusers.save(engine.reverbDiffusers[1], engine.reverbDiffusers[3]);
        network.save(engine);
        engine.lfoPhase = lfoPhase;
        engine.sizeScale = sizeScale;
        engine.preDelay = preDelay;
        engine.reverbLevel = reverbLevel;
    }

    __m128 beforeAir(__m128 x) { return x; }

    const __m128& reverbPan(float p)
    {
        if (!(p == panAt))
        {
            panAt = p;
            float l = 0.0f;
            float r = 0.0f;
            reverbPanFactors(p, l, r);
            panFactors = pairOf(l, r);
        }
        return panFactors;
    }

    bool atRest() const
    {
        return plonvar::atRest(reverbLevel, reverbLevelTarget) && plonvar::atRest(preDelay, preDelayTarget)
            && plonvar::atRest(sizeScale, sizeScaleTarget);
    }

    template<bool kResting>
    PLONVAR_INLINE __m128 afterShadow(__m128 x, __m128 width, float p, PairSvfState& highPassState)
    {
        const float rl = glide<kResting>(reverbLevel, reverbLevelTarget);
        const float pd = glide<kResting>(preDelay, preDelayTarget);
        preDelayLines.push(width);
        const __m128 diffusion = splat(kReverbDiffusion);
        const __m128 d = secondDiffusers.process(
            firstDiffusers.process(preDelayLines.readFractional(pd), diffusion), diffusion);
        const float dL = leftOf(d);
        const float dR = rightOf(d);

        const float sz = glide<kResting>(sizeScale, sizeScaleTarget);
        advanceModulation(lfoPhase, k);
        const ReverbLineSet lineSet = reverbLineSet(k, cache, lfoPhase, sz);
        const float level = 0.70710677f * rl;
        const __m128 wet = _mm_mul_ps(reverbNetworkFast(network, k, lineSet, dL, dR), splat(level));
        x = _mm_add_ps(x, _mm_mul_ps(wet, reverbPan(p)));
        return svfPairTick(highPass, highPassState, x);
    }

    void beforeAirStages(const __m128* in, __m128* x, uint32_t n) { std::copy(in, in + n, x); }

    template<bool kResting>
    void afterShadowStages(__m128* x, const __m128* width, const float* p, PairSvfState& highPassState,
                           uint32_t n)
    {
        __m128 d[kControlRateFrames];
        float level[kControlRateFrames];
        const __m128 diffusion = splat(kReverbDiffusion);
        for (uint32_t j = 0; j < n; ++j)
        {
            level[j] = 0.70710677f * glide<kResting>(reverbLevel, reverbLevelTarget);
            const float pd = glide<kResting>(preDelay, preDelayTarget);
            preDelayLines.push(width[j]);
            d[j] = secondDiffusers.process(
                firstDiffusers.process(preDelayLines.readFractional(pd), diffusion), diffusion);
        }
        ReverbLineSet lineSets[kControlRateFrames];
        for (uint32_t j = 0; j < n; ++j)
        {
            const float sz = glide<kResting>(sizeScale, sizeScaleTarget);
            advanceModulation(lfoPhase, k);
            lineSets[j] = reverbLineSet(k, cache, lfoPhase, sz);
        }
        __m128 wet[kControlRateFrames];
        for (uint32_t j = 0; j < n; ++j)
            wet[j] = _mm_mul_ps(reverbNetworkFast(network, k, lineSets[j], leftOf(d[j]), rightOf(d[j])),
                                splat(level[j]));
        for (uint32_t j = 0; j < n; ++j)
            x[j]
                = svfPairTick(highPass, highPassState, _mm_add_ps(x[j], _mm_mul_ps(wet[j], reverbPan(p[j]))));
    }
};

// -------------------------------------------------------------------------------------------------------
// The common chain

// A card's glides, filter states and inter-ear lines for the fast chain.
struct StereoCardVoice
{
    Smoother enable, width, level, pan, itd;
    PairSvfState lowPass, highPass;
    __m128 shadow;
    RingPair itdLines;
    uint32_t silentFrames;
    bool asleep;

    explicit StereoCardVoice(CardState& card)
        : enable(card.enable)
        , width(card.width)
        , level(card.level)
        , pan(card.pan)
        , itd(card.itd)
        , lowPass(card.lowPassL, card.lowPassR)
        , highPass(card.highPassL, card.highPassR)
        , shadow(pairOf(card.shadowL, card.shadowR))
        , itdLines(card.itdL, card.itdR)
        , silentFrames(card.silentFrames)
        , asleep(card.asleep)
    {
    }

    void save(CardState& card) const
    {
        card.enable = enable;
        card.width = width;
        card.level = level;
        card.pan = pan;
        card.itd = itd;
        lowPass.save(card.lowPassL, card.lowPassR);
        highPass.save(card.highPassL, card.highPassR);
        card.shadowL = leftOf(shadow);
        card.shadowR = rightOf(shadow);
        itdLines.save(card.itdL, card.itdR);
        card.silentFrames = silentFrames;
        card.asleep = asleep;
    }
};

// Width: mid = (L e + R e) / 2, side = (L e - R e) / 2 x w; the right lane's difference is -side.
inline __m128 stereoWidth(__m128 in, float e, float w)
{
    const __m128 v = _mm_mul_ps(in, splat(e));
    const __m128 other = swapped(v);
    const __m128 half = splat(0.5f);
    const __m128 mid = _mm_mul_ps(_mm_add_ps(v, other), half);
    const __m128 side = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(v, other), half), splat(w));
    return _mm_add_ps(mid, side);
}

// The far side delayed by itd frames and shadowed; the near side's shadow state follows its signal.
template<bool kResting>
inline __m128 stereoInterEarAndShadow(StereoCardVoice& v, float rate, float coef, float p, float a, __m128 x)
{
    const float itd = glide<kResting>(v.itd, rate * 0.0006f * a);
    v.itdLines.push(x);
    if (p > 0.0f)
    {
        x = joined(_mm_set_ss(v.itdLines.readLeft(itd + 1.0f)), x);
        const __m128 shadowed = _mm_add_ps(v.shadow, _mm_mul_ps(_mm_sub_ps(x, v.shadow), splat(coef)));
        v.shadow = joined(shadowed, x);
        const __m128 blended
            = _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(v.shadow, x), splat(a)), splat(0.5f)));
        return joined(blended, x);
    }
    if (p < 0.0f)
    {
        x = joined(x, pairOf(0.0f, v.itdLines.readRight(itd + 1.0f)));
        const __m128 shadowed = _mm_add_ps(v.shadow, _mm_mul_ps(_mm_sub_ps(x, v.shadow), splat(coef)));
        v.shadow = joined(x, shadowed);
        const __m128 blended
            = _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(v.shadow, x), splat(a)), splat(0.5f)));
        return joined(x, blended);
    }
    v.shadow = x;
    return x;
}

// What a card's frames read that stays the same through a sub-block.
struct StereoCardTargets
{
    float enable, width, level, pan;
    float shadowCoef;
    uint32_t sleepLimit;
};

template<int32_t kCard, bool kResting>
void runStereoFrames(StereoCardVoice& v, StereoEffect<kCard>& effect, const PairSvf& lowPass,
                     const StereoCardTargets& t, CallContext& ctx, SubBlock& sb)
{
    PairPanLaw& panLawCache = ctx.pairPan[kCard];
    float peak = ctx.peaks.card[kCard];

    for (uint32_t j = 0; j < sb.frames; ++j)
    {
        if (staysAsleep(v.asleep, v.silentFrames, sb.inPeak[j], t.enable))
            continue;

        const float e = glide<kResting>(v.enable, t.enable);
        const float w = glide<kResting>(v.width, t.width);
        const float level = glide<kResting>(v.level, t.level);

        const __m128 width = stereoWidth(_mm_load_ps(sb.in[j]), e, w);
        __m128 x = effect.beforeAir(width);
        x = _mm_mul_ps(svfPairLowPass(lowPass, v.lowPass, x), splat(level));

        const float p = glide<kResting>(v.pan, t.pan);
        const float a = std::fabs(p);
        panLawCache.update(a);
        x = panLawCache.apply(p, x);
        x = stereoInterEarAndShadow<kResting>(v, ctx.rate, t.shadowCoef, p, a, x);
        x = effect.template afterShadow<kResting>(x, width, p, v.highPass);

        _mm_store_ps(sb.acc[j], _mm_add_ps(_mm_load_ps(sb.acc[j]), x));
        const float out = pairPeak(x);
        peak = std::max(peak, out);
        if (sb.inPeak[j] * e < kSilence && out < kSilence)
        {
            if (++v.silentFrames > t.sleepLimit)
                v.asleep = true;
        }
        else
        {
            v.silentFrames = 0;
        }
    }

    ctx.peaks.card[kCard] = peak;
}

// The chain over a sub-block in which the card is awake throughout and cannot fall asleep: one step at a
// time for all the frames, so that the processor overlaps the frames of a step instead of waiting for the
// long chain of each frame. The order of the operations on every state is the frame loop's.
template<int32_t kCard, bool kResting>
void runStereoStages(StereoCardVoice& v, StereoEffect<kCard>& effect, const PairSvf& lowPass,
                     const StereoCardTargets& t, CallContext& ctx, SubBlock& sb)
{
    const uint32_t n = sb.frames;
    float e[kControlRateFrames];
    float level[kControlRateFrames];
    float p[kControlRateFrames] = {};
    __m128 width[kControlRateFrames] = {};
    __m128 x[kControlRateFrames];

    for (uint32_t j = 0; j < n; ++j)
    {
        e[j] = glide<kResting>(v.enable, t.enable);
        const float w = glide<kResting>(v.width, t.width);
        level[j] = glide<kResting>(v.level, t.level);
        p[j] = glide<kResting>(v.pan, t.pan);
        width[j] = stereoWidth(_mm_load_ps(sb.in[j]), e[j], w);
    }

    effect.beforeAirStages(width, x, n);

    for (uint32_t j = 0; j < n; ++j)
        x[j] = _mm_mul_ps(svfPairLowPass(lowPass, v.lowPass, x[j]), splat(level[j]));

    PairPanLaw& panLawCache = ctx.pairPan[kCard];
    for (uint32_t j = 0; j < n; ++j)
    {
        panLawCache.update(std::fabs(p[j]));
        x[j] = panLawCache.apply(p[j], x[j]);
    }
    for (uint32_t j = 0; j < n; ++j)
        x[j] = stereoInterEarAndShadow<kResting>(v, ctx.rate, t.shadowCoef, p[j], std::fabs(p[j]), x[j]);

    effect.template afterShadowStages<kResting>(x, width, p, v.highPass, n);

    float peak = ctx.peaks.card[kCard];
    for (uint32_t j = 0; j < n; ++j)
    {
        _mm_store_ps(sb.acc[j], _mm_add_ps(_mm_load_ps(sb.acc[j]), x[j]));
        const float out = pairPeak(x[j]);
        peak = std::max(peak, out);
        v.silentFrames = (sb.inPeak[j] * e[j] < kSilence && out < kSilence) ? v.silentFrames + 1 : 0;
    }
    ctx.peaks.card[kCard] = peak;
}

template<int32_t kCard> void runStereoCard(SpatialEngine& engine, CallContext& ctx, SubBlock& sb)
{
    CardState& card = engine.cards[kCard];
    if (sleepsThrough(card, sb))
        return;

    StereoCardVoice v(card);
    StereoEffect<kCard> effect(engine, ctx);
    const PairSvf lowPass(card.lowPass, ctx.lowPassGains[kCard]);
    const StereoCardTargets targets {card.enableTarget, card.widthTarget,      card.levelTarget,
                                     card.panTarget,    engine.headShadowCoef, ctx.sleepLimit[kCard]};

    // With every glide of the card at rest, the frames run on their values.
    const bool resting = atRest(v.enable, targets.enable) && atRest(v.width, targets.width)
        && atRest(v.level, targets.level) && atRest(v.pan, targets.pan)
        && atRest(v.itd, ctx.rate * 0.0006f * std::fabs(v.pan.value)) && effect.atRest();
    // Awake with more than a sub-block to go before it could fall asleep: the chain can run step by step.
    const bool staysAwake = !v.asleep && v.silentFrames + sb.frames <= targets.sleepLimit;
    if (staysAwake && resting)
        runStereoStages<kCard, true>(v, effect, lowPass, targets, ctx, sb);
    else if (staysAwake)
        runStereoStages<kCard, false>(v, effect, lowPass, targets, ctx, sb);
    else if (resting)
        runStereoFrames<kCard, true>(v, effect, lowPass, targets, ctx, sb);
    else
        runStereoFrames<kCard, false>(v, effect, lowPass, targets, ctx, sb);

    v.save(card);
    effect.save(engine);
}

} // namespace plonvar

#endif
