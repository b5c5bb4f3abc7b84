// The fast form of the card chain. A card runs a whole sub-block of 16 frames at a time: a run of frames to
// a register (four in the baseline, eight in the wide build) wherever every frame is worked alike, and
// frame after frame, left and right together in one register, through its one-pole recursions; its
// state-variable filters take four frames at a time (QuadSvf.hpp). Per frame this is the arithmetic of the
// reference chain, except for the rounding of those filters and of the head shadow, the punch gain, the pan
// law while the pan glides and the decay gains of the modulated reverb lines, which come from series of their
// own (the modulated lengths are the reference's to the last bit, FarAwayBlock.hpp). A sub-block in which the
// card could wake or fall asleep, one shorter than 16 frames, one in which the pan crosses the centre and one
// whose delay reads do not fit (BlockLines.hpp) runs frame by frame in the reference chain instead.
#pragma once

#include "CloseBlock.hpp"
#include "FarAwayBlock.hpp"
#include "FarBlock.hpp"
#include "QuadSvf.hpp"

#include <utility>

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

template<int32_t kCard> struct CardEffectBlock;

template<> struct CardEffectBlock<kClose>
{
    using Type = CloseStageBlock;
};

template<> struct CardEffectBlock<kFar>
{
    using Type = FarRoomAndEchoBlock;
};

template<> struct CardEffectBlock<kFarAway>
{
    using Type = FarAwayReverbBlock;
};

// The card's glides at every frame of the sub-block, stepped in copies that are saved only when the
// sub-block runs here.
struct CardGlides
{
    Smoother enable, width, level, pan, itd;
    FrameSeries e, w, l, p;
    FrameSeries a; // |p|
    FrameSeries itdSamples;
    bool panAtRest = false;
    bool stepped = false; // with the other cards' glides, by stepCardGlides

    // Steps copies of the enable, width and level glides over the sub-block and copies the pan and the
    // inter-ear delay. True when those two rest, their series then filled: the inter-ear delay follows the
    // pan's magnitude.
    bool stepLevels(const CardState& card, float rate)
    {
        enable = card.enable;
        width = card.width;
        level = card.level;
        pan = card.pan;
        itd = card.itd;
        glideSeries(enable, card.enableTarget, e);
        glideSeries(width, card.widthTarget, w);
        glideSeries(level, card.levelTarget, l);
        panAtRest = atRest(pan, card.panTarget);
        const float magnitude = std::fabs(pan.value);
        if (!panAtRest || !atRest(itd, rate * 0.0006f * magnitude))
            return false;
        fill(p, pan.value);
        fill(a, magnitude);
        fill(itdSamples, itd.value);
        return true;
    }

    void advance(const CardState& card, float rate);

    void save(CardState& card) const
    {
        card.enable = enable;
        card.width = width;
        card.level = level;
        card.pan = pan;
        card.itd = itd;
    }
};

