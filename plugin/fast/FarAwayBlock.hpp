// The Far Away card's reverb and thin high-pass over a whole sub-block. The network reads all sixteen
// frames of each line first; then, four frames at a time, it runs the damping of the eight lines frame by
// frame, two groups of four lines to a pair of registers, and forms the feedback and the output.
#pragma once

#include "BlockLines.hpp"
#include "QuadSvf.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

// modulatedLength4 where some lanes are not sure: those take std::sin.
PLONVAR_NOINLINE inline __m128 modulatedLengthsOf(__m128 base, __m128 low, __m128 argument, int sure,
                                                  float depth)
{
    alignas(16) float lengths[kQuadFrames];
    alignas(16) float bases[kQuadFrames];
    alignas(16) float arguments[kQuadFrames];
    _mm_store_ps(lengths, low);
    _mm_store_ps(bases, base);
    _mm_store_ps(arguments, argument);
    for (uint32_t k = 0; k < kQuadFrames; ++k)
    {
        if (!(sure & (1 << k)))
            lengths[k] = bases[k] + roundedProduct(std::sin(arguments[k]), depth);
    }
    return _mm_load_ps(lengths);
}

// The lengths of four modulated lines, base + sin(argument) x depth, rounded as the reference rounds them.
// The line reads are sensitive to the last bit of a length, so the length must be the reference's own.
// `sine` is the float nearest to a value within 1.3e-13 of the sine (see modulation and SineNear); wherever
// the sine is 1e-3 or more, far more than its half ulp, so the standard library's sinf, which lies within an
// ulp of the sine, is one of the floats from the one below `sine` to the one above. The rounded length grows
// with the sine, so where the lengths for those two round alike, that is the reference's length;
// elsewhere, and for a smaller sine, std::sin decides.
// The length for the float below `sine` and the lanes where it is sure to be the reference's (a bit each).
PLONVAR_INLINE __m128 surelyModulatedLength4(__m128 base, __m128 sine, __m128 d, int& sure)
{
    base = rounded(base);
    const __m128i bits = _mm_castps_si128(sine);
    const __m128i one = _mm_set1_epi32(1);
    const __m128 low = _mm_add_ps(base, roundedProduct4(_mm_castsi128_ps(_mm_sub_epi32(bits, one)), d));
    const __m128 high = _mm_add_ps(base, roundedProduct4(_mm_castsi128_ps(_mm_add_epi32(bits, one)), d));
    const __m128 large = _mm_cmpge_ps(absolute(sine), splat(1e-3f));
    sure = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(low, high), large));
    return low;
}

#ifdef __AVX2__
// surelyModulatedLength4 for eight frames, in the wide build; `sure` has a bit for each.
PLONVAR_INLINE __m256 surelyModulatedLength8(__m256 base, __m256 sine, __m256 d, int& sure)
{
    base = rounded(base);
    const __m256i bits = _mm256_castps_si256(sine);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 low
        = _mm256_add_ps(base, rounded(_mm256_mul_ps(_mm256_castsi256_ps(_mm256_sub_epi32(bits, one)), d)));
    const __m256 high
        = _mm256_add_ps(base, rounded(_mm256_mul_ps(_mm256_castsi256_ps(_mm256_add_epi32(bits, one)), d)));
    const __m256 large
        = _mm256_cmp_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), sine), _mm256_set1_ps(1e-3f), _CMP_GE_OQ);
    sure = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(low, high, _CMP_EQ_OQ), large));
    return low;
}

#endif

// The frames of the modulated lines whose lengths the sines leave unsure: bit 16 i + j for line i's frame j.
using UnsureFrames = uint64_t;
static_assert(kModulatedLineCount * kControlRateFrames <= 64, "a bit for every modulated frame");

// The unsure frames among `count` from line i's frame j on, from the sure bits of those frames.
inline UnsureFrames unsureFrames(int sure, uint32_t count, int32_t i, uint32_t j)
{
    const uint32_t every = (1u << count) - 1;
    return static_cast<UnsureFrames>(~static_cast<uint32_t>(sure) & every)
        << (static_cast<uint32_t>(i) * kControlRateFrames + j);
}

