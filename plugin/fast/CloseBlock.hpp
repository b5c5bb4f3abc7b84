// The Close stage over a whole sub-block: the envelopes and the punch. The proximity shelf, the presence
// bell and the drive run with the card's air low-pass (closeFiltersAndAirLowPass, StereoChain.hpp).
#pragma once

#include "StereoPairs.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

// The punch gain for four frames whose fast envelope leads the slow one: 24 log10(q) dB times the punch,
// with q = (fast + 1e-7) / (slow + 1e-7), is q^(1.2 punch), found as exp(1.2 punch ln q) with
// ln q = 2 z (1 + z^2 / 3 + ...) from its atanh series, z = (q - 1) / (q + 1) = (fast - slow) /
// (fast + slow + 2e-7), and the exponential from exp4 (both to better than 1e-6), up to the 9 dB limit at
// q = 10^0.375. `scale` is 2.4 punch, `fullGain` the gain of 9 dB at this punch. Frames whose fast envelope
// does not lead get exactly 1.
// A punch beyond its range (more than 50, 5000 %) takes the exponential from expOf4, whose range exp4's
// reduction would leave.
PLONVAR_INLINE __m128 punchGains4(__m128 fast, __m128 slow, __m128 scale, __m128 fullGain, bool inRange)
{
    const __m128 one = splat(1.0f);
    const __m128 tiny = splat(1e-7f);
    const __m128 z = _mm_div_ps(_mm_sub_ps(fast, slow), _mm_add_ps(_mm_add_ps(fast, slow), splat(2e-7f)));
    const __m128 z2 = _mm_mul_ps(z, z);
    __m128 series = _mm_set1_ps(1.0f / 13.0f);
    series = _mm_add_ps(_mm_mul_ps(series, z2), _mm_set1_ps(1.0f / 11.0f));
    series = _mm_add_ps(_mm_mul_ps(series, z2), _mm_set1_ps(1.0f / 9.0f));
    series = _mm_add_ps(_mm_mul_ps(series, z2), _mm_set1_ps(1.0f / 7.0f));
    series = _mm_add_ps(_mm_mul_ps(series, z2), _mm_set1_ps(1.0f / 5.0f));
    series = _mm_add_ps(_mm_mul_ps(series, z2), _mm_set1_ps(1.0f / 3.0f));
    series = _mm_add_ps(_mm_mul_ps(series, z2), one);
    const __m128 y = _mm_mul_ps(_mm_mul_ps(scale, z), series);
    const __m128 e = inRange ? exp4(y) : expOf4(y);

    // q at least 10^0.375, without the division: fast + 1e-7 >= 2.3713737 (slow + 1e-7).
    const __m128 full
        = _mm_cmpge_ps(_mm_add_ps(fast, tiny), _mm_mul_ps(splat(2.3713737f), _mm_add_ps(slow, tiny)));
    const __m128 gain = select(full, fullGain, e);
    const __m128 leads = _mm_cmpgt_ps(fast, slow);
    return select(leads, gain, one);
}