// The pans and inter-ear delays of up to three cards' glides, stepped frame by frame side by side, one card
// to a lane, so that their recursions run as one: each lane steps exactly as Smoother::step does, and a
// card whose glides rest keeps its values.
inline void stepPansAndDelays(CardGlides* const* glides, const CardState* const* cards, uint32_t count,
                              float rate)
{
    alignas(16) float values[2][kQuadFrames] = {};
    alignas(16) float targets[kQuadFrames] = {};
    alignas(16) float coefs[2][kQuadFrames] = {};
    for (uint32_t k = 0; k < count; ++k)
    {
        values[0][k] = glides[k]->pan.value;
        values[1][k] = glides[k]->itd.value;
        targets[k] = cards[k]->panTarget;
        coefs[0][k] = glides[k]->pan.coef;
        coefs[1][k] = glides[k]->itd.coef;
    }
    __m128 pan = _mm_load_ps(values[0]);
    __m128 itd = _mm_load_ps(values[1]);
    const __m128 panTarget = _mm_load_ps(targets);
    const __m128 panCoef = _mm_load_ps(coefs[0]);
    const __m128 itdCoef = _mm_load_ps(coefs[1]);
    const __m128 samplesPerUnit = splat(rate * 0.0006f);
    for (uint32_t q = 0; q < kControlRateFrames; q += kQuadFrames)
    {
        __m128 p[kQuadFrames];
        __m128 a[kQuadFrames];
        __m128 d[kQuadFrames];
        for (uint32_t f = 0; f < kQuadFrames; ++f)
        {
            // Rounded as Smoother::step rounds, also in the wide build: the inter-ear delay is a reach.
            pan = _mm_add_ps(roundedProduct4(_mm_sub_ps(pan, panTarget), panCoef), panTarget);
            a[f] = absolute(pan);
            const __m128 itdTarget = roundedProduct4(samplesPerUnit, a[f]);
            itd = _mm_add_ps(roundedProduct4(_mm_sub_ps(itd, itdTarget), itdCoef), itdTarget);
            p[f] = pan;
            d[f] = itd;
        }
        _MM_TRANSPOSE4_PS(p[0], p[1], p[2], p[3]); // now four frames of each card
        _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
        _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
        for (uint32_t k = 0; k < count; ++k)
        {
            setQuad(glides[k]->p, q, p[k]);
            setQuad(glides[k]->a, q, a[k]);
            setQuad(glides[k]->itdSamples, q, d[k]);
        }
    }
    _mm_store_ps(values[0], pan);
    _mm_store_ps(values[1], itd);
    for (uint32_t k = 0; k < count; ++k)
    {
        glides[k]->pan.value = values[0][k];
        glides[k]->itd.value = values[1][k];
    }
}

// Kept out of line, as stepWakingCardGlides is: the card chains, into which they would be inlined, stay
// small.
PLONVAR_NOINLINE inline void stepGlidesAlone(CardGlides& glides, const CardState& card, float rate)
{
    if (glides.stepLevels(card, rate))
        return;
    CardGlides* const all[] = {&glides};
    const CardState* const cards[] = {&card};
    stepPansAndDelays(all, cards, 1, rate);
}

inline void CardGlides::advance(const CardState& card, float rate)
{
    if (!stepped)
        stepGlidesAlone(*this, card, rate);
}

// The three cards' glides at once, before the cards start, with their pans and inter-ear delays side by
// side whenever one of them moves; a sleeping card, which does not start, is left out.
PLONVAR_NOINLINE inline void stepWakingCardGlides(CardGlides& close, CardGlides& far, CardGlides& farAway,
                                                  const CardState cards[kCardCount], float rate)
{
    CardGlides* const glides[kCardCount] = {&close, &far, &farAway};
    bool resting = true;
    for (int32_t k = 0; k < kCardCount; ++k)
    {
        if (cards[k].asleep)
            continue;
        resting = glides[k]->stepLevels(cards[k], rate) && resting;
        glides[k]->stepped = true;
    }
    if (resting)
        return;
    const CardState* const states[kCardCount] = {&cards[0], &cards[1], &cards[2]};
    stepPansAndDelays(glides, states, kCardCount, rate);
}

inline void stepCardGlides(CardGlides& close, CardGlides& far, CardGlides& farAway,
                           const CardState cards[kCardCount], float rate)
{
    if (!(cards[kClose].asleep && cards[kFar].asleep && cards[kFarAway].asleep))
        stepWakingCardGlides(close, far, farAway, cards, rate);
}

// Which side the pan puts far throughout the sub-block: the left one for a pan above 0, the right one
// below; None at the centre, Changing when the pan reaches or crosses the centre within the sub-block.
enum class FarSide
{
    None,
    Left,
    Right,
    Changing,
};

inline FarSide farSide(float p)
{
    if (p > 0.0f)
        return FarSide::Left;
    if (p < 0.0f)
        return FarSide::Right;
    return p == 0.0f ? FarSide::None : FarSide::Changing;
}