PLONVAR_INLINE __m128 modulatedLength4(__m128 base, __m128 sine, __m128 argument, float depth)
{
    int sure = 0;
    const __m128 low = surelyModulatedLength4(base, sine, splat(depth), sure);
    if (sure == 0xF)
        return low;
    return modulatedLengthsOf(rounded(base), low, argument, sure, depth);
}

struct FarAwayReverbBlock
{
    SpatialEngine& engine;
    CardState& card;
    CallContext& ctx;
    const FarAwayConstants& k;
    ReverbLineCache& cache;
    Smoother reverbLevel, preDelay, sizeScale;
    FrameSeries level, delay, size;
    bool delaySteady = false;
    float lfoPhase = 0.0f;
    FrameSeries phase;
    FrameSeries lengths[kReverbLineCount];
    bool lengthSteady[kReverbLineCount] = {};
    FrameSeries gains[kReverbLineCount];
    StereoBlock width;

    FarAwayReverbBlock(SpatialEngine& e, CallContext& c)
        : engine(e)
        , card(e.cards[static_cast<int32_t>(Card::FarAway)])
        , ctx(c)
        , k(c.farAway)
        , cache(c.reverbCache)
    {
    }

    // The glides, the modulation and the line lengths and gains over the sub-block, in copies.
    void prepare()
    {
        reverbLevel = engine.reverbLevel;
        preDelay = engine.preDelay;
        sizeScale = engine.sizeScale;
        lfoPhase = engine.lfoPhase;
        glideSeries(reverbLevel, engine.reverbLevelTarget, level);
        delaySteady = glideSeries(preDelay, engine.preDelayTarget, delay);
        const bool sizeAtRest = glideSeries(sizeScale, engine.sizeScaleTarget, size);
        // Four frames' phases go to memory in one store, so that the quads read from it straight away.
        forEachQuad(
            [&](uint32_t q)
            {
                float steps[kQuadFrames];
                for (float& step : steps)
                {
                    advanceModulation(lfoPhase, k);
                    step = lfoPhase;
                }
                setQuad(phase, q, _mm_setr_ps(steps[0], steps[1], steps[2], steps[3]));
            });
        if (sizeAtRest)
            restingLines();
        else
            glidingLines();
    }

    // The pre-delay is read after its push, the network lines before theirs; line 0 is the shortest.
    bool fits() const
    {
        bool diffusersFit = true;
        for (const AllpassLine& diffuser : engine.reverbDiffusers)
            diffusersFit = diffusersFit && fitsAllpassBlock(diffuser);
        return fitsReadAfterPush(largestOf(delay), engine.preDelayL.mask) && diffusersFit
            && fitsReadBeforePush(smallestOf(lengths[0]));
    }

    // The phases of the modulated lines at every frame, as modulationArgument gives them, and the floats
    // nearest to their sines. Within a sub-block a phase moves by at most 15 phase steps times 1.93, 0.02
    // radians at 3.4 kHz (the lowest rate at which the diffusers let the reverb run over whole sub-blocks),
    // so every frame's sine follows from the first frame's sine and cosine by the sine's Taylor series
    // about it, in double. True when those are the standard library's sines themselves: a sub-block in
    // which the phase wraps, and a phase that would move further, take std::sin at every frame.
    bool modulation(FrameSeries* arguments, FrameSeries* sines) const
    {
        for (int32_t i = 0; i < kModulatedLineCount; ++i)
        {
            const float fi = static_cast<float>(i);
            const __m128 rate = splat(1.0f + roundedProduct(0.31f, fi));
            forEachQuad(
                [&](uint32_t q)
                { setQuad(arguments[i], q, _mm_add_ps(roundedProduct4(rate, quad(phase, q)), splat(fi))); });
        }
        const bool wraps = phase[kControlRateFrames - 1] < phase[0];
        if (wraps || !(k.phaseStep * 29.0f <= 0.021f))
        {
            for (int32_t i = 0; i < kModulatedLineCount; ++i)
            {
                for (uint32_t j = 0; j < kControlRateFrames; ++j)
                    sines[i][j] = std::sin(arguments[i][j]);
            }
            return true;
        }

        alignas(16) double firsts[kModulatedLineCount];
        alignas(16) double sinFirsts[kModulatedLineCount];
        alignas(16) double cosFirsts[kModulatedLineCount];
#ifdef __AVX2__
        {
            const __m256d four
                = _mm256_setr_pd(arguments[0][0], arguments[1][0], arguments[2][0], arguments[3][0]);
            _mm256_storeu_pd(firsts, four);
            __m256d s;
            __m256d c;
            sinCosPrecise4(four, s, c);
            _mm256_storeu_pd(sinFirsts, s);
            _mm256_storeu_pd(cosFirsts, c);
        }
#else
        for (int32_t i = 0; i < kModulatedLineCount; i += 2)
        {
            const __m128d pair = _mm_setr_pd(arguments[i][0], arguments[i + 1][0]);
            _mm_store_pd(firsts + i, pair);
            __m128d s;
            __m128d c;
            sinCosPrecise2(pair, s, c);
            _mm_store_pd(sinFirsts + i, s);
            _mm_store_pd(cosFirsts + i, c);
        }
#endif
        for (int32_t i = 0; i < kModulatedLineCount; ++i)
        {
            const SineNear sine(firsts[i], sinFirsts[i], cosFirsts[i]);
            forEachQuad([&](uint32_t q) { setQuad(sines[i], q, sine.four(quad(arguments[i], q))); });
        }
        return false;
    }

