// The save dialog overlay: a veil, the panel with its shadow and accent strip, the title, the name field
// with the selection or the blinking caret, the status line, CANCEL and SAVE/REPLACE, and the key help.
// It records the two buttons' hit rectangles.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"
#include "PresetFormat.hpp"
#include "SaveDialogText.hpp"

#include <string>

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

// Text drawn on the accent fill of the SAVE button, and that fill while the pointer is on it.
const Color kButtonText(20, 18, 15);
const Color kSaveHover(250, 182, 84);

constexpr float kPanelX = 280.0f;
constexpr float kPanelY = 250.0f;
constexpr float kPanelWidth = 400.0f;
constexpr float kPanelHeight = 184.0f;
constexpr float kPanelRadius = 10.0f;
constexpr float kContentX = 304.0f;
constexpr float kFieldMiddle = 321.0f;

const Color& statusColour(StatusTone tone)
{
    switch (tone)
    {
    case StatusTone::Alert:
        return kAlert;
    case StatusTone::Accent:
        return kAccent;
    case StatusTone::Dim:
        break;
    }
    return kTextDim;
}

} // namespace

void PlonvarUI::drawSaveDialog()
{
    const std::string clean = sanitizePresetName(fTypedName);
    const bool exists = saveNameExists(fTypedName);

    // Veil
    beginPath();
    rect(0.0f, 0.0f, kDesignWidth, kDesignHeight);
    fillColor(Color(0, 0, 0, 0.5f));
    fill();

    // Shadow, only around the panel and 5 units lower
    beginPath();
    rect(268.0f, 238.0f, 424.0f, 214.0f);
    roundedRect(kPanelX, kPanelY, kPanelWidth, kPanelHeight, kPanelRadius);
    pathWinding(CW);
    fillPaint(boxGradient(kPanelX, kPanelY + 5.0f, kPanelWidth, kPanelHeight, kPanelRadius, 16.0f,
                          Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.0f)));
    fill();

    // Panel, border and top highlight
    beginPath();
    roundedRect(kPanelX, kPanelY, kPanelWidth, kPanelHeight, kPanelRadius);
    fillPaint(linearGradient(kPanelX, kPanelY, kPanelX, kPanelY + kPanelHeight, kPanelTop, kPanelBottom));
    fill();

    beginPath();
    roundedRect(kPanelX + 0.5f, kPanelY + 0.5f, kPanelWidth - 1.0f, kPanelHeight - 1.0f, kPanelRadius);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    beginPath();
    moveTo(290.0f, 251.5f);
    lineTo(670.0f, 251.5f);
    strokeColor(Color(255, 255, 255, 0.04f));
    stroke();

    // Accent strip: the top 4 units of a rounded rectangle, following the panel's rounded corners
    save();
    scissor(kPanelX, kPanelY, kPanelWidth, 4.0f);
    beginPath();
    roundedRect(kPanelX, kPanelY, kPanelWidth, 12.0f, kPanelRadius);
    fillColor(kAccent);
    fill();
    restore();

    // Title
    fontFaceId(fTitleFont);
    fontSize(15.0f);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    textLetterSpacing(3.5f);
    fillColor(kTextBright);
    text(kContentX, 286.0f, "SAVE PRESET", nullptr);

    // Field
    const HitRect& field = kDialogFieldRect;
    beginPath();
    roundedRect(field.x, field.y, field.width, field.height, 6.0f);
    fillColor(kWell);
    fill();
    strokeColor(kAccent.withAlpha(0.8f));
    strokeWidth(1.2f);
    stroke();

    // The name, scrolled so that its end stays in view
    save();
    scissor(306.0f, field.y, 348.0f, field.height);
    fontFaceId(fValueFont);
    fontSize(15.0f);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    float advance = 0.0f;
    if (!fTypedName.empty())
    {
        Rectangle<float> bounds;
        advance = textBounds(0.0f, 0.0f, fTypedName.c_str(), nullptr, bounds);
    }
    const FieldTextLayout layout = fieldTextLayout(advance);

    if (fSelectAll && !fTypedName.empty())
    {
        beginPath();
        roundedRect(layout.selectionX, 310.0f, layout.selectionWidth, 20.0f, 3.0f);
        fillColor(kAccent.withAlpha(0.28f));
        fill();
    }

    if (!fTypedName.empty())
    {
        fillColor(kTextBright);
        text(layout.textX, kFieldMiddle, fTypedName.c_str(), nullptr);
    }

    if (!fSelectAll && caretVisible(fLastIdleTime))
    {
        beginPath();
        rect(layout.caretX, 311.0f, 1.5f, 18.0f);
        fillColor(kAccent);
        fill();
    }
    restore();

    // Status line
    const StatusLine status = saveStatusLine(fStatusText, clean, exists);
    fontFaceId(fValueFont);
    fontSize(11.0f);
    textAlign(ALIGN_LEFT | ALIGN_BASELINE);
    textLetterSpacing(0.0f);
    fillColor(statusColour(status.tone));
    text(kContentX, 358.0f, status.text, nullptr);

    fDialogSaveRect = kDialogSaveButtonRect;
    fDialogCancelRect = kDialogCancelButtonRect;

    // CANCEL
    const HitRect& cancel = fDialogCancelRect;
    const bool cancelHovered = fDialogHover == DialogButton::Cancel;
    beginPath();
    roundedRect(cancel.x, cancel.y, cancel.width, cancel.height, 6.0f);
    fillColor(cancelHovered ? Color(255, 255, 255, 0.06f) : kWell);
    fill();
    strokeColor(cancelHovered ? kTextMid : kBorder);
    strokeWidth(1.0f);
    stroke();

    fontFaceId(fLabelFont);
    fontSize(12.5f);
    textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
    textLetterSpacing(1.8f);
    fillColor(cancelHovered ? kTextBright : kTextMid);
    text(cancel.x + cancel.width / 2.0f, cancel.y + 15.5f, "CANCEL", nullptr);

    // SAVE, or REPLACE when a user preset of that name is there: lit only when there is a name to save
    const HitRect& saveButton = fDialogSaveRect;
    const bool canSave = !clean.empty();
    beginPath();
    roundedRect(saveButton.x, saveButton.y, saveButton.width, saveButton.height, 6.0f);
    fillColor(!canSave ? kWell : fDialogHover == DialogButton::Save ? kSaveHover : kAccent);
    fill();

    fillColor(canSave ? kButtonText : kTextDim);
    text(saveButton.x + saveButton.width / 2.0f, saveButton.y + 15.5f, exists ? "REPLACE" : "SAVE", nullptr);

    // Key help, level with the buttons' middle
    fontFaceId(fValueFont);
    fontSize(10.0f);
    textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
    textLetterSpacing(0.0f);
    fillColor(kTextDim);
    text(kContentX, 399.5f, "Enter = save  \xC2\xB7  Esc = cancel", nullptr);
}

END_NAMESPACE_DISTRHO
