// Pointer input on the main panel: the hit test, button presses and releases, knob and source drags,
// hover with its cursors, and the wheel. Positions are design units.

#include "EditorModel.hpp"

#include "DistanceGeometry.hpp"
#include "KnobScale.hpp"

#include <algorithm>
#include <cmath>

namespace plonvar
{

namespace
{

// Hit circles reach this far outside a knob's rim: more for the large macro knob.
constexpr float kMacroKnobHitMargin = 24.0f;
constexpr float kKnobHitMargin = 9.0f;

// The part of the distance view in which sources can be hit; a source hits within 14 units of its dot.
constexpr float kViewLeft = 24.0f;
constexpr float kViewRight = 936.0f;
constexpr float kViewTop = 268.0f;
constexpr float kViewBottom = 482.0f;
constexpr float kSourceHitRadiusSquared = 196.0f;

// Two presses on one target at most this far apart are a double-click.
constexpr uint32_t kDoubleClickMs = 349;

constexpr uint32_t kLeftButton = 1;
constexpr uint32_t kShiftBit = 1;
constexpr uint32_t kControlBit = 2;

// Vertical travel that moves a knob through its whole range.
constexpr float kKnobDragSpan = 220.0f;
constexpr float kMacroDragSpan = 300.0f;
constexpr float kFineDragSpan = 1000.0f;

// With Shift a source follows a fifth of the pointer's movement.
constexpr float kFineSourceFactor = 0.2f;

// Keeps the direction of a source on or below the centre line finite and sideways.
constexpr float kUpwardBias = 0.000001f;

// Wheel steps in knob position per unit of vertical delta.
constexpr float kWheelStep = 0.025f;
constexpr float kFineWheelStep = 0.004f;

// Window sizes of the SIZE button: the first scale whose width (less a hundredth) is above the current
// width, else the smallest again.
constexpr double kSizeScales[] = {0.75, 1.0, 1.25, 1.5};
constexpr double kSizeScaleTolerance = 0.01;

constexpr int32_t kSourceDragBase = 100;

constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorHand = 3;
constexpr int32_t kCursorUpDown = 6;

float clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

// A source's depth fraction without the macro: its card's third of the scale plus its distance.
float sourceDepth(const float* values, int32_t card)
{
    const float d = clamp01(values[cardParam(card, kCardDistance)] * 0.01f);
    return clamp01((static_cast<float>(card) + d) / 3.0f);
}

} // namespace

// --- hit test ------------------------------------------------------------------------------------------

ControlId EditorModel::hitTest(float x, float y, int32_t& card, int32_t& control) const
{
    card = -1;
    control = -1;

    for (int32_t i = 0; i < fControlCount; ++i)
    {
        const KnobControl& knob = fControls[i];
        const float margin = knob.style == KnobStyle::MacroKnob ? kMacroKnobHitMargin : kKnobHitMargin;
        const float reach = knob.radius + margin;
        const float dx = x - knob.x;
        const float dy = y - knob.y;
        if (dx * dx + dy * dy <= reach * reach)
        {
            control = i;
            return ControlId::Knob;
        }
    }

    // Close first: it is drawn on top of the others.
    if (kViewLeft <= x && x < kViewRight && kViewTop <= y && y < kViewBottom)
    {
        for (int32_t c = 0; c < kCardCount; ++c)
        {
            const ViewPoint dot = sourceDotPosition(fValues, c);
            const float dx = x - dot.x;
            const float dy = y - dot.y;
            if (dx * dx + dy * dy <= kSourceHitRadiusSquared)
            {
                card = c;
                return ControlId::Source;
            }
        }
    }

    struct Target
    {
        const HitRect* rect;
        ControlId id;
    };
    const Target header[] = {
        {&fPrevPresetRect, ControlId::PrevPreset}, {&fNextPresetRect, ControlId::NextPreset},
        {&fPresetNameRect, ControlId::PresetName}, {&fSaveRect, ControlId::Save},
        {&fModeActiveRect, ControlId::ModeActive}, {&fModeAllRect, ControlId::ModeAll},
        {&fPowerRect, ControlId::Power},           {&fSizeRect, ControlId::Size},
    };
    for (const Target& target : header)
    {
        if (target.rect->contains(x, y))
            return target.id;
    }

    for (int32_t c = 0; c < kCardCount; ++c)
    {
        const Target cardTargets[] = {
            {&fSoloRect[c], ControlId::Solo},
            {&fBypassRect[c], ControlId::Bypass},
            {&fCardHeaderRect[c], ControlId::CardHeader},
        };
        for (const Target& target : cardTargets)
        {
            if (target.rect->contains(x, y))
            {
                card = c;
                return target.id;
            }
        }
    }

    return ControlId::None;
}

// --- buttons -------------------------------------------------------------------------------------------

bool EditorModel::mouseButton(uint32_t button, bool press, float x, float y, uint32_t modifiers,
                              uint32_t timeMs)
{
    if (button != kLeftButton)
        return false;

    if (!press)
    {
        // A release ends the drag, whatever overlay has opened since the press.
        endDrag();
        return true;
    }

    // A drag still recorded here lost its release to another window: its gestures end first, so that
    // the host never sees a begin without its end.
    endDrag();

    // The overlays take every press while they are open.
    if (fDialogOpen)
    {
        dialogPress(x, y);
        return true;
    }
    if (fBrowserOpen)
    {
        browserPress(x, y);
        return true;
    }

    int32_t card = -1;
    int32_t control = -1;
    const ControlId id = hitTest(x, y, card, control);

    // The difference of two time stamps in unsigned arithmetic stays right across a wrap of the clock.
    const bool doubleClick = id == fLastClickId && control == fLastClickControl && card == fLastClickCard
        && timeMs - fLastClickTime <= kDoubleClickMs;
    fLastClickId = id;
    fLastClickControl = control;
    fLastClickCard = card;
    fLastClickTime = timeMs;

    const bool reset = doubleClick || (modifiers & kControlBit) != 0;

    switch (id)
    {
    case ControlId::None:
        return false;

    case ControlId::Knob:
    {
        const uint32_t p = static_cast<uint32_t>(fControls[control].parameter);
        if (reset)
        {
            changeParameter(p, kParameterDefs[p].defaultValue);
            fLastClickId = static_cast<ControlId>(-1);
            return true;
        }
        fDragTarget = control;
        fDragStartY = y;
        fDragStartPosition = normalizeParameter(p, fValues[p]);
        sendEditParameter(p, true);
        requestRepaint();
        return true;
    }

    case ControlId::Source:
    {
        const uint32_t pan = cardParam(card, kCardPan);
        const uint32_t distance = cardParam(card, kCardDistance);
        if (reset)
        {
            changeParameter(pan, kParameterDefs[pan].defaultValue);
            changeParameter(distance, kParameterDefs[distance].defaultValue);
            fLastClickId = static_cast<ControlId>(-1);
            return true;
        }

        // In mode Active a press on a source makes its card the active one.
        if (!isAllCardsMode(fValues) && activeCardIndex(fValues) != card)
            changeParameter(kParamActiveCard, static_cast<float>(card));

        fDragTarget = kSourceDragBase + card;
        fDragStartX = x;
        fDragStartY = y;
        fDragStartDepth = sourceDepth(fValues, card);
        fDragStartPan = fValues[pan] * 0.01f;
        sendEditParameter(pan, true);
        sendEditParameter(distance, true);
        return true;
    }

    case ControlId::Power:
        changeParameter(kParamBypass, fBypassed ? 0.0f : 1.0f);
        return true;

    case ControlId::PrevPreset:
    case ControlId::NextPreset:
    {
        const int32_t n = static_cast<int32_t>(fPresets.size());
        const int32_t i = fCurrentPreset;
        int32_t next;
        if (i >= 0)
        {
            const int32_t step = id == ControlId::NextPreset ? 1 : -1;
            next = ((i + step) % n + n) % n;
        }
        else
        {
            // With no current entry the arrows start from the ends of the list.
            next = id == ControlId::NextPreset ? 0 : n - 1;
        }
        applyPreset(next);
        return true;
    }

    case ControlId::PresetName:
        fBrowserOpen = true;
        fBrowserScroll = 0.0f;
        fBrowserHoverIndex = fCurrentPreset;
        fPendingDelete = -1;
        requestRepaint();
        return true;

    case ControlId::Save:
        openSaveDialog();
        return true;

    case ControlId::Size:
    {
        const double width = static_cast<double>(windowWidth());
        double scale = kSizeScales[0];
        for (const double k : kSizeScales)
        {
            if (width < (k - kSizeScaleTolerance) * static_cast<double>(kDesignWidth))
            {
                scale = k;
                break;
            }
        }
        requestWindowSize(static_cast<uint32_t>(std::lround(static_cast<double>(kDesignWidth) * scale)),
                          static_cast<uint32_t>(std::lround(static_cast<double>(kDesignHeight) * scale)));
        return true;
    }

    case ControlId::ModeActive:
        changeParameter(kParamMode, static_cast<float>(Mode::Active));
        return true;

    case ControlId::ModeAll:
        changeParameter(kParamMode, static_cast<float>(Mode::All));
        return true;

    case ControlId::Solo:
    case ControlId::Bypass:
    {
        const uint32_t p = cardParam(card, id == ControlId::Solo ? kCardSolo : kCardBypass);
        changeParameter(p, isToggleOn(fValues[p]) ? 0.0f : 1.0f);
        return true;
    }

    case ControlId::CardHeader:
        if (!isAllCardsMode(fValues))
            changeParameter(kParamActiveCard, static_cast<float>(card));
        return true;
    }

    return false;
}

void EditorModel::endDrag()
{
    if (fDragTarget < 0)
        return;

    if (fDragTarget >= kSourceDragBase)
    {
        const int32_t c = fDragTarget - kSourceDragBase;
        sendEditParameter(cardParam(c, kCardPan), false);
        sendEditParameter(cardParam(c, kCardDistance), false);
    }
    else
    {
        sendEditParameter(static_cast<uint32_t>(fControls[fDragTarget].parameter), false);
    }
    fDragTarget = -1;
    requestRepaint();
}

bool EditorModel::toDesignUnits(double px, double py, float& x, float& y) const
{
    const uint32_t width = windowWidth();
    if (width == 0)
        return false;

    const double scale = static_cast<double>(width) / static_cast<double>(kDesignWidth);
    x = static_cast<float>(px / scale);
    y = static_cast<float>(py / scale);
    return true;
}

// --- motion --------------------------------------------------------------------------------------------

bool EditorModel::pointerMotion(float x, float y, uint32_t modifiers)
{
    const bool fine = (modifiers & kShiftBit) != 0;

    if (fDragTarget >= kSourceDragBase)
    {
        // The source moves by the pointer's movement since the press, so the pointer keeps its offset
        // from the dot. (u, w) is the dot's new offset from the listener in half-axis units, w upward.
        const int32_t c = fDragTarget - kSourceDragBase;
        const uint32_t pan = cardParam(c, kCardPan);
        const uint32_t distance = cardParam(c, kCardDistance);

        const float f = fine ? kFineSourceFactor : 1.0f;
        const float g0 = depthToFraction(fDragStartDepth);
        const float theta0 = kMaxDirection * fDragStartPan;
        const float u = (kViewHalfWidth * g0 * std::sin(theta0) + f * (x - fDragStartX)) / kViewHalfWidth;
        const float w = (kViewHalfHeight * g0 * std::cos(theta0) - f * (y - fDragStartY)) / kViewHalfHeight;

        // Below the centre line counts as on it: the direction turns fully sideways.
        const float theta = std::atan2(u, std::max(w, 0.0f) + kUpwardBias);
        const float g = std::sqrt(u * u + w * w);

        // Each clamp tests for the inside of its range, so that a position that is not a number ends at
        // the lower bound instead of reaching the host.
        float q;
        if (g >= 1.0f)
            q = 1.0f;
        else if (g > kListenerFraction)
            q = (g - kListenerFraction) / (1.0f - kListenerFraction);
        else
            q = 0.0f;

        // Pan to one decimal.
        float panValue;
        if (theta >= kMaxDirection)
            panValue = 100.0f;
        else if (theta > -kMaxDirection)
            panValue = static_cast<float>(roundHalfAway(1000.0f * theta / kMaxDirection)) / 10.0f;
        else
            panValue = -100.0f;

        // A source stays within its own card's third of the depth scale.
        const float t = 3.0f * q - static_cast<float>(c);
        float distanceValue;
        if (t >= 1.0f)
            distanceValue = 100.0f;
        else if (t > 0.0f)
            distanceValue = 100.0f * t;
        else
            distanceValue = 0.0f;

        fValues[pan] = panValue;
        sendParameterValue(pan, panValue);
        fValues[distance] = distanceValue;
        sendParameterValue(distance, distanceValue);
        requestRepaint();
        return true;
    }

    if (fDragTarget >= 0)
    {
        // Measured from the press and clamped only by denormalizeParameter, so going past an end and
        // back returns the same value at the same height.
        const KnobControl& knob = fControls[fDragTarget];
        const uint32_t p = static_cast<uint32_t>(knob.parameter);
        const float span = fine                  ? kFineDragSpan
            : knob.style == KnobStyle::MacroKnob ? kMacroDragSpan
                                                 : kKnobDragSpan;
        const float value = denormalizeParameter(p, fDragStartPosition + (fDragStartY - y) / span);
        if (value != fValues[p])
        {
            fValues[p] = value;
            sendParameterValue(p, value);
            requestRepaint();
        }
        return true;
    }

    if (fDialogOpen)
    {
        dialogMotion(x, y);
        return true;
    }
    if (fBrowserOpen)
    {
        browserMotion(x, y);
        return true;
    }

    int32_t card = -1;
    int32_t control = -1;
    const ControlId id = hitTest(x, y, card, control);
    if (id == fHoverId && card == fHoverCard && control == fHoverControl)
        return false;

    fHoverId = id;
    fHoverCard = card;
    fHoverControl = control;

    int32_t cursor = kCursorHand;
    if (id == ControlId::None)
        cursor = kCursorArrow;
    else if (id == ControlId::Knob)
        cursor = kCursorUpDown;
    else if (id == ControlId::CardHeader && isAllCardsMode(fValues))
        cursor = kCursorArrow; // a card header selects nothing in mode All
    setPointerCursor(cursor);
    requestRepaint();
    return false;
}

// --- wheel ---------------------------------------------------------------------------------------------

bool EditorModel::wheel(float x, float y, uint32_t modifiers, float dy)
{
    // A wheel gesture inside a drag's open gesture would confuse the host: the drag has the pointer.
    if (fDragTarget >= 0)
        return true;

    if (fDialogOpen)
        return true;
    if (fBrowserOpen)
    {
        browserWheel(dy);
        return true;
    }

    int32_t card = -1;
    int32_t control = -1;
    const ControlId id = hitTest(x, y, card, control);

    uint32_t p;
    if (id == ControlId::Knob)
        p = static_cast<uint32_t>(fControls[control].parameter);
    else if (id == ControlId::Source)
        p = cardParam(card, kCardWidth); // the wheel over a source sets its width
    else
        return false;

    const ParameterDef& def = kParameterDefs[p];
    const float old = fValues[p];

    if (id == ControlId::Knob && def.kind == ParameterKind::Integer)
    {
        // One whole step per event, however far the wheel turned.
        float value = old;
        if (dy > 0.0f)
            value = old + 1.0f;
        else if (dy < 0.0f)
            value = old - 1.0f;
        value = std::min(std::max(value, def.minimum), def.maximum);
        if (value != old)
            changeParameter(p, value);
        return true;
    }

    const float step = (modifiers & kShiftBit) != 0 ? kFineWheelStep : kWheelStep;
    changeParameter(p, denormalizeParameter(p, normalizeParameter(p, old) + dy * step));
    return true;
}

} // namespace plonvar