    // Frames q to q + 3 of a modulated line's length from its length before modulation.
    __m128 modulatedLength(__m128 base, const FrameSeries& sines, const FrameSeries& arguments, uint32_t q,
                           bool exact) const
    {
        if (exact)
            return _mm_add_ps(rounded(base), roundedProduct4(quad(sines, q), splat(k.modDepth)));
        return modulatedLength4(base, quad(sines, q), quad(arguments, q), k.modDepth);
    }

    // With the size at rest the lengths before modulation and their gains come from the cache; a modulated
    // line's gain is its resting gain times the small exponential of its modulation.
    void restingLines()
    {
        refreshLineCache(cache, k, size[0]);
        for (int32_t i = kModulatedLineCount; i < kReverbLineCount; ++i)
        {
            fill(lengths[i], cache.baseLengths[i]);
            fill(gains[i], cache.baseGains[i]);
            lengthSteady[i] = true;
        }
        FrameSeries arguments[kModulatedLineCount];
        FrameSeries sines[kModulatedLineCount];
        const bool exact = modulation(arguments, sines);
        // The modulation reaches 0.4 ms each way (a little more with rounding): at the shortest decay its
        // exponent stays within 0.0093, but parameters beyond their ranges could take it further.
        const bool seriesHolds = std::fabs(k.decayRate * 2.3025851f) * (k.modDepth * 1.01f) < 0.02f;
        if (exact || !seriesHolds)
        {
            for (int32_t i = 0; i < kModulatedLineCount; ++i)
                forEachQuad(
                    [&](uint32_t q) {
                        setQuad(
                            lengths[i], q,
                            modulatedLength(splat(cache.baseLengths[i]), sines[i], arguments[i], q, exact));
                    });
            modulatedGains(false);
            return;
        }

        // The lengths of every quad first, with the few frames the sines leave unsure marked and mended after
        // the loop, which then holds no call. The wide build takes two quads at a time.
        UnsureFrames unsure = 0;
#ifdef __AVX2__
        const __m256 d = _mm256_set1_ps(k.modDepth);
        for (int32_t i = 0; i < kModulatedLineCount; ++i)
        {
            const __m256 base = _mm256_set1_ps(cache.baseLengths[i]);
            for (uint32_t q = 0; q < kControlRateFrames; q += 2 * kQuadFrames)
            {
                int sure = 0;
                _mm256_storeu_ps(lengths[i].v + q,
                                 surelyModulatedLength8(base, _mm256_loadu_ps(sines[i].v + q), d, sure));
                unsure |= unsureFrames(sure, 2 * kQuadFrames, i, q);
            }
        }
#else
        const __m128 d = splat(k.modDepth);
        for (int32_t i = 0; i < kModulatedLineCount; ++i)
        {
            const __m128 base = splat(cache.baseLengths[i]);
            forEachQuad(
                [&](uint32_t q)
                {
                    int sure = 0;
                    setQuad(lengths[i], q, surelyModulatedLength4(base, quad(sines[i], q), d, sure));
                    unsure |= unsureFrames(sure, kQuadFrames, i, q);
                });
        }
#endif
        mendUnsureLengths(unsure, sines, arguments,
                          [&](int32_t i, uint32_t) { return splat(cache.baseLengths[i]); });
        modulatedGains(true);
    }

