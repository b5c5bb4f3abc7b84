// Properties of the whole engine: the fast form against the reference form, host block sizes, in-place
// buffers, denormals after long silence and the end-of-call flush.

#include "EngineTestSupport.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

using namespace plonvar;
using namespace plonvar::test;

namespace
{

constexpr double kRate = 48000.0;

// Mode All with every card sounding, panned and moving, from the first frame on.
void busySettings(SpatialEngine& e)
{
    e.params[kParamMode] = 1.0f;
    e.params[kParamClosePan] = -40.0f;
    e.params[kParamClosePunch] = 80.0f;
    e.params[kParamCloseDrive] = 20.0f;
    e.params[kParamFarPan] = 70.0f;
    e.params[kParamFarFeedback] = 70.0f;
    e.params[kParamFarTravel] = 60.0f;
    e.params[kParamFarAwayPan] = -90.0f;
    e.params[kParamFarAwaySize] = 100.0f;
    e.params[kParamFarAwayDecay] = 8.0f;
}

// A schedule of parameter moves between calls, the same for every engine it is applied to: move k is made
// before the first call that starts at or after kMoveAt48k[k] frames at 48 kHz, scaled to the rate.
constexpr size_t kMoveCount = 4;
constexpr size_t kMoveAt48k[kMoveCount] = {10240, 51200, 102400, 153600};

void moveParameters(SpatialEngine& e, size_t move)
{
    switch (move)
    {
    case 0:
        e.params[kParamFarAwaySize] = 20.0f; // the size scale glides for a while
        e.params[kParamClosePan] = 60.0f;
        break;
    case 1:
        e.params[kParamFarTime] = 90.0f;
        e.params[kParamFarAwayPan] = 100.0f;
        e.params[kParamPlonvar] = -50.0f;
        break;
    case 2:
        e.params[kParamClosePresence] = -4.0f;
        e.params[kParamFarAwayDecay] = 0.3f;
        e.params[kParamOutput] = -3.0f;
        e.params[kParamCloseDrive] = 0.0f; // the fast form runs the Close filters another way without drive
        break;
    default:
        e.params[kParamFarAwayFade] = 90.0f;
        e.params[kParamFarPan] = -100.0f;
        break;
    }
}

Stereo runWithMoves(ProcessFunction process, const Stereo& in, double rate = kRate, uint32_t block = 256)
{
    const DenormalsOff denormalsOff;
    const auto engine = makeEngine(rate, busySettings);
    Stereo out(in.size());
    size_t move = 0;
    for (size_t pos = 0; pos < in.size(); pos += block)
    {
        // A loop, because several moves can fall due before one call. At 2000 Hz the first is due
        // at frame 426.7 and, with blocks of 256, is made before the call at 512.
        while (move < kMoveCount
               && static_cast<double>(pos) >= static_cast<double>(kMoveAt48k[move]) * rate / kRate)
            moveParameters(*engine, move++);
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(block, in.size() - pos));
        const float* const inputs[2] = {in.l.data() + pos, in.r.data() + pos};
        float* const outputs[2] = {out.l.data() + pos, out.r.data() + pos};
        process(*engine, inputs, outputs, n);
    }
    return out;
}

// The largest difference between the two forms' outputs, and the reference form's peak.
struct FormsDifference
{
    float worst = 0.0f;
    float peak = 0.0f;
};

// The fast form on the x86-64 baseline, and the wide one where this processor runs it.
struct FastFormCase
{
    const char* name;
    ProcessFunction process;
};

std::vector<FastFormCase> fastForms()
{
    std::vector<FastFormCase> forms = {{"baseline form", processEngineBaseline}};
    if (engineRunsWide())
        forms.push_back({"wide form", processEngineWide});
    return forms;
}

FormsDifference compareForms(ProcessFunction process, const Stereo& in, double rate = kRate,
                             uint32_t block = 256)
{
    const Stereo reference = runWithMoves(processEngineReference, in, rate, block);
    const Stereo fast = runWithMoves(process, in, rate, block);
    FormsDifference d;
    d.peak = std::max(peakOf(reference.l), peakOf(reference.r));
    for (size_t i = 0; i < in.size(); ++i)
        d.worst = std::max(
            d.worst, std::max(std::fabs(fast.l[i] - reference.l[i]), std::fabs(fast.r[i] - reference.r[i])));
    return d;
}

} // namespace

