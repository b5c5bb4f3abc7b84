// The frame loop: sub-blocks of 16 frames, the common chain of the three cards, the output stage and the
// meters.
//
// Within a sub-block the cards run one after the other over all its frames, each with its state in
// locals, and add into the frame sums in the order Close, Far, Far Away; the cards share no state, so
// this gives exactly what running the three cards frame by frame gives.
//
// The fast form's chain over whole sub-blocks lives in fast/; everything else here serves both forms.

#include "FrameContext.hpp"
#include "fast/StereoChain.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace plonvar
{

namespace
{

void beginCall(const SpatialEngine& engine, CallContext& ctx)
{
    ctx.rateD = engine.sampleRate;
    ctx.rate = static_cast<float>(engine.sampleRate);
    ctx.outputGainTarget = std::exp(0.05f * engine.params[kParamOutput] * 2.3025851f);
    const uint32_t oneSecond = static_cast<uint32_t>(engine.sampleRate);
    ctx.sleepLimit[kClose] = oneSecond;
    ctx.sleepLimit[kFar] = static_cast<uint32_t>(4.5 * engine.sampleRate); // the echo tail outlasts a second
    ctx.sleepLimit[kFarAway] = oneSecond;
    ctx.close = closeConstants(engine);
    ctx.far = farConstants(engine);
    ctx.farAway = farAwayConstants(engine);
}

// -------------------------------------------------------------------------------------------------------
// Sub-block controls

bool controlsUnchanged(const SpatialEngine& engine, const ControlMemo& memo)
{
    return memo.valid && memo.tempo == engine.tempo
        && std::memcmp(memo.params, engine.params, sizeof(memo.params)) == 0;
}

template<class Form> void updateTargets(SpatialEngine& engine, ControlMemo& memo)
{
    if (Form::kFast && controlsUnchanged(engine, memo))
        return;
    updateEngineTargets(engine);
    std::memcpy(memo.params, engine.params, sizeof(memo.params));
    memo.tempo = engine.tempo;
    memo.valid = true;
}

// The air cut-off glides in the logarithmic domain, one step per sub-block, asleep or awake.
template<class Form> void glideAirCutoffs(SpatialEngine& engine, CallContext& ctx)
{
    for (int32_t k = 0; k < kCardCount; ++k)
    {
        CardState& card = engine.cards[k];
        if (!Form::kFast || !(card.cutoffTarget == ctx.memo.cutoffTarget[k]))
        {
            ctx.memo.cutoffTarget[k] = card.cutoffTarget;
            ctx.memo.logCutoffTarget[k] = std::log(card.cutoffTarget);
        }
        const float logCutoff = card.logCutoff.step(ctx.memo.logCutoffTarget[k]);
        if (Form::kFast && logCutoff == ctx.memo.logCutoff[k])
            continue;
        ctx.memo.logCutoff[k] = logCutoff;
        card.lowPass = svfLowPass(std::exp(static_cast<double>(logCutoff)), ctx.rateD);
        ctx.lowPassGains[k] = svfGains(card.lowPass);
    }
    ctx.highPassGains = svfGains(engine.cards[kFarAway].highPass);
}

template<class Form> void refreshCloseFilters(SpatialEngine& engine, CallContext& ctx)
{
    CloseFilters& filters = ctx.closeFilters;
    const float db = engine.proximityDb.step(engine.proximityDbTarget);
    if (!Form::kFast || !(db == ctx.memo.proximityDb))
    {
        ctx.memo.proximityDb = db;
        filters.shelf = proximityShelf(db, ctx.rateD);
        filters.shelfGains = svfGains(filters.shelf);
    }

    const float presence = engine.params[kParamClosePresence];
    if (!Form::kFast || !(presence == ctx.memo.presence))
    {
        ctx.memo.presence = presence;
        filters.bell = presenceBell(presence, ctx.rateD);
        filters.bellGains = svfGains(filters.bell);
    }
}

template<class Form> void beginSubBlock(SpatialEngine& engine, CallContext& ctx)
{
    updateTargets<Form>(engine, ctx.memo);
    glideAirCutoffs<Form>(engine, ctx);
    refreshCloseFilters<Form>(engine, ctx);
    ctx.mixTarget = std::min(std::max(0.01f * engine.params[kParamMix], 0.0f), 1.0f);
}

// -------------------------------------------------------------------------------------------------------
// The common card chain

// The reference chain: every card frame by frame, every formula as it stands.

// A card's glides, filter states and inter-ear lines, held in locals while a sub-block runs.
struct CardVoice
{
    Smoother enable, width, level, pan, itd;
    SvfState lowPassL, lowPassR, highPassL, highPassR;
    float shadowL, shadowR;
    Ring itdL, itdR;
    uint32_t silentFrames;
    bool asleep;

    explicit CardVoice(CardState& card)
        : enable(card.enable)
        , width(card.width)
        , level(card.level)
        , pan(card.pan)
        , itd(card.itd)
        , lowPassL(card.lowPassL)
        , lowPassR(card.lowPassR)
        , highPassL(card.highPassL)
        , highPassR(card.highPassR)
        , shadowL(card.shadowL)
        , shadowR(card.shadowR)
        , itdL(card.itdL)
        , itdR(card.itdR)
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
        card.lowPassL = lowPassL;
        card.lowPassR = lowPassR;
        card.highPassL = highPassL;
        card.highPassR = highPassR;
        card.shadowL = shadowL;
        card.shadowR = shadowR;
        itdL.save(card.itdL);
        itdR.save(card.itdR);
        card.silentFrames = silentFrames;
        card.asleep = asleep;
    }
};

// Equal-power balance: the far side keeps c n of itself, the near side takes its own signal plus s times
// the far side's, times n.
void applyPan(float p, const PanLaw& law, float& l, float& r)
{
    const float inL = l;
    const float inR = r;
    if (p >= 0.0f)
    {
        l = law.c * law.n * inL;
        r = (inR + law.s * inL) * law.n;
    }
    else
    {
        r = law.c * law.n * inR;
        l = (inL + law.s * inR) * law.n;
    }
}

// Up to 0.6 ms of delay on the far side.
void applyInterEarDelay(CardVoice& v, float rate, float p, float a, float& l, float& r)
{
    const float itd = v.itd.step(rate * 0.0006f * a);
    v.itdL.push(l);
    v.itdR.push(r);
    if (p > 0.0f)
        l = v.itdL.readFractional(itd + 1.0f);
    else if (p < 0.0f)
        r = v.itdR.readFractional(itd + 1.0f);
}

// The far side loses some of its highs; the near side's state follows its signal so that a pan that
// crosses the centre stays smooth.
void applyHeadShadow(CardVoice& v, float coef, float p, float a, float& l, float& r)
{
    if (p > 0.0f)
    {
        v.shadowL += (l - v.shadowL) * coef;
        l = l + (v.shadowL - l) * a * 0.5f;
        v.shadowR = r;
    }
    else if (p < 0.0f)
    {
        v.shadowR += (r - v.shadowR) * coef;
        r = r + (v.shadowR - r) * a * 0.5f;
        v.shadowL = l;
    }
    else
    {
        v.shadowL = l;
        v.shadowR = r;
    }
}

// A card sleeps after more than its limit of frames with silent input and output.
void countSilence(CardVoice& v, float inLevel, float peak, uint32_t limit)
{
    if (inLevel < kSilence && peak < kSilence)
    {
        ++v.silentFrames;
        if (v.silentFrames > limit)
            v.asleep = true;
    }
    else
    {
        v.silentFrames = 0;
    }
}

// What each card adds to the common chain: the Close stage before the air low-pass, the Far card's room
// and echo or the Far Away reverb and thin high-pass after the head shadow.
template<int32_t kCard> struct CardEffect;

template<> struct CardEffect<kClose>
{
    CloseVoice voice;

    explicit CardEffect(SpatialEngine& engine)
        : voice(engine)
    {
    }

    void beforeAir(CallContext& ctx, float& l, float& r)
    {
        closeStage(voice, ctx.close, ctx.closeFilters, l, r);
    }
    void afterShadow(CallContext&, CardVoice&, float, float, float, float&, float&) { }
    void save(SpatialEngine& engine) const { voice.save(engine); }
};

template<> struct CardEffect<kFar>
{
    FarVoice voice;

    explicit CardEffect(SpatialEngine& engine)
        : voice(engine)
    {
    }

    void beforeAir(CallContext&, float&, float&) { }

    void afterShadow(CallContext& ctx, CardVoice&, float, float, float, float& l, float& r)
    {
        farRoomAndEcho(voice, ctx.far, l, r);
    }

    void save(SpatialEngine& engine) const { voice.save(engine); }
};

template<> struct CardEffect<kFarAway>
{
    ReverbVoice voice;
    const SvfCoeffs& highPass;

    explicit CardEffect(SpatialEngine& engine)
        : voice(engine)
        , highPass(engine.cards[kFarAway].highPass)
    {
    }

    void beforeAir(CallContext&, float&, float&) { }

    void afterShadow(CallContext& ctx, CardVoice& card, float widthL, float widthR, float p, float& l,
                     float& r)
    {
        farAwayReverb(voice, ctx.farAway, widthL, widthR, p, l, r);
        l = svfTick(highPass, ctx.highPassGains, card.highPassL, l);
        r = svfTick(highPass, ctx.highPassGains, card.highPassR, r);
    }

    void save(SpatialEngine& engine) const { voice.save(engine); }
};

template<int32_t kCard> void runCard(SpatialEngine& engine, CallContext& ctx, SubBlock& sb)
{
    CardState& card = engine.cards[kCard];
    if (sleepsThrough(card, sb))
        return;

    CardVoice v(card);
    CardEffect<kCard> effect(engine);
    float peak = ctx.peaks.card[kCard];

    for (uint32_t j = 0; j < sb.frames; ++j)
    {
        const float inL = sb.in.l[j];
        const float inR = sb.in.r[j];
        if (staysAsleep(v.asleep, v.silentFrames, sb.inPeak[j], card.enableTarget))
            continue;

        const float e = v.enable.step(card.enableTarget);
        const float w = v.width.step(card.widthTarget);
        const float level = v.level.step(card.levelTarget);

        const float mid = (inL * e + inR * e) * 0.5f;
        const float side = (inL * e - inR * e) * 0.5f * w;
        float l = mid + side;
        float r = mid - side;
        const float widthL = l;
        const float widthR = r;

        effect.beforeAir(ctx, l, r);

        l = svfTick(card.lowPass, ctx.lowPassGains[kCard], v.lowPassL, l) * level;
        r = svfTick(card.lowPass, ctx.lowPassGains[kCard], v.lowPassR, r) * level;

        const float p = v.pan.step(card.panTarget);
        const float a = std::fabs(p);
        applyPan(p, panLaw(a), l, r);
        applyInterEarDelay(v, ctx.rate, p, a, l, r);
        applyHeadShadow(v, engine.headShadowCoef, p, a, l, r);

        effect.afterShadow(ctx, v, widthL, widthR, p, l, r);

        sb.acc.l[j] += l;
        sb.acc.r[j] += r;
        const float out = std::max(std::fabs(l), std::fabs(r));
        peak = std::max(peak, out);
        countSilence(v, sb.inPeak[j] * e, out, ctx.sleepLimit[kCard]);
    }

    ctx.peaks.card[kCard] = peak;
    v.save(card);
    effect.save(engine);
}

#ifdef PLONVAR_STEREO_CHAIN
// A card's output into the wet sums: a whole card's from its block, any other's from the frame loop.
template<int32_t kCard>
void addCard(CardBlock<kCard>& block, bool whole, SpatialEngine& engine, CallContext& ctx, SubBlock& sb)
{
    if (whole)
        block.addToSums(sb);
    else
        runCard<kCard>(engine, ctx, sb);
}

// The fast form runs each card over the whole sub-block where it can, and the others frame by frame. The
// Close card's chain, the longest in a row (envelopes, punch, shelf, bell), starts first and finishes
// last, so that the Far cards' work overlaps it; the cards add into the wet sums in their order.
PLONVAR_INLINE void runCardsFast(SpatialEngine& engine, CallContext& ctx, SubBlock& sb)
{
    CardBlock<kClose> close(engine, ctx);
    CardBlock<kFar> far(engine, ctx);
    CardBlock<kFarAway> farAway(engine, ctx);
    stepCardGlides(close.glides(), far.glides(), farAway.glides(), engine.cards, ctx.rate);
    const bool closeWhole = close.start(sb, true);
    const bool farWhole = far.start(sb);
    const bool farAwayWhole = farAway.start(sb);
    airLowPasses(farWhole ? &far.airLowPass() : nullptr, farAwayWhole ? &farAway.airLowPass() : nullptr);
    if (farWhole)
        far.finish(sb);
    if (farAwayWhole)
        farAway.finish(sb);
    if (closeWhole)
    {
        close.completeStart();
        closeFiltersAndAirLowPass(engine, ctx, close.airLowPass());
        close.finish(sb);
    }
    addCard(close, closeWhole, engine, ctx, sb);
    addCard(far, farWhole, engine, ctx, sb);
    addCard(farAway, farAwayWhole, engine, ctx, sb);
}
#endif

template<class Form> void runCards(SpatialEngine& engine, CallContext& ctx, SubBlock& sb)
{
#ifdef PLONVAR_STEREO_CHAIN
    if (Form::kFast)
    {
        runCardsFast(engine, ctx, sb);
        return;
    }
#endif
    runCard<kClose>(engine, ctx, sb);
    runCard<kFar>(engine, ctx, sb);
    runCard<kFarAway>(engine, ctx, sb);
}

// -------------------------------------------------------------------------------------------------------
// Input and output stage

// The glides of output gain, mix and thru, the dry thru path into the wet sums, and the input peaks.
void takeInputFrames(SpatialEngine& engine, CallContext& ctx, SubBlock& sb, const float* inL,
                     const float* inR)
{
    Smoother outputGain = engine.outputGain;
    Smoother mix = engine.mix;
    Smoother thru = engine.thru;
    sb.loudestInput = 0.0f;
    for (uint32_t j = 0; j < sb.frames; ++j)
    {
        sb.outputGain[j] = outputGain.step(ctx.outputGainTarget);
        sb.mix[j] = mix.step(ctx.mixTarget);
        const float t = thru.step(engine.thruTarget);

        sb.in.l[j] = inL[j];
        sb.in.r[j] = inR[j];
        sb.acc.l[j] = inL[j] * t;
        sb.acc.r[j] = inR[j] * t;
        ctx.peaks.inL = std::max(ctx.peaks.inL, std::fabs(inL[j]));
        ctx.peaks.inR = std::max(ctx.peaks.inR, std::fabs(inR[j]));
        sb.inPeak[j] = std::max(std::fabs(inL[j]), std::fabs(inR[j]));
        sb.loudestInput = std::max(sb.loudestInput, sb.inPeak[j]);
    }
    engine.outputGain = outputGain;
    engine.mix = mix;
    engine.thru = thru;
}

template<class Form>
void takeInput(SpatialEngine& engine, CallContext& ctx, SubBlock& sb, const float* inL, const float* inR)
{
#ifdef PLONVAR_STEREO_CHAIN
    if (Form::kFast && sb.frames == kControlRateFrames)
    {
        takeInputBlock(engine, ctx, sb, inL, inR);
        return;
    }
#endif
    takeInputFrames(engine, ctx, sb, inL, inR);
}

// Limits to +-8; a value that is not a number becomes silence.
float limitOutput(float x)
{
    if (x >= 8.0f)
        return 8.0f;
    if (x <= -8.0f)
        return -8.0f;
    if (std::isnan(x))
        return 0.0f;
    return x;
}

// The wet sums times the output gain, mixed with the dry input and limited.
void writeOutput(CallContext& ctx, const SubBlock& sb, float* outL, float* outR)
{
    for (uint32_t j = 0; j < sb.frames; ++j)
    {
        const float l = limitOutput((sb.acc.l[j] * sb.outputGain[j] - sb.in.l[j]) * sb.mix[j] + sb.in.l[j]);
        const float r = limitOutput((sb.acc.r[j] * sb.outputGain[j] - sb.in.r[j]) * sb.mix[j] + sb.in.r[j]);
        outL[j] = l;
        outR[j] = r;
        ctx.peaks.outL = std::max(ctx.peaks.outL, std::fabs(l));
        ctx.peaks.outR = std::max(ctx.peaks.outR, std::fabs(r));
    }
}

template<class Form> void writeOutputOf(CallContext& ctx, const SubBlock& sb, float* outL, float* outR)
{
#ifdef PLONVAR_STEREO_CHAIN
    if (Form::kFast && sb.frames == kControlRateFrames)
    {
        writeOutputBlock(ctx, sb, outL, outR);
        return;
    }
#endif
    writeOutput(ctx, sb, outL, outR);
}

template<class Form>
void runSubBlock(SpatialEngine& engine, CallContext& ctx, const float* const inputs[2],
                 float* const outputs[2], uint32_t start, uint32_t frames)
{
    SubBlock sb;
    sb.frames = frames;
    takeInput<Form>(engine, ctx, sb, inputs[0] + start, inputs[1] + start);
    runCards<Form>(engine, ctx, sb);
    writeOutputOf<Form>(ctx, sb, outputs[0] + start, outputs[1] + start);
}

// -------------------------------------------------------------------------------------------------------
// End of call

void updateMeters(SpatialEngine& engine, const Peaks& peaks, uint32_t frames)
{
    const float decay = std::pow(engine.meterDecay, static_cast<float>(frames));
    const float levels[kParamEchoTime - kParamInMeterL] = {
        peaks.inL,          peaks.inR,        peaks.outL,           peaks.outR,
        peaks.card[kClose], peaks.card[kFar], peaks.card[kFarAway],
    };
    for (uint32_t i = kParamInMeterL; i < kParamEchoTime; ++i)
        engine.params[i] = std::max(engine.params[i] * decay, levels[i - kParamInMeterL]);
}

void flushSvfState(SvfState& s)
{
    flushTiny(s.ic1);
    flushTiny(s.ic2);
}

void flushSmallStates(SpatialEngine& engine)
{
    for (CardState& card : engine.cards)
    {
        flushSvfState(card.lowPassL);
        flushSvfState(card.lowPassR);
        flushSvfState(card.highPassL);
        flushSvfState(card.highPassR);
        flushTiny(card.shadowL);
        flushTiny(card.shadowR);
    }
    flushSvfState(engine.closeShelfL);
    flushSvfState(engine.closeBellL);
    flushSvfState(engine.closeShelfR);
    flushSvfState(engine.closeBellR);
    flushTiny(engine.echoToneL);
    flushTiny(engine.echoToneR);
    flushTiny(engine.roomToneL);
    flushTiny(engine.roomToneR);
    for (float& x : engine.reverbDamp)
        flushTiny(x);
    flushTiny(engine.punchFast);
    flushTiny(engine.punchSlow);
}

template<class Form>
void runEngineWith(SpatialEngine& engine, CallContext& ctx, const float* const inputs[2],
                   float* const outputs[2], uint32_t frames)
{
    ctx.peaks = Peaks();
    beginCall(engine, ctx);

    for (uint32_t start = 0; start < frames; start += kControlRateFrames)
    {
        beginSubBlock<Form>(engine, ctx);
        runSubBlock<Form>(engine, ctx, inputs, outputs, start, std::min(kControlRateFrames, frames - start));
    }

    updateMeters(engine, ctx.peaks, frames);
    flushSmallStates(engine);
}

// With the context the engine keeps from call to call; an engine that was never prepared has none.
template<class Form>
void runEngine(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2], uint32_t frames)
{
    if (engine.context)
    {
        runEngineWith<Form>(engine, *engine.context, inputs, outputs, frames);
        return;
    }
    CallContext ctx;
    runEngineWith<Form>(engine, ctx, inputs, outputs, frames);
}

} // namespace