    // The modulated lengths of the quads that hold unsure frames, from their lengths before modulation,
    // base(i, q), with std::sin where the sines leave them unsure.
    template<class Base>
    void mendUnsureLengths(UnsureFrames unsure, const FrameSeries* sines, const FrameSeries* arguments,
                           Base base)
    {
        for (int32_t i = 0; i < kModulatedLineCount && unsure != 0; ++i)
        {
            forEachQuad(
                [&](uint32_t q)
                {
                    if (unsureFrames(0, kQuadFrames, i, q) & unsure)
                        setQuad(lengths[i], q, modulatedLength(base(i, q), sines[i], arguments[i], q, false));
                });
        }
    }

    // The modulated lines' gains from their lengths: each one's resting gain times the exponential of
    // its modulation, from its series where `series` holds.
    void modulatedGains(bool series)
    {
#ifdef __AVX2__
        if (series)
        {
            const __m256 decayRate = _mm256_set1_ps(k.decayRate);
            const __m256 one = _mm256_set1_ps(1.0f);
            for (int32_t i = 0; i < kModulatedLineCount; ++i)
            {
                const __m256 base = _mm256_set1_ps(cache.baseLengths[i]);
                const __m256 baseGain = _mm256_set1_ps(cache.baseGains[i]);
                for (uint32_t q = 0; q < kControlRateFrames; q += 2 * kQuadFrames)
                {
                    const __m256 offset = _mm256_sub_ps(_mm256_loadu_ps(lengths[i].v + q), base);
                    const __m256 y
                        = _mm256_mul_ps(_mm256_mul_ps(decayRate, offset), _mm256_set1_ps(2.3025851f));
                    __m256 p
                        = _mm256_add_ps(_mm256_set1_ps(0.5f), _mm256_mul_ps(y, _mm256_set1_ps(1.0f / 6.0f)));
                    p = _mm256_add_ps(one, _mm256_mul_ps(y, p));
                    p = _mm256_add_ps(one, _mm256_mul_ps(y, p));
                    _mm256_storeu_ps(gains[i].v + q, _mm256_mul_ps(baseGain, p));
                }
            }
            return;
        }
#endif
        const __m128 decayRate = splat(k.decayRate);
        for (int32_t i = 0; i < kModulatedLineCount; ++i)
        {
            const __m128 base = splat(cache.baseLengths[i]);
            const __m128 baseGain = splat(cache.baseGains[i]);
            forEachQuad(
                [&](uint32_t q)
                {
                    const __m128 offset = _mm_sub_ps(quad(lengths[i], q), base); // exact: the two lie close
                    const __m128 exponent = _mm_mul_ps(_mm_mul_ps(decayRate, offset), splat(2.3025851f));
                    const __m128 factor = series ? expSeries4(exponent) : expNearZero4(exponent);
                    setQuad(gains[i], q, _mm_mul_ps(baseGain, factor));
                });
        }
    }

