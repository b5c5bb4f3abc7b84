// The Far card's room and echo over a whole sub-block.
#pragma once

#include "BlockLines.hpp"
#include "QuadSvf.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

struct FarRoomAndEchoBlock
{
    SpatialEngine& engine;
    const FarConstants& k;
    Smoother echoDelay;
    FrameSeries delay;
    bool delaySteady;

    FarRoomAndEchoBlock(SpatialEngine& e, const CallContext& ctx)
        : engine(e)
        , k(ctx.far)
    {
    }

    // The echo delay's glide over the sub-block, in a copy.
    void prepare()
    {
        echoDelay = engine.echoDelay;
        delaySteady = glideSeries(echoDelay, engine.echoDelayTarget, delay);
    }

    // The echo is read before its push; the room taps, read after theirs, reach at most 53.9 ms into a
    // line of 80 ms.
    bool fits() const
    {
        const bool diffusersFit = !k.diffuse
            || (fitsAllpassBlock(engine.echoDiffuserL) && fitsAllpassBlock(engine.echoDiffuserR));
        return fitsReadBeforePush(smallestOf(delay)) && diffusersFit;
    }

    void early(const StereoBlock&) { }
    void beforeAir(StereoBlock&) { }

    // The sum of a side's four taps on a line with their gains, for a run of frames from position `at` on.
    template<bool kOnePiece>
    PLONVAR_INLINE static Run tapSum(const float* data, uint32_t mask, const uint32_t* at, const float* gains,
                                     uint32_t j)
    {
        Run sum = splatRun(0.0f);
        for (int32_t t = 0; t < kRoomTapCount; ++t)
        {
            const uint32_t start = at[t] + j;
            if constexpr (kOnePiece)
                sum = sum + splatRun(gains[t]) * runAt(data + start);
            else
                sum = sum + splatRun(gains[t]) * runAround(data, mask, start);
        }
        return sum;
    }

    // Each side's taps on its own line plus 0.3 times the same taps on the other line.
    template<bool kOnePiece> void tapSums(const uint32_t* atL, const uint32_t* atR, StereoBlock& sums) const
    {
        const float* l = engine.roomL.buffer.data();
        const float* r = engine.roomR.buffer.data();
        const uint32_t mask = engine.roomL.mask;
        const Run crossFeed = splatRun(0.3f);
        forEachRun(
            [&](uint32_t j)
            {
                const Run ownL = tapSum<kOnePiece>(l, mask, atL, kRoomTapGainL, j);
                const Run crossL = tapSum<kOnePiece>(r, mask, atL, kRoomTapGainL, j);
                const Run ownR = tapSum<kOnePiece>(r, mask, atR, kRoomTapGainR, j);
                const Run crossR = tapSum<kOnePiece>(l, mask, atR, kRoomTapGainR, j);
                setRun(sums.l, j, ownL + crossFeed * crossL);
                setRun(sums.r, j, ownR + crossFeed * crossR);
            });
    }

    // The sums of the block's room taps, before the tone low-pass.
    void roomTaps(const StereoBlock& x, StereoBlock& sums)
    {
        pushBlock(engine.roomL, x.l);
        pushBlock(engine.roomR, x.r);

        const uint32_t mask = engine.roomL.mask;
        const uint32_t w = firstReadAfterPush(engine.roomL);
        uint32_t atL[kRoomTapCount];
        uint32_t atR[kRoomTapCount];
        bool onePiece = true;
        for (int32_t j = 0; j < kRoomTapCount; ++j)
        {
            atL[j] = (w - k.tapL[j]) & mask;
            atR[j] = (w - k.tapR[j]) & mask;
            onePiece = onePiece && inOnePiece(atL[j], kControlRateFrames, mask)
                && inOnePiece(atR[j], kControlRateFrames, mask);
        }
        if (onePiece)
            tapSums<true>(atL, atR, sums);
        else
            tapSums<false>(atL, atR, sums);
    }