#ifdef PLONVAR_WIDE_FORM
// Built in the namespace plonvar_wide (fast/WideForm.cpp).
void processEngineWide(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                       uint32_t frames)
{
    runEngine<FastForm>(engine, inputs, outputs, frames);
}
#else
#ifdef PLONVAR_HAS_WIDE_FORM
} // namespace plonvar

namespace plonvar_wide
{
struct SpatialEngine;
void processEngineWide(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                       uint32_t frames);
} // namespace plonvar_wide

namespace plonvar
{

void processEngineWide(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                       uint32_t frames)
{
    plonvar_wide::processEngineWide(reinterpret_cast<plonvar_wide::SpatialEngine&>(engine), inputs, outputs,
                                    frames);
}
#else
void processEngineWide(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                       uint32_t frames)
{
    processEngineBaseline(engine, inputs, outputs, frames);
}
#endif

void processEngineBaseline(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                           uint32_t frames)
{
    runEngine<FastForm>(engine, inputs, outputs, frames);
}

#ifdef PLONVAR_HAS_WIDE_FORM
namespace
{
// Asked once, when the module loads, so that processing takes no guard of a static.
const bool kRunsWide = engineRunsWide();
} // namespace
#endif

void processEngine(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                   uint32_t frames)
{
#ifdef PLONVAR_HAS_WIDE_FORM
    if (kRunsWide)
    {
        processEngineWide(engine, inputs, outputs, frames);
        return;
    }
#endif
    processEngineBaseline(engine, inputs, outputs, frames);
}

bool engineRunsWide()
{
#ifdef PLONVAR_HAS_WIDE_FORM
    // The processor's and the system's support of the 256-bit registers, which the wide form needs.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

void processEngineReference(SpatialEngine& engine, const float* const inputs[2], float* const outputs[2],
                            uint32_t frames)
{
    runEngine<ReferenceForm>(engine, inputs, outputs, frames);
}
#endif

} // namespace plonvar