    // While the size glides every length follows it frame by frame. A line's gain at its first frame comes
    // from exp4. Within a sub-block a length moves by a few samples, so the exponent of its gain moves
    // little and almost in step with the frames, unless the modulation's phase wraps, where the modulated
    // lengths jump (modulation tells). Where it moves smoothly and by 1e-3 at most, the gains lie on the
    // line from the first frame's to the last frame's, the last being the first times the small
    // exponential of the change, within 1.3e-7 of their own. Elsewhere every frame's gain is the first
    // frame's times the small exponential of the change since.
    void glidingLines()
    {
        const __m128 samplesPerMs = splat(0.001f * k.rate);
        FrameSeries arguments[kModulatedLineCount];
        FrameSeries sines[kModulatedLineCount];
        const bool exact = modulation(arguments, sines);
        const auto unmodulated = [&](int32_t i, uint32_t q)
        { return _mm_mul_ps(splat(kReverbLineMs[i]), _mm_mul_ps(samplesPerMs, quad(size, q))); };
#ifdef __AVX2__
        // The wide build takes eight frames at a time, the modulated lengths that the sines leave unsure
        // mended after the loop.
        if (!exact)
        {
            const __m256 perMs = _mm256_set1_ps(0.001f * k.rate);
            const __m256 d = _mm256_set1_ps(k.modDepth);
            UnsureFrames unsure = 0;
            for (int32_t i = 0; i < kReverbLineCount; ++i)
            {
                const __m256 ms = _mm256_set1_ps(kReverbLineMs[i]);
                for (uint32_t q = 0; q < kControlRateFrames; q += 2 * kQuadFrames)
                {
                    __m256 length = _mm256_mul_ps(ms, _mm256_mul_ps(perMs, _mm256_loadu_ps(size.v + q)));
                    if (i < kModulatedLineCount)
                    {
                        int sure = 0;
                        length = surelyModulatedLength8(length, _mm256_loadu_ps(sines[i].v + q), d, sure);
                        unsure |= unsureFrames(sure, 2 * kQuadFrames, i, q);
                    }
                    _mm256_storeu_ps(lengths[i].v + q, length);
                }
            }
            mendUnsureLengths(unsure, sines, arguments, unmodulated);
        }
        else
#endif
        {
            for (int32_t i = 0; i < kReverbLineCount; ++i)
            {
                forEachQuad(
                    [&](uint32_t q)
                    {
                        __m128 length = unmodulated(i, q);
                        if (i < kModulatedLineCount)
                            length = modulatedLength(length, sines[i], arguments[i], q, exact);
                        setQuad(lengths[i], q, length);
                    });
            }
        }

        constexpr uint32_t kLast = kControlRateFrames - 1;
        const __m128 decayRate = splat(k.decayRate);
        const __m128 ln10 = splat(2.3025851f);
        alignas(16) float firstGains[kReverbLineCount];
        alignas(16) float gainSteps[kReverbLineCount];
        int straight = 0xF;
        for (int32_t half = 0; half < kReverbLineCount; half += kQuadFrames)
        {
            const __m128 first = _mm_setr_ps(lengths[half][0], lengths[half + 1][0], lengths[half + 2][0],
                                             lengths[half + 3][0]);
            const __m128 last = _mm_setr_ps(lengths[half][kLast], lengths[half + 1][kLast],
                                            lengths[half + 2][kLast], lengths[half + 3][kLast]);
            const __m128 firstGain = expOf4(_mm_mul_ps(_mm_mul_ps(decayRate, first), ln10));
            const __m128 exponent = _mm_mul_ps(_mm_mul_ps(decayRate, _mm_sub_ps(last, first)), ln10);
            straight &= _mm_movemask_ps(_mm_cmple_ps(absolute(exponent), splat(1e-3f)));
            const __m128 lastGain = _mm_mul_ps(firstGain, expSeries4(exponent));
            _mm_store_ps(firstGains + half, firstGain);
            _mm_store_ps(
                gainSteps + half,
                _mm_mul_ps(_mm_sub_ps(lastGain, firstGain), splat(1.0f / static_cast<float>(kLast))));
        }
        if (straight == 0xF && !exact)
        {
            alignas(32) static constexpr float kFrames[kControlRateFrames]
                = {0.0f, 1.0f, 2.0f,  3.0f,  4.0f,  5.0f,  6.0f,  7.0f,
                   8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f};
            for (int32_t i = 0; i < kReverbLineCount; ++i)
            {
                const Run firstGain = splatRun(firstGains[i]);
                const Run step = splatRun(gainSteps[i]);
                forEachRun([&](uint32_t j) { setRun(gains[i], j, firstGain + step * runAt(kFrames + j)); });
            }
            return;
        }
        for (int32_t i = 0; i < kReverbLineCount; ++i)
        {
            const __m128 first = splat(lengths[i][0]);
            const __m128 firstGain = splat(firstGains[i]);
            forEachQuad(
                [&](uint32_t q)
                {
                    const __m128 change = _mm_sub_ps(quad(lengths[i], q), first); // exact: the two lie close
                    const __m128 exponent = _mm_mul_ps(_mm_mul_ps(decayRate, change), ln10);
                    setQuad(gains[i], q, _mm_mul_ps(firstGain, expNearZero4(exponent)));
                });
        }
    }