TEST(EngineForms, FastFormStaysWithin1e5OfThePeakOfTheReferenceForm)
{
    const Stereo in = noise(256 * 1125, 0.5f, 11); // 6 s
    for (const FastFormCase& form : fastForms())
    {
        const FormsDifference d = compareForms(form.process, in);
        EXPECT_GT(d.peak, 0.1f);
        RecordProperty(std::string("largest_difference ") + form.name, std::to_string(d.worst));
        EXPECT_LE(d.worst, 1e-5f * d.peak)
            << form.name << ": largest difference " << d.worst << " at peak " << d.peak;
    }
}

// Low rates, where some of the fast form's sub-blocks run frame by frame because their delays are too
// short, high rates, and host blocks that leave sub-blocks shorter than 16 frames.
struct FormsCase
{
    double rate;
    uint32_t block;
};

class EngineFormsAt : public ::testing::TestWithParam<FormsCase>
{
};

TEST_P(EngineFormsAt, FastFormStaysWithin1e5OfThePeakOfTheReferenceForm)
{
    const FormsCase c = GetParam();
    const Stereo in = noise(static_cast<size_t>(4.0 * c.rate), 0.5f, 12);
    for (const FastFormCase& form : fastForms())
    {
        const FormsDifference d = compareForms(form.process, in, c.rate, c.block);
        EXPECT_GT(d.peak, 0.1f);
        EXPECT_LE(d.worst, 1e-5f * d.peak)
            << form.name << ": largest difference " << d.worst << " at peak " << d.peak;
    }
}

// A block of 100 frames is six sub-blocks of 16 and a rest of 4. At 2000 Hz a frame lasts half a
// millisecond, so delays shrink to very few frames.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, EngineFormsAt,
                         ::testing::Values(FormsCase {2000.0, 256}, FormsCase {8000.0, 64},
                                           FormsCase {44100.0, 100}, FormsCase {96000.0, 256},
                                           FormsCase {192000.0, 512}));

namespace
{

Stereo runInBlocks(const Stereo& in, const std::vector<uint32_t>& pattern, ProcessFunction process)
{
    const DenormalsOff denormalsOff;
    const auto engine = makeEngine(kRate);
    busySettings(*engine); // set after preparation, so every glide starts moving at frame 0
    Stereo out(in.size());
    size_t pos = 0;
    for (size_t k = 0; pos < in.size(); ++k)
    {
        const uint32_t n
            = static_cast<uint32_t>(std::min<size_t>(pattern[k % pattern.size()], in.size() - pos));
        const float* const inputs[2] = {in.l.data() + pos, in.r.data() + pos};
        float* const outputs[2] = {out.l.data() + pos, out.r.data() + pos};
        process(*engine, inputs, outputs, n);
        pos += n;
    }
    return out;
}

} // namespace

TEST(EngineBlocks, HostBlocksInMultiplesOf16GiveIdenticalOutput)
{
    const Stereo in = noise(48000 * 3, 0.5f, 5);
    for (const FastFormCase& form : fastForms())
    {
        const Stereo expected = runInBlocks(in, {256}, form.process);
        const std::vector<std::vector<uint32_t>> patterns
            = {{16}, {48}, {512}, {16, 32, 512, 64, 160, 496, 256}};
        for (const auto& pattern : patterns)
        {
            const Stereo out = runInBlocks(in, pattern, form.process);
            EXPECT_EQ(out.l, expected.l) << form.name << ", first block " << pattern[0];
            EXPECT_EQ(out.r, expected.r) << form.name << ", first block " << pattern[0];
        }
    }
}

TEST(EngineBlocks, InPlaceEqualsSeparateBuffers)
{
    const DenormalsOff denormalsOff;
    const Stereo in = noise(48000, 0.5f, 6);
    const auto separate = makeEngine(kRate, busySettings);
    const Stereo expected = run(*separate, in);

    const auto inPlace = makeEngine(kRate, busySettings);
    Stereo buffer = in;
    for (size_t pos = 0; pos < buffer.size(); pos += 256)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(256, buffer.size() - pos));
        // The same pointers serve as input and output, so the engine has to read a frame's input
        // before it writes over it. A card that still read the input after the mix was written
        // would change the result.
        float* const channels[2] = {buffer.l.data() + pos, buffer.r.data() + pos};
        processEngine(*inPlace, channels, channels, n);
    }
    EXPECT_EQ(buffer.l, expected.l);
    EXPECT_EQ(buffer.r, expected.r);
}