    // The room's tone low-pass and level, and the echo's input low-pass, frame by frame in one loop: the
    // direct signal x takes the room, and the echo line's input is the direct signal and room with the
    // repeats times the feedback, low-passed.
    void tones(StereoBlock& x, StereoBlock& sums, const StereoBlock& repeats, StereoBlock& toEcho)
    {
#ifdef __AVX2__
        // The wide build runs both low-passes four frames of both channels at a time.
        const WideOnePole room(engine.roomToneCoef);
        const WideOnePole echo(k.toneCoef);
        __m256 roomState = _mm256_setr_m128(splat(engine.roomToneL), splat(engine.roomToneR));
        __m256 echoState = _mm256_setr_m128(splat(engine.echoToneL), splat(engine.echoToneR));
        const __m256 level = _mm256_set1_ps(k.roomLevel);
        const __m256 feedback8 = _mm256_set1_ps(k.feedback);
        forEachQuad(
            [&](uint32_t q)
            {
                const __m256 direct = _mm256_add_ps(
                    wideQuad(x, q),
                    _mm256_mul_ps(wideOnePoleStep(room, roomState, wideQuad(sums, q)), level));
                setWideQuad(x, q, direct);
                setWideQuad(
                    toEcho, q,
                    wideOnePoleStep(echo, echoState,
                                    _mm256_add_ps(direct, _mm256_mul_ps(feedback8, wideQuad(repeats, q)))));
            });
        engine.roomToneL = _mm256_cvtss_f32(roomState);
        engine.roomToneR = _mm_cvtss_f32(_mm256_extractf128_ps(roomState, 1));
        engine.echoToneL = _mm256_cvtss_f32(echoState);
        engine.echoToneR = _mm_cvtss_f32(_mm256_extractf128_ps(echoState, 1));
#else
        __m128 roomTone = pairOf(engine.roomToneL, engine.roomToneR);
        __m128 echoTone = pairOf(engine.echoToneL, engine.echoToneR);
        const __m128 roomCoef = splat(engine.roomToneCoef);
        const __m128 roomLevel = splat(k.roomLevel);
        const __m128 echoCoef = splat(k.toneCoef);
        const __m128 feedback = splat(k.feedback);
        for (uint32_t q = 0; q < kControlRateFrames; q += kQuadFrames)
        {
            __m128 direct[kQuadFrames];
            __m128 sum[kQuadFrames];
            __m128 repeat[kQuadFrames];
            __m128 echoIn[kQuadFrames];
            quadToPairs(x, q, direct);
            quadToPairs(sums, q, sum);
            quadToPairs(repeats, q, repeat);
            for (uint32_t f = 0; f < kQuadFrames; ++f)
            {
                direct[f]
                    = _mm_add_ps(direct[f], _mm_mul_ps(onePolePair(roomTone, sum[f], roomCoef), roomLevel));
                echoIn[f]
                    = onePolePair(echoTone, _mm_add_ps(direct[f], _mm_mul_ps(feedback, repeat[f])), echoCoef);
            }
            pairsToQuad(direct, x, q);
            pairsToQuad(echoIn, toEcho, q);
        }
        engine.roomToneL = leftOf(roomTone);
        engine.roomToneR = rightOf(roomTone);
        engine.echoToneL = leftOf(echoTone);
        engine.echoToneR = rightOf(echoTone);
#endif
    }

    // The echo line takes its input diffused, widened and attenuated once more.
    void pushEcho(StereoBlock& in)
    {
        if (k.diffuse)
        {
            allpassBlock(engine.echoDiffuserL, k.diffusionGain, in.l);
            allpassBlock(engine.echoDiffuserR, k.diffusionGain, in.r);
        }
        StereoBlock pushed;
        const Run midFactor = splatRun(k.midFactor);
        const Run sideFactor = splatRun(k.sideFactor);
        const Run repeatGain = splatRun(k.repeatGain);
        forEachRun(
            [&](uint32_t j)
            {
                const Run mid = (runOf(in.l, j) + runOf(in.r, j)) * midFactor;
                const Run side = (runOf(in.l, j) - runOf(in.r, j)) * sideFactor;
                setRun(pushed.l, j, (mid + side) * repeatGain);
                setRun(pushed.r, j, (mid - side) * repeatGain);
            });
        pushBlock(engine.echoL, pushed.l);
        pushBlock(engine.echoR, pushed.r);
    }

    // The room and the echo; the repeats are read before the sub-block's pushes.
    void afterShadow(StereoBlock& x, const FrameSeries&)
    {
        StereoBlock sums;
        roomTaps(x, sums);
        StereoBlock repeats;
        const BlockRead plan = planRead(engine.echoL.mask, engine.echoL.writeIndex, delay, delaySteady);
        readBeforePush(engine.echoL, plan, delay, repeats.l);
        readBeforePush(engine.echoR, plan, delay, repeats.r);
        StereoBlock toEcho;
        tones(x, sums, repeats, toEcho);
        pushEcho(toEcho);

        const Run echoLevel = splatRun(0.8f);
        forEachRun(
            [&](uint32_t j)
            {
                setRun(x.l, j, runOf(x.l, j) + echoLevel * runOf(repeats.l, j));
                setRun(x.r, j, runOf(x.r, j) + echoLevel * runOf(repeats.r, j));
            });
    }

    void save(SpatialEngine& e) const
    {
        e.echoDelay = echoDelay;
    }
};

} // namespace plonvar

#endif