    // Pre-delay by the distance, then two allpasses per side.
    void input(StereoBlock& d)
    {
        pushBlock(engine.preDelayL, width.l);
        pushBlock(engine.preDelayR, width.r);
        const BlockRead plan
            = planRead(engine.preDelayL.mask, firstReadAfterPush(engine.preDelayL), delay, delaySteady);
        readAfterPush(engine.preDelayL, plan, delay, d.l);
        readAfterPush(engine.preDelayR, plan, delay, d.r);
        AllpassLine* diffusers = engine.reverbDiffusers;
        allpassBlock(diffusers[0], kReverbDiffusion, d.l);
        allpassBlock(diffusers[1], kReverbDiffusion, d.l);
        allpassBlock(diffusers[2], kReverbDiffusion, d.r);
        allpassBlock(diffusers[3], kReverbDiffusion, d.r);
    }

    // Each line's output of every frame times its decay gain.
    void readLines(FrameSeries* weighted) const
    {
        const uint32_t mask = engine.reverbLines[0].mask;
        const uint32_t w = engine.reverbLines[0].writeIndex;
        for (int32_t i = 0; i < kReverbLineCount; ++i)
        {
            FrameSeries y;
            readPlanned(planRead(mask, w, lengths[i], lengthSteady[i]), engine.reverbLines[i].buffer.data(),
                        mask, w, lengths[i], y);
            forEachRun([&](uint32_t j) { setRun(weighted[i], j, runOf(y, j) * runOf(gains[i], j)); });
        }
    }

    // Four frames of every line's damping, frame after frame: damp += (y g - damp) cD, lines 0-3 in `low`
    // and 4-7 in `high`. v holds the four frames of each line's weighted output and takes their damped ones.
    static PLONVAR_INLINE void damp4(__m128& low, __m128& high, __m128 coef, __m128 v[kReverbLineCount])
    {
        __m128 a0 = v[0], a1 = v[1], a2 = v[2], a3 = v[3];
        __m128 b0 = v[4], b1 = v[5], b2 = v[6], b3 = v[7];
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3); // now one frame of lines 0-3 each
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        __m128* frames[2][kQuadFrames] = {{&a0, &a1, &a2, &a3}, {&b0, &b1, &b2, &b3}};
        for (uint32_t f = 0; f < kQuadFrames; ++f)
        {
            low = _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(*frames[0][f], low), coef));
            high = _mm_add_ps(high, _mm_mul_ps(_mm_sub_ps(*frames[1][f], high), coef));
            *frames[0][f] = low;
            *frames[1][f] = high;
        }
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3); // back to four frames of each line
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        v[0] = a0;
        v[1] = a1;
        v[2] = a2;
        v[3] = a3;
        v[4] = b0;
        v[5] = b1;
        v[6] = b2;
        v[7] = b3;
    }