// A glide moves one way only: Smoother::step, each of whose float operations keeps the order of the values
// it takes, gives the next value on the same side of the current one as the current one lies of the
// previous one. So the pan lies on one side throughout the sub-block where its first and its last value do.
inline FarSide farSide(const CardGlides& g)
{
    const FarSide first = farSide(g.p[0]);
    if (g.panAtRest)
        return first;
    return first == farSide(g.p[kControlRateFrames - 1]) ? first : FarSide::Changing;
}

// Width: mid = (L e + R e) / 2, side = (L e - R e) / 2 x w.
inline void applyWidth(const StereoBlock& in, const CardGlides& g, StereoBlock& x)
{
    const Run half = splatRun(0.5f);
    forEachRun(
        [&](uint32_t j)
        {
            const Run l = runOf(in.l, j) * runOf(g.e, j);
            const Run r = runOf(in.r, j) * runOf(g.e, j);
            const Run mid = (l + r) * half;
            const Run side = (l - r) * half * runOf(g.w, j);
            setRun(x.l, j, mid + side);
            setRun(x.r, j, mid - side);
        });
}

// A card's air low-pass over the sub-block: its filter, its state and its signal.
struct AirLowPass
{
    const QuadSvfGains* gains = nullptr;
    __m128 state;
    StereoBlock* x = nullptr;

    void load(const CardState& card, QuadSvfGains& cached, const SvfGains& setGains, StereoBlock& signal)
    {
        refreshQuadSvf(cached, card.lowPass, setGains);
        gains = &cached;
        state = quadSvfState(card.lowPassL, card.lowPassR);
        x = &signal;
    }

    void save(CardState& card) const { saveQuadSvfState(state, card.lowPassL, card.lowPassR); }
};

// The level and the pan law of every frame in one pass: the far side keeps c n of itself, the near side
// takes its own signal plus s times the far side's, times n, each side first times the level. At rest the
// law is the reference's. While the pan glides the sine and cosine of its angle come from their series on
// the quarter turn at the first frame and, where the angle moves by 0.02 at most within the sub-block (a
// glide of the pan from the centre to a side moves it by 0.0174 at most at 48 kHz), from their Taylor series
// of degree 3 about it at every other frame, within 7e-9 of the series; elsewhere from those series at every
// frame. A pan of 0 takes the reference's branch for a pan of 0 or more: the left side as the far one.
inline void levelAndPan(FarSide side, const CardGlides& g, StereoBlock& x)
{
    FrameSeries& far = side == FarSide::Right ? x.r : x.l;
    FrameSeries& near = side == FarSide::Right ? x.l : x.r;
    // The law's gains for a run of frames, or for a quad of them.
    const auto applyRun = [&](uint32_t j, Run farGain, Run crossGain, Run nearGain)
    {
        const Run f = runOf(far, j) * runOf(g.l, j);
        const Run n = runOf(near, j) * runOf(g.l, j);
        setRun(far, j, farGain * f);
        setRun(near, j, (n + crossGain * f) * nearGain);
    };
    const auto apply = [&](uint32_t q, __m128 farGain, __m128 crossGain, __m128 nearGain)
    {
        const __m128 f = _mm_mul_ps(quad(far, q), quad(g.l, q));
        const __m128 n = _mm_mul_ps(quad(near, q), quad(g.l, q));
        setQuad(far, q, _mm_mul_ps(farGain, f));
        setQuad(near, q, _mm_mul_ps(_mm_add_ps(n, _mm_mul_ps(crossGain, f)), nearGain));
    };
    if (g.panAtRest)
    {
        const PanLaw law = panLaw(g.a[0]);
        const Run farGain = splatRun(law.c * law.n);
        const Run crossGain = splatRun(law.s);
        const Run nearGain = splatRun(law.n);
        forEachRun([&](uint32_t j) { applyRun(j, farGain, crossGain, nearGain); });
        return;
    }
    // A glide between pans of -1 to 1 keeps |p| within 0 to 1, where the series need no reduction.
    const bool quarter = largestOf(g.a) <= 1.0f;
    // The glide runs one way within the sub-block, so the angle moves furthest at the last frame.
    const float firstAngle = g.a[0] * 1.5707963f;
    const float lastAngle = g.a[kControlRateFrames - 1] * 1.5707963f;
    if (quarter && std::fabs(lastAngle - firstAngle) <= 0.02f)
    {
        const Run one = splatRun(1.0f);
        const Run first = splatRun(firstAngle);
        const Run s0 = splatRun(_mm_cvtss_f32(sinQuarter4(splat(firstAngle))));
        const Run c0 = splatRun(_mm_cvtss_f32(cosQuarter4(splat(firstAngle))));
        const Run halfS0 = s0 * splatRun(0.5f);
        const Run halfC0 = c0 * splatRun(0.5f);
        const Run sixthS0 = s0 * splatRun(1.0f / 6.0f);
        const Run sixthC0 = c0 * splatRun(1.0f / 6.0f);
        forEachRun(
            [&](uint32_t j)
            {
                const Run d = runOf(g.a, j) * splatRun(1.5707963f) - first;
                // sin(first + d) = s0 + d (c0 - d (s0 / 2 + d c0 / 6)), cos(first + d) = c0 - d (s0 + d (c0 /
                // 2 - d s0 / 6))
                const Run sine = s0 + d * (c0 - d * (halfS0 + d * sixthC0));
                const Run cosine = c0 - d * (s0 + d * (halfC0 - d * sixthS0));
                const Run n = one / squareRoot(one + sine);
                applyRun(j, cosine * n, sine, n);
            });
        return;
    }
    const __m128 one = splat(1.0f);
    const __m128 quarterTurn = splat(1.5707963f);
    const auto applyLaw = [&](uint32_t q, __m128 s, __m128 c)
    {
        const __m128 n = _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(one, s)));
        apply(q, _mm_mul_ps(c, n), s, n);
    };
    forEachQuad(
        [&](uint32_t q)
        {
            const __m128 angle = _mm_mul_ps(quad(g.a, q), quarterTurn);
            if (quarter)
                applyLaw(q, sinQuarter4(angle), cosQuarter4(angle));
            else
                applyLaw(q, sin4(angle), sin4(_mm_add_ps(angle, splat(1.5707964f))));
        });
}

