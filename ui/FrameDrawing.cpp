// One frame of the editor window: the background, the header, the main panel behind the meters and knobs,
// its divider, the OUTPUT and MIX knobs, the distance view, the card panels, the veil shown while the host
// bypass is on and the overlays. Everything is drawn afresh on every repaint, in painter's order.

#include "PlonvarUI.hpp"

#include "EditorPalette.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;

void PlonvarUI::onNanoDisplay()
{
    // Design units from here on; the window height is never consulted.
    const float s = static_cast<float>(getWidth()) / plonvar::kDesignWidth;
    scale(s, s);

    // Background
    beginPath();
    rect(0.0f, 0.0f, 960.0f, 800.0f);
    fillPaint(linearGradient(0.0f, 0.0f, 0.0f, 800.0f, kBackgroundTop, kBackgroundBottom));
    fill();

    drawHeader();

    // Main panel shadow: only around the panel, 5 units lower than it.
    beginPath();
    rect(12.0f, 56.0f, 936.0f, 220.0f);
    roundedRect(24.0f, 68.0f, 912.0f, 190.0f, 10.0f);
    pathWinding(CW);
    fillPaint(
        boxGradient(24.0f, 73.0f, 912.0f, 190.0f, 10.0f, 16.0f, Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.0f)));
    fill();

    // Main panel body, border and top edge highlight
    beginPath();
    roundedRect(24.0f, 68.0f, 912.0f, 190.0f, 10.0f);
    fillPaint(linearGradient(24.0f, 68.0f, 24.0f, 258.0f, kPanelTop, kPanelBottom));
    fill();

    beginPath();
    roundedRect(24.5f, 68.5f, 911.0f, 189.0f, 10.0f);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    beginPath();
    moveTo(34.0f, 69.5f);
    lineTo(926.0f, 69.5f);
    strokeColor(Color(255, 255, 255, 0.04f));
    strokeWidth(1.0f);
    stroke();

    drawMeters();
    drawMacroKnob();

    // Divider between the macro area and the OUTPUT and MIX knobs
    beginPath();
    moveTo(663.5f, 86.0f);
    lineTo(663.5f, 240.0f);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    drawKnob(fControls[1], -1, false);
    drawKnob(fControls[2], -1, false);

    drawDistanceView();
    for (int32_t card = 0; card < plonvar::kCardCount; ++card)
        drawCard(card);

    // Bypass veil: everything below the header band.
    if (fBypassed)
    {
        beginPath();
        rect(0.0f, 60.0f, 960.0f, 740.0f);
        fillColor(Color(10, 11, 12, 0.55f));
        fill();
    }

    if (fBrowserOpen)
        drawPresetBrowser();
    if (fDialogOpen)
        drawSaveDialog();
}

END_NAMESPACE_DISTRHO