#ifdef __AVX2__
    // The wide build pairs line i with line i + 4 in the halves of a 256-bit register: the damping of the
    // eight lines takes one register, the transposes half as many steps, and the feedback and the output
    // matrix half as many sums. The pushes go straight into the lines at `at` when they lie in one piece,
    // into `pushed` otherwise.
    void dampFeedBackAndMixWide(const FrameSeries* weighted, const StereoBlock& d, StereoBlock& out,
                                uint32_t at, bool onePiece, FrameSeries* pushed)
    {
        __m256 damp = _mm256_loadu_ps(engine.reverbDamp); // lines 0-3, then 4-7
        const __m256 coef = _mm256_set1_ps(k.dampCoef);
        const auto transpose = [](__m256 r[kQuadFrames])
        {
            const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
            const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
            const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
            const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
            r[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
            r[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
            r[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
            r[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        };
        const auto both = [](__m128 x) { return _mm256_insertf128_ps(_mm256_castps128_ps256(x), x, 1); };
        forEachQuad(
            [&](uint32_t q)
            {
                __m256 v[kQuadFrames]; // lines i and i + 4
                for (uint32_t i = 0; i < kQuadFrames; ++i)
                    v[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(quad(weighted[i], q)),
                                                quad(weighted[i + 4], q), 1);
                transpose(v); // now frame f of lines 0-3 and of lines 4-7
                for (uint32_t f = 0; f < kQuadFrames; ++f)
                {
                    damp = _mm256_add_ps(damp, _mm256_mul_ps(_mm256_sub_ps(v[f], damp), coef));
                    v[f] = damp;
                }
                transpose(v); // back to four frames of lines i and i + 4

                const __m256 halves = _mm256_add_ps(_mm256_add_ps(v[0], v[1]), _mm256_add_ps(v[2], v[3]));
                const __m128 sum
                    = _mm_add_ps(_mm256_castps256_ps128(halves), _mm256_extractf128_ps(halves, 1));
                const __m256 feedback = both(_mm_mul_ps(splat(0.25f), sum));
                const __m256 in[2] = {both(_mm_mul_ps(splat(0.5f), quad(d.l, q))),
                                      both(_mm_mul_ps(splat(0.5f), quad(d.r, q)))};
                for (uint32_t i = 0; i < kQuadFrames; ++i)
                {
                    const __m256 x = _mm256_sub_ps(_mm256_add_ps(v[i], in[i % 2]), feedback);
                    const __m128 low = _mm256_castps256_ps128(x);
                    const __m128 high = _mm256_extractf128_ps(x, 1);
                    if (onePiece)
                    {
                        _mm_storeu_ps(engine.reverbLines[i].buffer.data() + at + q, low);
                        _mm_storeu_ps(engine.reverbLines[i + 4].buffer.data() + at + q, high);
                    }
                    else
                    {
                        setQuad(pushed[i], q, low);
                        setQuad(pushed[i + 4], q, high);
                    }
                }

                // Left: lines 0 1 4 6 less 2 3 5 7; right: lines 0 2 5 6 less 1 3 4 7. With the lines of
                // each half, left takes (v0 + v1 - v2 - v3) low and (v0 - v1 + v2 - v3) high, right takes
                // (v0 - v1 + v2 - v3) low and (v1 + v2 - v0 - v3) high.
                const __m256 a = _mm256_sub_ps(v[0], v[3]);
                const __m256 b = _mm256_sub_ps(v[1], v[2]);
                const __m256 plus = _mm256_add_ps(a, b);
                const __m256 minus = _mm256_sub_ps(a, b);
                const __m256 other = _mm256_sub_ps(_mm256_add_ps(v[1], v[2]), _mm256_add_ps(v[0], v[3]));
                const __m256 leftParts = _mm256_blend_ps(plus, minus, 0xF0);
                const __m256 rightParts = _mm256_blend_ps(minus, other, 0xF0);
                const __m256 sides = _mm256_add_ps(_mm256_permute2f128_ps(leftParts, rightParts, 0x20),
                                                   _mm256_permute2f128_ps(leftParts, rightParts, 0x31));
                const __m256 dry
                    = _mm256_insertf128_ps(_mm256_castps128_ps256(quad(d.l, q)), quad(d.r, q), 1);
                const __m256 wet = _mm256_add_ps(_mm256_mul_ps(sides, _mm256_set1_ps(0.35f)),
                                                 _mm256_mul_ps(_mm256_set1_ps(0.3f), dry));
                setQuad(out.l, q, _mm256_castps256_ps128(wet));
                setQuad(out.r, q, _mm256_extractf128_ps(wet, 1));
            });
        _mm256_storeu_ps(engine.reverbDamp, damp);
    }
#endif

    // The damping, the Householder feedback into the lines and the output matrix, four frames at a time,
    // so that the damped outputs stay in registers. The lines share their length and write counter.
    void dampFeedBackAndMix(const FrameSeries* weighted, const StereoBlock& d, StereoBlock& out)
    {
        const uint32_t mask = engine.reverbLines[0].mask;
        const uint32_t w = engine.reverbLines[0].writeIndex;
        const uint32_t at = w & mask;
        const bool onePiece = inOnePiece(at, kControlRateFrames, mask);
        FrameSeries pushed[kReverbLineCount];
#ifdef __AVX2__
        dampFeedBackAndMixWide(weighted, d, out, at, onePiece, pushed);
#else
        __m128 low = _mm_loadu_ps(engine.reverbDamp);
        __m128 high = _mm_loadu_ps(engine.reverbDamp + 4);
        const __m128 coef = splat(k.dampCoef);
        forEachQuad(
            [&](uint32_t q)
            {
                __m128 v[kReverbLineCount];
                for (int32_t i = 0; i < kReverbLineCount; ++i)
                    v[i] = quad(weighted[i], q);
                damp4(low, high, coef, v);
                __m128 sum = _mm_setzero_ps();
                for (int32_t i = 0; i < kReverbLineCount; ++i)
                    sum = _mm_add_ps(sum, v[i]);
                const __m128 inL = _mm_mul_ps(splat(0.5f), quad(d.l, q));
                const __m128 inR = _mm_mul_ps(splat(0.5f), quad(d.r, q));
                const __m128 feedback = _mm_mul_ps(splat(0.25f), sum);
                for (int32_t i = 0; i < kReverbLineCount; ++i)
                {
                    const __m128 x = _mm_sub_ps(_mm_add_ps(v[i], i % 2 == 0 ? inL : inR), feedback);
                    if (onePiece)
                        _mm_storeu_ps(engine.reverbLines[i].buffer.data() + at + q, x);
                    else
                        setQuad(pushed[i], q, x);
                }

                const __m128 left = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(v[0], v[1]), v[4]), v[6]),
                                               _mm_add_ps(_mm_add_ps(_mm_add_ps(v[2], v[3]), v[5]), v[7]));
                const __m128 right = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(v[0], v[2]), v[5]), v[6]),
                                                _mm_add_ps(_mm_add_ps(_mm_add_ps(v[1], v[3]), v[4]), v[7]));
                setQuad(out.l, q,
                        _mm_add_ps(_mm_mul_ps(left, splat(0.35f)), _mm_mul_ps(splat(0.3f), quad(d.l, q))));
                setQuad(out.r, q,
                        _mm_add_ps(_mm_mul_ps(right, splat(0.35f)), _mm_mul_ps(splat(0.3f), quad(d.r, q))));
            });
        _mm_storeu_ps(engine.reverbDamp, low);
        _mm_storeu_ps(engine.reverbDamp + 4, high);
