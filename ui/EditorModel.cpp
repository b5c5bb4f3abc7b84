/*
 * Holds the editor's copy of the host-visible state and moves it in two directions. User edits
 * enter through changeParameter, which stores them and passes them to the host hooks; host reports
 * enter through the two storeReported methods and are not sent back. Reported levels are kept raw,
 * and advanceMeters later turns them into the displayed values, using time since startClock. These
 * paths all end in a repaint request, except a state report under another key.
 */
#include "EditorModel.hpp"

#include <chrono>
#include <cstring>

namespace plonvar
{

EditorModel::EditorModel()
    : fControlCount(kLayoutControlCount)
{
    for (int32_t i = 0; i < kLayoutControlCount; ++i)
        fControls[i] = kControlLayout[i];
    // One blank entry follows the real controls, so fControls needs room for kLayoutControlCount +
    // 1; fControlCount leaves it out.
    fControls[kLayoutControlCount] = KnobControl {0, 0.0f, 0.0f, 0.0f, "", KnobStyle::CardKnob};

    for (int32_t card = 0; card < kCardCount; ++card)
    {
        fCardFirstControl[card] = kLayoutCardFirstControl[card];
        fCardControlCount[card] = kLayoutCardControlCount[card];
    }

    copyParameterDefaults(fValues);
}

void EditorModel::startClock()
{
    // Kept out of the constructor because a virtual call there would reach this class's clock, not
    // a derived override.
    fStartTime = clockNanoseconds();
}

int64_t EditorModel::clockNanoseconds() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void EditorModel::sendState(const char*, const char*) { }

void EditorModel::requestWindowSize(uint32_t, uint32_t) { }

void EditorModel::setPointerCursor(int32_t) { }

uint32_t EditorModel::windowWidth() const
{
    // At the design width the scale is 1, so pixels equal design units.
    return static_cast<uint32_t>(kDesignWidth);
}

void EditorModel::openPresetFolder() { }

void EditorModel::forgetPointerHover()
{
    // None (0) would not do here, as it is itself a value for a point.
    fHoverId = static_cast<ControlId>(-1);
    fHoverCard = -1;
    fHoverControl = -1;
}

void EditorModel::changeParameter(uint32_t index, float value)
{
    sendEditParameter(index, true);

    // An index matching neither branch leaves the local copy alone but still goes to the host.
    if (index < kControlParamCount)
        fValues[index] = value;
    else if (index == kParamBypass)
        fBypassed = value > 0.5f;

    sendParameterValue(index, value);
    sendEditParameter(index, false);
    requestRepaint();
}

void EditorModel::storeReportedParameter(uint32_t index, float value)
{
    // The order of these tests matters: the upper-bound checks rely on earlier branches having
    // taken the lower indices. Index kParamInMeterL + 2 lands in slot 2, Out L.
    if (index < kControlParamCount)
        fValues[index] = value;
    else if (index <= kParamOutMeterR)
        fMeterLevel[index - kParamInMeterL] = value;
    else if (index <= kParamFarAwayMeter)
        fCardMeterLevel[index - kParamCloseMeter] = value;
    else if (index == kParamEchoTime)
        fEchoMs = value;
    else if (index == kParamBypass)
        fBypassed = value > 0.5f;

    requestRepaint();
}

void EditorModel::storeReportedState(const char* key, const char* value)
{
    if (std::strcmp(key, "preset") != 0)
        return;

    // The text is kept even when no entry matches and fCurrentPreset becomes -1.
    fCurrentPresetText = value;
    fCurrentPreset = findPresetEntry(value);
    requestRepaint();
}

void EditorModel::advanceMeters()
{
    // Subtracting as integers first keeps precision that a large clock reading would lose as a
    // double.
    const double t = static_cast<double>(clockNanoseconds() - fStartTime) * 1e-9;

    // A clock reading at or before the previous one moves nothing down; a long pause counts as 0.1 s.
    double dt = t - fLastIdleTime;
    if (dt <= 0.0)
        dt = 0.0;
    else if (dt >= kMaxIdleStepSeconds)
        dt = kMaxIdleStepSeconds;
    fLastIdleTime = t;

    // The step cap keeps these factors below 1, so a fall cannot overshoot: at 0.1 s levelFall is
    // 0.8, taking 1.0 towards 0 down to 0.2.
    const float levelFall = static_cast<float>(kLevelFallRate * dt);
    const float cardFall = static_cast<float>(kCardFallRate * dt);

    for (int32_t i = 0; i < kLevelMeterCount; ++i)
    {
        const float raw = fMeterLevel[i];

        // Instant rise, exponential fall.
        if (raw > fMeterSmooth[i])
            fMeterSmooth[i] = raw;
        else
            fMeterSmooth[i] += (raw - fMeterSmooth[i]) * levelFall;

        // An expired peak drops to the raw level and starts a new hold there.
        if (raw > fMeterPeak[i] || t - fMeterPeakTime[i] > kPeakHoldSeconds)
        {
            fMeterPeak[i] = raw;
            fMeterPeakTime[i] = t;
        }
    }

    for (int32_t j = 0; j < kCardMeterCount; ++j)
    {
        const float raw = fCardMeterLevel[j];

        if (raw > fCardMeterSmooth[j])
            fCardMeterSmooth[j] = raw;
        else
            fCardMeterSmooth[j] += (raw - fCardMeterSmooth[j]) * cardFall;
    }

    requestRepaint();
}

} // namespace plonvar