#ifdef __AVX2__
// exp4 for eight values, in the wide build.
PLONVAR_INLINE __m256 exp8(__m256 y)
{
    const __m256i whole = _mm256_cvtps_epi32(_mm256_mul_ps(y, _mm256_set1_ps(1.44269504f)));
    const __m256 n = _mm256_cvtepi32_ps(whole);
    __m256 r = _mm256_sub_ps(y, _mm256_mul_ps(n, _mm256_set1_ps(0.693359375f)));
    r = _mm256_sub_ps(r, _mm256_mul_ps(n, _mm256_set1_ps(-2.12194440e-4f)));
    constexpr float kTerms[] = {1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f};
    __m256 p = _mm256_set1_ps(1.0f / 5040.0f);
    for (const float term : kTerms)
        p = _mm256_add_ps(_mm256_mul_ps(p, r), _mm256_set1_ps(term));
    const __m256i twoToTheN = _mm256_slli_epi32(_mm256_add_epi32(whole, _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(p, _mm256_castsi256_ps(twoToTheN));
}

// punchGains4 for eight frames, in the wide build, for a punch within its range.
PLONVAR_INLINE __m256 punchGains8(__m256 fast, __m256 slow, __m256 scale, __m256 fullGain)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 tiny = _mm256_set1_ps(1e-7f);
    const __m256 z = _mm256_div_ps(_mm256_sub_ps(fast, slow),
                                   _mm256_add_ps(_mm256_add_ps(fast, slow), _mm256_set1_ps(2e-7f)));
    const __m256 z2 = _mm256_mul_ps(z, z);
    constexpr float kTerms[] = {1.0f / 11.0f, 1.0f / 9.0f, 1.0f / 7.0f, 1.0f / 5.0f, 1.0f / 3.0f, 1.0f};
    __m256 series = _mm256_set1_ps(1.0f / 13.0f);
    for (const float term : kTerms)
        series = _mm256_add_ps(_mm256_mul_ps(series, z2), _mm256_set1_ps(term));
    const __m256 e = exp8(_mm256_mul_ps(_mm256_mul_ps(scale, z), series));
    const __m256 full
        = _mm256_cmp_ps(_mm256_add_ps(fast, tiny),
                        _mm256_mul_ps(_mm256_set1_ps(2.3713737f), _mm256_add_ps(slow, tiny)), _CMP_GE_OQ);
    const __m256 gain = _mm256_blendv_ps(e, fullGain, full);
    return _mm256_blendv_ps(one, gain, _mm256_cmp_ps(fast, slow, _CMP_GT_OQ));
}
#endif

struct CloseStageBlock
{
    SpatialEngine& engine;
    const CloseConstants& k;

    CloseStageBlock(SpatialEngine& e, const CallContext& c)
        : engine(e)
        , k(c.close)
    {
    }

    void prepare() { }
    bool fits() const { return true; }

    // The fast and the slow envelope follow max(|L|, |R|) frame by frame, together in one register: a
    // quick attack toward a louder input, the release otherwise.
    void envelopes(const StereoBlock& x, StereoBlock& fastAndSlow)
    {
        __m128 envelope = pairOf(engine.punchFast, engine.punchSlow);
        const __m128 attack = pairOf(engine.punchFastAttack, engine.punchSlowAttack);
        const __m128 release = splat(engine.punchRelease);
        FrameSeries levels;
        forEachRun([&](uint32_t j)
                   { setRun(levels, j, maxOf(absolute(runOf(x.l, j)), absolute(runOf(x.r, j)))); });
        __m128 pairs[kControlRateFrames];
        for (uint32_t j = 0; j < kControlRateFrames; ++j)
        {
            const __m128 level = _mm_load1_ps(levels.v + j);
            const __m128 rising = _mm_cmpgt_ps(level, envelope);
            const __m128 up = _mm_add_ps(envelope, _mm_mul_ps(_mm_sub_ps(level, envelope), attack));
            const __m128 down = _mm_add_ps(level, _mm_mul_ps(_mm_sub_ps(envelope, level), release));
            envelope = select(rising, up, down);
            pairs[j] = envelope;
        }
        pairsToBlock(pairs, fastAndSlow);
        engine.punchFast = leftOf(envelope);
        engine.punchSlow = rightOf(envelope);
    }

    // The envelopes of the block, which the card works out as soon as its signal after the width stage is
    // there: their recursion then overlaps the other cards' start.
    StereoBlock blockEnvelopes; // fast in l, slow in r

    void early(const StereoBlock& x) { envelopes(x, blockEnvelopes); }

    // The gains of all frames follow from the envelopes.
    void punch(StereoBlock& x)
    {
        if (!(k.punch > 0.0f))
            return;
        const bool inRange = k.punch <= 50.0f;
#ifdef __AVX2__
        // The wide build takes eight frames at a time.
        if (inRange)
        {
            const __m256 scale = _mm256_set1_ps(1.2f * k.punch * 2.0f);
            const __m256 fullGain = _mm256_set1_ps(k.fullPunchGain);
            for (uint32_t j = 0; j < kControlRateFrames; j += 2 * kQuadFrames)
            {
                const __m256 gain = punchGains8(_mm256_loadu_ps(blockEnvelopes.l.v + j),
                                                _mm256_loadu_ps(blockEnvelopes.r.v + j), scale, fullGain);
                _mm256_storeu_ps(x.l.v + j, _mm256_mul_ps(_mm256_loadu_ps(x.l.v + j), gain));
                _mm256_storeu_ps(x.r.v + j, _mm256_mul_ps(_mm256_loadu_ps(x.r.v + j), gain));
            }
            return;
        }
#endif
        const __m128 scale = splat(1.2f * k.punch * 2.0f);
        const __m128 fullGain = splat(k.fullPunchGain);
        forEachQuad(
            [&](uint32_t q)
            {
                const __m128 gain = punchGains4(quad(blockEnvelopes.l, q), quad(blockEnvelopes.r, q), scale,
                                                fullGain, inRange);
                setQuad(x.l, q, _mm_mul_ps(quad(x.l, q), gain));
                setQuad(x.r, q, _mm_mul_ps(quad(x.r, q), gain));
            });
    }

    // The shelf, the bell and the drive run in one loop with the card's air low-pass
    // (closeFiltersAndAirLowPass).
    void beforeAir(StereoBlock& x)
    {
        punch(x);
    }

    void afterShadow(StereoBlock&, const FrameSeries&) { }
    void save(SpatialEngine&) const { }
};

} // namespace plonvar

#endif