#endif
        for (DelayLine& line : engine.reverbLines)
        {
            if (!onePiece)
                storeBlock(line.buffer.data(), mask, w, pushed[&line - engine.reverbLines]);
            line.writeIndex += kControlRateFrames;
        }
    }

    // The reverb takes the card's signal after its width stage.
    void early(const StereoBlock&) { }
    void beforeAir(StereoBlock& x)
    {
        width = x;
    }

    void afterShadow(StereoBlock& x, const FrameSeries& pan)
    {
        StereoBlock d;
        input(d);
        FrameSeries s[kReverbLineCount];
        readLines(s);
        StereoBlock wet;
        dampFeedBackAndMix(s, d, wet);

        // The reverb level, and a constant-power pan over half the width (the same at every frame while the
        // pan rests).
        const Run half = splatRun(0.5f);
        const Run one = splatRun(1.0f);
        const bool panAtRest = pan[0] == pan[kControlRateFrames - 1] && smallestOf(pan) == largestOf(pan);
        float restingL = 0.0f;
        float restingR = 0.0f;
        reverbPanFactors(pan[0], restingL, restingR);
        forEachRun(
            [&](uint32_t j)
            {
                const Run gain = splatRun(0.70710677f) * runOf(level, j);
                const Run p = runOf(pan, j) * half;
                const Run panL = panAtRest ? splatRun(restingL) : squareRoot((one - p) * half);
                const Run panR = panAtRest ? splatRun(restingR) : squareRoot((one + p) * half);
                setRun(x.l, j, runOf(x.l, j) + runOf(wet.l, j) * gain * panL);
                setRun(x.r, j, runOf(x.r, j) + runOf(wet.r, j) * gain * panR);
            });

        refreshQuadSvf(ctx.quadHighPass, card.highPass, ctx.highPassGains);
        const QuadSvf highPass(ctx.quadHighPass);
        __m128 highPassState = quadSvfState(card.highPassL, card.highPassR);
        quadSvfBlock(highPass, highPassState, x);
        saveQuadSvfState(highPassState, card.highPassL, card.highPassR);
    }

    void save(SpatialEngine& e) const
    {
        e.reverbLevel = reverbLevel;
        e.preDelay = preDelay;
        e.sizeScale = sizeScale;
        e.lfoPhase = lfoPhase;
    }
};

} // namespace plonvar

#endif