// The head shadow's one-pole low-pass s += (x - s) coef, which is s = (1 - coef) s + coef x, over the
// sub-block four frames at a time: within a quad, frame k's state is the sum of coef x_i (1 - coef)^(k - i)
// over its frames i up to k, plus (1 - coef)^(k + 1) times the state before the quad, formed in two steps
// of shifted sums, so that from quad to quad the recursion takes one product and one sum. The far side
// then moves toward its state by a / 2. Returns the last state.
inline float headShadow(FrameSeries& far, const FrameSeries& a, float coef, float state)
{
    const float keep = 1.0f - coef;
    const __m128 gain = splat(coef);
    const __m128 keep1 = splat(keep);
    const __m128 keep2 = splat(keep * keep);
    const __m128 powers = _mm_setr_ps(keep, keep * keep, keep * keep * keep, keep * keep * keep * keep);
    const __m128 half = splat(0.5f);
    __m128 s = splat(state);
    forEachQuad(
        [&](uint32_t q)
        {
            const __m128 x = quad(far, q);
            __m128 y = _mm_mul_ps(gain, x);
            y = _mm_add_ps(y, _mm_mul_ps(keep1, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y), 4))));
            y = _mm_add_ps(y, _mm_mul_ps(keep2, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(y), 8))));
            s = _mm_add_ps(y, _mm_mul_ps(powers, s));
            setQuad(far, q, _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(s, x), quad(a, q)), half)));
            s = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 3, 3));
        });
    return _mm_cvtss_f32(s);
}