namespace
{

bool isSubnormal(float x)
{
    // Subnormal means nonzero but below the smallest normal float, about 1.18e-38; zero itself
    // does not count.
    return std::fpclassify(x) == FP_SUBNORMAL;
}

size_t countSubnormals(const std::vector<float>& v)
{
    size_t n = 0;
    for (float x : v)
        n += isSubnormal(x) ? 1 : 0;
    return n;
}

// Collects copies of the single-value states: filters, envelopes, glides and the oscillator phase.
// The list is written by hand, so a new recursive state is checked only once it is added here.
std::vector<float> smallStates(const SpatialEngine& e)
{
    std::vector<float> s;
    for (const CardState& c : e.cards)
    {
        for (const SvfState* f : {&c.lowPassL, &c.lowPassR, &c.highPassL, &c.highPassR})
        {
            s.push_back(f->ic1);
            s.push_back(f->ic2);
        }
        s.insert(s.end(),
                 {c.shadowL, c.shadowR, c.enable.value, c.level.value, c.width.value, c.pan.value,
                  c.itd.value, c.logCutoff.value});
    }
    for (const SvfState* f : {&e.closeShelfL, &e.closeBellL, &e.closeShelfR, &e.closeBellR})
    {
        s.push_back(f->ic1);
        s.push_back(f->ic2);
    }
    s.insert(s.end(),
             {e.punchFast, e.punchSlow, e.echoToneL, e.echoToneR, e.roomToneL, e.roomToneR, e.lfoPhase,
              e.sizeScale.value, e.echoDelay.value, e.outputGain.value, e.mix.value, e.thru.value,
              e.proximityDb.value, e.preDelay.value, e.reverbLevel.value});
    s.insert(s.end(), std::begin(e.reverbDamp), std::end(e.reverbDamp));
    return s;
}

} // namespace

TEST(EngineDenormals, NoStateIsSubnormalAfterLongSilence)
{
    const DenormalsOff denormalsOff;
    const auto engine = makeEngine(kRate, busySettings);
    run(*engine, noise(48000, 0.5f, 8));
    // The cards go quiet one by one and keep running on silence until they fall asleep.
    run(*engine, silence(48000 * 30));
    // Sleep is asserted first: it proves that the tails have run out and that the states below are
    // what the cards were left with.
    for (const CardState& card : engine->cards)
        EXPECT_TRUE(card.asleep);

    EXPECT_EQ(countSubnormals(smallStates(*engine)), 0u);
    // Pointers rather than copies, because the delay buffers are large. The vectors belong to the
    // engine, which outlives the list.
    std::vector<const std::vector<float>*> lines
        = {&engine->echoL.buffer,         &engine->echoR.buffer,        &engine->roomL.buffer,
           &engine->roomR.buffer,         &engine->preDelayL.buffer,    &engine->preDelayR.buffer,
           &engine->echoDiffuserL.buffer, &engine->echoDiffuserR.buffer};
    for (const DelayLine& line : engine->reverbLines)
        lines.push_back(&line.buffer);
    for (const AllpassLine& line : engine->reverbDiffusers)
        lines.push_back(&line.buffer);
    for (const CardState& card : engine->cards)
    {
        lines.push_back(&card.itdL.buffer);
        lines.push_back(&card.itdR.buffer);
    }
    for (const std::vector<float>* line : lines)
        EXPECT_EQ(countSubnormals(*line), 0u);
}

TEST(EngineDenormals, EndOfCallFlushZeroesTinyFilterStates)
{
    // Without flush-to-zero in the processor, the engine's own flush keeps the recursive states out of
    // the denormal range.
    const auto engine = makeEngine(kRate);
    // One sample from each kind of state, spread over cards and channels.
    float* const tiny[] = {&engine->cards[0].lowPassL.ic1,
                           &engine->cards[2].highPassR.ic2,
                           &engine->cards[1].shadowL,
                           &engine->closeBellR.ic1,
                           &engine->echoToneL,
                           &engine->roomToneR,
                           &engine->reverbDamp[5],
                           &engine->punchSlow};
    // 1e-25 is still a normal float, far above the subnormal range, so only a threshold in the
    // engine can turn it into zero.
    for (float* x : tiny)
        *x = 1e-25f;
    // Negative on purpose: the flush has to compare magnitudes, or every negative state would
    // count as tiny. The two values place the threshold between 1e-25 and 1e-19.
    engine->reverbDamp[6] = -1e-19f; // above the threshold: kept
    const float in = 0.0f;
    float out = 0.0f;
    const float* const inputs[2] = {&in, &in};
    float* const outputs[2] = {&out, &out};
    // Zero frames: no filter runs, so any change in a state comes from the flush, which has to
    // happen even in an empty call.
    processEngine(*engine, inputs, outputs, 0);
    for (float* x : tiny)
        EXPECT_EQ(*x, 0.0f);
    EXPECT_EQ(engine->reverbDamp[6], -1e-19f);
}
