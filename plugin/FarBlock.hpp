// The Far card's room and echo over a whole sub-block.
#pragma once

#include "BlockLines.hpp"

#ifdef PLONVAR_STEREO_CHAIN

namespace plonvar
{

// prepare() has to run first, as it fills the delay series that fits() and echo() read. Neither
// prepare() nor fits() changes the engine, so after a refusal the sub-block can still be processed
// another way from the same state. afterShadow() writes lines and filter states straight into the
// engine; only the echo glide waits for save().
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
        // The allpasses count only when echo() will run them.
        const bool diffusersFit = !k.diffuse
            || (fitsAllpassBlock(engine.echoDiffuserL) && fitsAllpassBlock(engine.echoDiffuserR));
        // While the delay glides, its shortest value decides: a read reaching into the sub-block
        // itself would want samples that echo() pushes only afterwards.
        return fitsReadBeforePush(smallestOf(delay)) && diffusersFit;
    }

    void beforeAir(StereoBlock&) { }

    // The sum of a side's four taps on a line with their gains, for four frames from position `at` on.
    template<bool kOnePiece>
    static __m128 tapSum(const float* data, uint32_t mask, const uint32_t* at, const float* gains, uint32_t q)
    {
        __m128 sum = _mm_setzero_ps();
        for (int32_t j = 0; j < kRoomTapCount; ++j)
        {
            const uint32_t start = at[j] + q;
            // The plain load doesn't wrap, so the whole run has to lie inside the buffer.
            // Otherwise each index is masked by itself, because the end of the line can fall
            // between two of the four frames.
            const __m128 tap = kOnePiece ? _mm_loadu_ps(data + start)
                                         : _mm_setr_ps(data[start & mask], data[(start + 1) & mask],
                                                       data[(start + 2) & mask], data[(start + 3) & mask]);
            sum = _mm_add_ps(sum, _mm_mul_ps(splat(gains[j]), tap));
        }
        return sum;
    }

    // Each side's taps on its own line plus 0.3 times the same taps on the other line.
    template<bool kOnePiece> void roomTaps(const uint32_t* atL, const uint32_t* atR, StereoBlock& sums) const
    {
        const float* l = engine.roomL.buffer.data();
        const float* r = engine.roomR.buffer.data();
        // One mask and one set of positions serve both lines, so they must have equal lengths and
        // be pushed together, as room() does.
        const uint32_t mask = engine.roomL.mask;
        const __m128 crossFeed = splat(0.3f);
        forEachQuad(
            [&](uint32_t q)
            {
                const __m128 ownL = tapSum<kOnePiece>(l, mask, atL, kRoomTapGainL, q);
                const __m128 crossL = tapSum<kOnePiece>(r, mask, atL, kRoomTapGainL, q);
                const __m128 ownR = tapSum<kOnePiece>(r, mask, atR, kRoomTapGainR, q);
                const __m128 crossR = tapSum<kOnePiece>(l, mask, atR, kRoomTapGainR, q);
                setQuad(sums.l, q, _mm_add_ps(ownL, _mm_mul_ps(crossFeed, crossL)));
                setQuad(sums.r, q, _mm_add_ps(ownR, _mm_mul_ps(crossFeed, crossR)));
            });
    }

    // The early reflections of the block, through the tone low-pass and the room level.
    void room(const StereoBlock& x, StereoBlock& out)
    {
        // Pushing the whole sub-block first still gives each frame its own taps, since the
        // positions advance with the frame. At 48 kHz the 7.1 ms tap is 340 samples: frame 0 reads
        // at w - 340, frame 5 at w - 335.
        pushBlock(engine.roomL, x.l);
        pushBlock(engine.roomR, x.r);

        const uint32_t mask = engine.roomL.mask;
        const uint32_t w = firstReadAfterPush(engine.roomL);
        uint32_t atL[kRoomTapCount];
        uint32_t atR[kRoomTapCount];
        bool onePiece = true;
        for (int32_t j = 0; j < kRoomTapCount; ++j)
        {
            // The unsigned subtraction may pass below zero and the mask brings it back: w = 100, a
            // tap of 340 and a mask of 4095 give 3856.
            atL[j] = (w - k.tapL[j]) & mask;
            atR[j] = (w - k.tapR[j]) & mask;
            onePiece = onePiece && inOnePiece(atL[j], kControlRateFrames, mask)
                && inOnePiece(atR[j], kControlRateFrames, mask);
        }
        if (onePiece)
            roomTaps<true>(atL, atR, out);
        else
            roomTaps<false>(atL, atR, out);

        // Each step of a one-pole needs the result of the frame before, so four frames can't be
        // filtered at once; the two sides share a vector instead.
        __m128 tone = pairOf(engine.roomToneL, engine.roomToneR);
        const __m128 toneCoef = splat(engine.roomToneCoef);
        const __m128 level = splat(k.roomLevel);
        forEachPair(
            out, [&](uint32_t, __m128 sum) { return _mm_mul_ps(onePolePair(tone, sum, toneCoef), level); });
        engine.roomToneL = leftOf(tone);
        engine.roomToneR = rightOf(tone);
    }

    // The repeats read from the echo lines; the lines take the input and the repeats times the feedback
    // through the tone low-pass, diffused, widened and attenuated once more.
    void echo(const StereoBlock& in, StereoBlock& out)
    {
        // The plan comes from the left line but serves both, which relies on equal masks and write
        // positions.
        const BlockRead plan = planRead(engine.echoL.mask, engine.echoL.writeIndex, delay, delaySteady);
        readBeforePush(engine.echoL, plan, delay, out.l);
        readBeforePush(engine.echoR, plan, delay, out.r);

        StereoBlock x;
        const __m128 feedback = splat(k.feedback);
        forEachQuad(
            [&](uint32_t q)
            {
                setQuad(x.l, q, _mm_add_ps(quad(in.l, q), _mm_mul_ps(feedback, quad(out.l, q))));
                setQuad(x.r, q, _mm_add_ps(quad(in.r, q), _mm_mul_ps(feedback, quad(out.r, q))));
            });
        __m128 tone = pairOf(engine.echoToneL, engine.echoToneR);
        const __m128 toneCoef = splat(k.toneCoef);
        forEachPair(x, [&](uint32_t, __m128 pair) { return onePolePair(tone, pair, toneCoef); });
        engine.echoToneL = leftOf(tone);
        engine.echoToneR = rightOf(tone);

        if (k.diffuse)
        {
            allpassBlock(engine.echoDiffuserL, k.diffusionGain, x.l);
            allpassBlock(engine.echoDiffuserR, k.diffusionGain, x.r);
        }

        StereoBlock pushed;
        const __m128 midFactor = splat(k.midFactor);
        const __m128 sideFactor = splat(k.sideFactor);
        const __m128 repeatGain = splat(k.repeatGain);
        forEachQuad(
            [&](uint32_t q)
            {
                // At Travel 100 % the factors are 0.425 and 0.675: x.l = 1 and x.r = 0 become 1.1
                // and -0.25, then about 0.874 and -0.199 after the repeat gain. At Travel 0 both
                // sides pass unchanged.
                const __m128 mid = _mm_mul_ps(_mm_add_ps(quad(x.l, q), quad(x.r, q)), midFactor);
                const __m128 side = _mm_mul_ps(_mm_sub_ps(quad(x.l, q), quad(x.r, q)), sideFactor);
                setQuad(pushed.l, q, _mm_mul_ps(_mm_add_ps(mid, side), repeatGain));
                setQuad(pushed.r, q, _mm_mul_ps(_mm_sub_ps(mid, side), repeatGain));
            });
        pushBlock(engine.echoL, pushed.l);
        pushBlock(engine.echoR, pushed.r);
    }

    void afterShadow(StereoBlock& x, const FrameSeries&)
    {
        StereoBlock roomOut;
        room(x, roomOut);
        forEachQuad(
            [&](uint32_t q)
            {
                setQuad(x.l, q, _mm_add_ps(quad(x.l, q), quad(roomOut.l, q)));
                setQuad(x.r, q, _mm_add_ps(quad(x.r, q), quad(roomOut.r, q)));
            });
        // x already includes the room here, so the echo repeats it too. The 0.8 applies to the
        // output alone; the feedback inside echo() uses the repeats at full level.
        StereoBlock echoOut;
        echo(x, echoOut);
        const __m128 echoLevel = splat(0.8f);
        forEachQuad(
            [&](uint32_t q)
            {
                setQuad(x.l, q, _mm_add_ps(quad(x.l, q), _mm_mul_ps(echoLevel, quad(echoOut.l, q))));
                setQuad(x.r, q, _mm_add_ps(quad(x.r, q), _mm_mul_ps(echoLevel, quad(echoOut.r, q))));
            });
    }

    // Without this the next sub-block would start the glide from the old position.
    void save(SpatialEngine& e) const { e.echoDelay = echoDelay; }
};

} // namespace plonvar

#endif