// The far side delayed by up to 0.6 ms and shadowed; the near side's shadow state follows its signal.
inline void interEarAndShadow(CardState& card, FarSide side, const CardGlides& g, float coef, StereoBlock& x)
{
    pushBlock(card.itdL, x.l);
    pushBlock(card.itdR, x.r);
    constexpr uint32_t kLast = kControlRateFrames - 1;
    if (side == FarSide::None)
    {
        card.shadowL = x.l[kLast];
        card.shadowR = x.r[kLast];
        return;
    }

    const bool leftFar = side == FarSide::Left;
    const DelayLine& line = leftFar ? card.itdL : card.itdR;
    FrameSeries& far = leftFar ? x.l : x.r;
    FrameSeries reach;
    forEachRun([&](uint32_t j) { setRun(reach, j, runOf(g.itdSamples, j) + splatRun(1.0f)); });
    readAfterPush(line, planRead(line.mask, firstReadAfterPush(line), reach), reach, far);

    const float shadow = headShadow(far, g.a, coef, leftFar ? card.shadowL : card.shadowR);
    card.shadowL = leftFar ? shadow : x.l[kLast];
    card.shadowR = leftFar ? x.r[kLast] : shadow;
}

// The card's output into the wet sums.
inline void addToWetSums(const StereoBlock& x, SubBlock& sb)
{
    forEachRun(
        [&](uint32_t j)
        {
            setRun(sb.acc.l, j, runOf(sb.acc.l, j) + runOf(x.l, j));
            setRun(sb.acc.r, j, runOf(sb.acc.r, j) + runOf(x.r, j));
        });
}

// The card's peak, and the count of silent frames for the sleep rule.
inline void countPeakAndSilence(const StereoBlock& x, const CardGlides& g, const SubBlock& sb,
                                CardState& card, float& peak)
{
    Run peaks = splatRun(peak);
    int quiet = 0;
    const Run silence = splatRun(kSilence);
    forEachRun(
        [&](uint32_t j)
        {
            const Run out = maxOf(absolute(runOf(x.l, j)), absolute(runOf(x.r, j)));
            peaks = maxOf(peaks, out);
            quiet |= (lessThan(runOf(sb.inPeak, j) * runOf(g.e, j), silence) & lessThan(out, silence)) << j;
        });
    peak = largestLane(peaks);

    constexpr int kEvery = (1 << kControlRateFrames) - 1;
    if (quiet == kEvery)
    {
        card.silentFrames += kControlRateFrames;
        return;
    }
    uint32_t run = 0;
    while (quiet & (1 << (kControlRateFrames - 1 - run)))
        ++run;
    card.silentFrames = run;
}

// The level and a pan resting at the centre, whose law is c n = 1, s = 0 and n = 1: the left side keeps
// itself, the right side takes itself plus 0 times the left (which keeps a left side that is not a number
// from passing unnoticed), each times 1, which changes nothing.
inline void levelAtCentre(const FrameSeries& level, StereoBlock& x)
{
    const Run zero = splatRun(0.0f);
    forEachRun(
        [&](uint32_t j)
        {
            const Run l = runOf(x.l, j) * runOf(level, j);
            const Run r = runOf(x.r, j) * runOf(level, j);
            setRun(x.l, j, l);
            setRun(x.r, j, r + zero * l);
        });
}

// One card over the whole sub-block, in three steps: up to its air low-pass, the air low-pass (which the
// Far cards run together, and the Close card with its shelf and bell where closeFiltersAndAirLowPass can
// take them), and the rest.
template<int32_t kCard> class CardBlock
{
public:
    CardBlock(SpatialEngine& engine, CallContext& ctx)
        : fEngine(engine)
        , fCtx(ctx)
        , fCard(engine.cards[kCard])
        , fEffect(engine, ctx)
    {
    }

    // Runs the card up to its air low-pass when it can run over the whole sub-block: the sub-block is
    // whole, the card can neither wake nor fall asleep in it, its pan stays on one side and its delay reads
    // fit. False, with nothing changed, otherwise. With `later`, the steps from the effect's own ones on
    // wait for completeStart, once the other cards have started.
    bool start(const SubBlock& sb, bool later = false)
    {
        if (sb.frames != kControlRateFrames || fCard.asleep
            || fCard.silentFrames + kControlRateFrames > fCtx.sleepLimit[kCard])
            return false;
        fGlides.advance(fCard, fCtx.rate);
        fSide = farSide(fGlides);
        if (fSide == FarSide::Changing)
            return false;
        if (fSide != FarSide::None
            && !fitsReadAfterPush(largestOf(fGlides.itdSamples) + 1.0f, fCard.itdL.mask))
            return false;
        fEffect.prepare();
        if (!fEffect.fits())
            return false;

        applyWidth(sb.in, fGlides, fX);
        fEffect.early(fX);
        if (!later)
            completeStart();
        return true;
    }

    void completeStart()
    {
        fEffect.beforeAir(fX);
        fLowPass.load(fCard, fCtx.quadLowPass[kCard], fCtx.lowPassGains[kCard], fX);
    }

    AirLowPass& airLowPass() { return fLowPass; }
    CardGlides& glides() { return fGlides; }
    typename CardEffectBlock<kCard>::Type& effect() { return fEffect; }

    // The rest of the card's chain; its output waits in the card for addToSums.
    void finish(const SubBlock& sb)
    {
        if (fGlides.panAtRest && fGlides.a[0] == 0.0f)
        {
            levelAtCentre(fGlides.l, fX);
        }
        else
        {
            levelAndPan(fSide, fGlides, fX);
        }
        interEarAndShadow(fCard, fSide, fGlides, fEngine.headShadowCoef, fX);
        fEffect.afterShadow(fX, fGlides.p);
        countPeakAndSilence(fX, fGlides, sb, fCard, fCtx.peaks.card[kCard]);

        fLowPass.save(fCard);
        fGlides.save(fCard);
        fEffect.save(fEngine);
    }

    void addToSums(SubBlock& sb) const { addToWetSums(fX, sb); }

private:
    SpatialEngine& fEngine;
    CallContext& fCtx;
    CardState& fCard;
    CardGlides fGlides;
    FarSide fSide = FarSide::None;
    typename CardEffectBlock<kCard>::Type fEffect;
    StereoBlock fX;
    AirLowPass fLowPass;
};

// The air low-passes of up to two cards that run over the sub-block, four frames at a time and side by side.
inline void airLowPasses(AirLowPass* a, AirLowPass* b)
{
    if (a == nullptr)
        std::swap(a, b);
    if (a == nullptr)
        return;
    const QuadSvf first(*a->gains);
    const QuadSvf second(b != nullptr ? *b->gains : *a->gains);
    const auto step = [](const QuadSvf& filter, AirLowPass& stage, uint32_t q)
    {
        __m128 l = quad(stage.x->l, q);
        __m128 r = quad(stage.x->r, q);
        quadSvfStep(filter, stage.state, l, r);
        setQuad(stage.x->l, q, l);
        setQuad(stage.x->r, q, r);
    };
    forEachQuad(
        [&](uint32_t q)
        {
            step(first, *a, q);
            if (b != nullptr)
                step(second, *b, q);
        });
}

// The Close card's shelf, bell, drive (where it is on) and air low-pass in one loop: four frames at a time
// the Close signal runs through all of them.
inline void closeFiltersAndAirLowPass(SpatialEngine& engine, CallContext& ctx, AirLowPass& close)
{
    const CloseConstants& k = ctx.close;
    const bool drives = k.wet > 0.0f;
    refreshQuadSvf(ctx.quadShelf, ctx.closeFilters.shelf, ctx.closeFilters.shelfGains);
    refreshQuadSvf(ctx.quadBell, ctx.closeFilters.bell, ctx.closeFilters.bellGains);
    const QuadSvf shelf(ctx.quadShelf);
    const QuadSvf bell(ctx.quadBell);
    const QuadSvf closeLowPass(*close.gains);
    __m128 shelfState = quadSvfState(engine.closeShelfL, engine.closeShelfR);
    __m128 bellState = quadSvfState(engine.closeBellL, engine.closeBellR);
    for (uint32_t q = 0; q < kControlRateFrames; q += kQuadFrames)
    {
        __m128 l = quad(close.x->l, q);
        __m128 r = quad(close.x->r, q);
        quadSvfStep(shelf, shelfState, l, r);
        quadSvfStep(bell, bellState, l, r);
        if (drives)
        {
            alignas(16) float left[kQuadFrames];
            alignas(16) float right[kQuadFrames];
            _mm_store_ps(left, l);
            _mm_store_ps(right, r);
            for (uint32_t j = 0; j < kQuadFrames; ++j)
            {
                left[j] = drive(left[j], k);
                right[j] = drive(right[j], k);
            }
            l = _mm_load_ps(left);
            r = _mm_load_ps(right);
        }
        quadSvfStep(closeLowPass, close.state, l, r);
        setQuad(close.x->l, q, l);
        setQuad(close.x->r, q, r);
    }
    saveQuadSvfState(shelfState, engine.closeShelfL, engine.closeShelfR);
    saveQuadSvfState(bellState, engine.closeBellL, engine.closeBellR);
}

// -------------------------------------------------------------------------------------------------------
// The input and output stage over a sub-block

// The glides of output gain, mix and thru, the dry input into the wet sums at the thru gain, and the
// input peaks.
inline void takeInputBlock(SpatialEngine& engine, CallContext& ctx, SubBlock& sb, const float* inL,
                           const float* inR)
{
    glideSeries(engine.outputGain, ctx.outputGainTarget, sb.outputGain);
    glideSeries(engine.mix, ctx.mixTarget, sb.mix);
    FrameSeries thru;
    glideSeries(engine.thru, engine.thruTarget, thru);

    Run peakL = splatRun(ctx.peaks.inL);
    Run peakR = splatRun(ctx.peaks.inR);
    Run loudest = splatRun(0.0f);
    forEachRun(
        [&](uint32_t j)
        {
            const Run l = runAt(inL + j);
            const Run r = runAt(inR + j);
            setRun(sb.in.l, j, l);
            setRun(sb.in.r, j, r);
            setRun(sb.acc.l, j, l * runOf(thru, j));
            setRun(sb.acc.r, j, r * runOf(thru, j));
            peakL = maxOf(peakL, absolute(l));
            peakR = maxOf(peakR, absolute(r));
            const Run inPeak = maxOf(absolute(l), absolute(r));
            setRun(sb.inPeak, j, inPeak);
            loudest = maxOf(loudest, inPeak);
        });
    sb.loudestInput = largestLane(loudest);
    ctx.peaks.inL = largestLane(peakL);
    ctx.peaks.inR = largestLane(peakR);
}

// limitOutput for a run: +-8 at most, and silence for a value that is not a number.
PLONVAR_INLINE Run limitOutputRun(Run x)
{
    return whereNumber(x, minOf(maxOf(x, splatRun(-8.0f)), splatRun(8.0f)));
}

// The wet sums times the output gain, mixed with the dry input and limited.
inline void writeOutputBlock(CallContext& ctx, const SubBlock& sb, float* outL, float* outR)
{
    Run peakL = splatRun(ctx.peaks.outL);
    Run peakR = splatRun(ctx.peaks.outR);
    const auto mixed = [&](const FrameSeries& acc, const FrameSeries& in, uint32_t j)
    {
        const Run wet = runOf(acc, j) * runOf(sb.outputGain, j) - runOf(in, j);
        return limitOutputRun(wet * runOf(sb.mix, j) + runOf(in, j));
    };
    forEachRun(
        [&](uint32_t j)
        {
            const Run l = mixed(sb.acc.l, sb.in.l, j);
            const Run r = mixed(sb.acc.r, sb.in.r, j);
            storeRun(outL + j, l);
            storeRun(outR + j, r);
            peakL = maxOf(peakL, absolute(l));
            peakR = maxOf(peakR, absolute(r));
        });
    ctx.peaks.outL = largestLane(peakL);
    ctx.peaks.outR = largestLane(peakR);
}

} // namespace plonvar

#endif
