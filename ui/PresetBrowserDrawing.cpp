// The preset browser overlay: a veil over the window, the panel under the header's preset selector with
// its shadow, the rows (section headers, entries with the current mark, hover, delete mark and
// confirmation badge, the hint, the folder row) clipped to the list, and the scroll bar.

#include "PlonvarUI.hpp"

#include "BrowserLayout.hpp"
#include "EditorPalette.hpp"

// Paints the overlay from back to front, so each layer covers the one before it. Row positions
// come from a BrowserLayout built with the same list size and factory count that browserHitTest
// uses, and that agreement keeps what is seen and what is hit in step. Scroll offset, hover, armed
// delete and current entry are only read here; the press, motion and wheel handlers change them
// and ask for a repaint.
START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;
using namespace EditorPalette;
using namespace plonvar;

namespace
{

// Text drawn on the alert fill of the confirmation badge.
const Color kBadgeText(20, 18, 15);

constexpr float kRadius = 8.0f;
constexpr float kNameX = 350.0f;
constexpr float kLineEnd = 590.0f;

} // namespace

void PlonvarUI::drawPresetBrowser()
{
    // Built from the list as it is now, so the index of a Preset row can be used on fPresets
    // further down.
    const BrowserLayout layout(static_cast<int32_t>(fPresets.size()), fFactoryCount);
    const float visible = layout.visibleHeight();
    const float panelHeight = layout.panelHeight();

    // Veil
    beginPath();
    rect(0.0f, 0.0f, kDesignWidth, kDesignHeight);
    fillColor(Color(0, 0, 0, 0.35f));
    fill();

    // Shadow, only around the panel and 5 units lower
    beginPath();
    rect(306.0f, 38.0f, 310.0f, visible + 42.0f);
    roundedRect(kBrowserLeft, kBrowserTop, kBrowserWidth, panelHeight, kRadius);
    // CW marks the rounded rectangle as a hole in NanoVG, so the fill covers only the ring between
    // it and the outer rectangle. Without it the shadow would also be painted across the panel's
    // area.
    pathWinding(CW);
    fillPaint(boxGradient(kBrowserLeft, kBrowserTop + 5.0f, kBrowserWidth, panelHeight, kRadius, 16.0f,
                          Color(0, 0, 0, 0.5f), Color(0, 0, 0, 0.0f)));
    fill();

    // Panel, border and top highlight
    beginPath();
    roundedRect(kBrowserLeft, kBrowserTop, kBrowserWidth, panelHeight, kRadius);
    fillPaint(linearGradient(kBrowserLeft, kBrowserTop, kBrowserLeft, layout.panelBottom(), kPanelTop,
                             kPanelBottom));
    fill();

    beginPath();
    // A stroke is centred on its path: the half-unit inset keeps the one-unit border inside the
    // panel's edge.
    roundedRect(kBrowserLeft + 0.5f, kBrowserTop + 0.5f, kBrowserWidth - 1.0f, visible + 11.0f, kRadius);
    strokeColor(kBorder);
    strokeWidth(1.0f);
    stroke();

    beginPath();
    moveTo(326.0f, 51.5f);
    lineTo(596.0f, 51.5f);
    strokeColor(Color(255, 255, 255, 0.04f));
    stroke();

    // The scissor and the text and line settings of the rows last until the matching restore,
    // which leaves the scroll bar unclipped.
    save();
    scissor(kBrowserLeft, kBrowserClipTop, kBrowserWidth, layout.clipBottom() - kBrowserClipTop);

    for (int32_t r = 0; r < layout.rowCount(); ++r)
    {
        const BrowserRow row = layout.row(r);
        // The inverse of the sum in browserHitTest. With row.y 100 and a scroll of 30 the row
        // starts 70 below kBrowserListTop, and a pointer there maps back to 100.
        const float top = row.y - fBrowserScroll + kBrowserListTop;
        const float h = row.height;

        switch (row.kind)
        {
        case BrowserRowKind::Header:
        {
            const bool factory = row.index == 0;
            fontFaceId(fLabelFont);
            fontSize(10.0f);
            textAlign(ALIGN_LEFT | ALIGN_BASELINE);
            // Spacing, font, size and alignment carry over from row to row, so each kind of row
            // sets all four before its text.
            textLetterSpacing(2.2f);
            fillColor(kTextDim);
            text(336.0f, top + h - 7.0f, factory ? "FACTORY" : "USER PRESETS", nullptr);

            beginPath();
            // The rule starts to the right of its caption, further along for the longer one; a
            // changed caption needs a new start.
            moveTo(factory ? 402.0f : 430.0f, top + h - 10.5f);
            lineTo(kLineEnd, top + h - 10.5f);
            strokeColor(kBorder);
            strokeWidth(1.0f);
            stroke();
            break;
        }

        case BrowserRowKind::Hint:
            fontFaceId(fValueFont);
            fontSize(12.0f);
            textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
            textLetterSpacing(0.0f);
            fillColor(kTextDim);
            // The escaped bytes are an em dash in UTF-8. The space after them also ends the last
            // hex escape, which would otherwise take in a following hex digit.
            text(kNameX, top + h / 2.0f, "None yet \xE2\x80\x94 use SAVE to store your settings", nullptr);
            break;

        case BrowserRowKind::OpenFolder:
            beginPath();
            moveTo(332.0f, top + 3.5f);
            lineTo(kLineEnd, top + 3.5f);
            strokeColor(kBorder);
            strokeWidth(1.0f);
            stroke();

            fontFaceId(fLabelFont);
            fontSize(11.5f);
            textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
            textLetterSpacing(1.6f);
            fillColor(fBrowserHoverKind == static_cast<int32_t>(BrowserRowKind::OpenFolder) ? kAccent
                                                                                            : kTextMid);
            text(kNameX, top + h / 2.0f + 2.0f, "OPEN USER PRESET FOLDER", nullptr);
            break;

        case BrowserRowKind::Preset:
        {
            const int32_t i = row.index;
            const PresetEntry& entry = fPresets[static_cast<size_t>(i)];
            // The index alone is not enough: the factory header also reports index 0 and would
            // light up the first preset.
            const bool hovered = fBrowserHoverKind == static_cast<int32_t>(BrowserRowKind::Preset)
                && fBrowserHoverIndex == i;
            // A negative fCurrentPreset means no current entry, so no row matches.
            const bool current = i == fCurrentPreset;
            const float middle = top + h / 2.0f;

            if (hovered)
            {
                beginPath();
                roundedRect(324.0f, top, 274.0f, h, 5.0f);
                fillColor(Color(255, 255, 255, 0.06f));
                fill();
            }

            if (current)
            {
                beginPath();
                circle(338.0f, middle, 3.0f);
                fillColor(kAccent);
                fill();
            }

            // Names are not shortened: the list clip cuts them at the panel's edge.
            fontFaceId(fValueFont);
            fontSize(13.0f);
            textAlign(ALIGN_LEFT | ALIGN_MIDDLE);
            textLetterSpacing(0.0f);
            fillColor(current ? kAccent : kTextBright);
            if (!entry.name.empty()) // a file named only by its extension, with no name line
                text(kNameX, top + (h + 1.0f) / 2.0f, entry.name.c_str(), nullptr);

            // Factory entries get no delete mark, just as browserHitTest never reports one for
            // them.
            if (!entry.isUser)
                break;

            // The badge shows without hover too, since the entry stays armed when the pointer
            // leaves its row.
            if (i == fPendingDelete)
            {
                beginPath();
                // The left edge is the bound browserHitTest uses for an armed row, so the badge
                // and its press zone start together. The caption's centre is a fixed number and
                // must move with it.
                roundedRect(kBrowserArmedDeleteZone, top + 4.0f, 70.0f, h - 8.0f, 4.0f);
                fillColor(kAlert);
                fill();

                fontFaceId(fLabelFont);
                fontSize(11.0f);
                textAlign(ALIGN_CENTER | ALIGN_MIDDLE);
                textLetterSpacing(1.4f);
                fillColor(kBadgeText);
                text(557.0f, top + (h + 1.0f) / 2.0f, "DELETE?", nullptr);
            }
            else if (hovered)
            {
                beginPath();
                moveTo(576.0f, middle - 4.0f);
                lineTo(584.0f, middle + 4.0f);
                moveTo(584.0f, middle - 4.0f);
                lineTo(576.0f, middle + 4.0f);
                // The cross appears anywhere on a hovered row but turns to the alert colour only
                // where a press would arm it.
                strokeColor(fBrowserHoverDelete ? kAlert : kTextMid);
                strokeWidth(1.6f);
                lineCap(ROUND);
                stroke();
            }
            break;
        }
        }
    }

    restore();

    // Scroll bar, only while the list is longer than it shows
    if (layout.scrolls())
    {
        const BrowserThumb thumb = layout.thumb(fBrowserScroll);
        beginPath();
        roundedRect(598.0f, thumb.y, 3.0f, thumb.length, 1.5f);
        fillColor(kTextDim);
        fill();
    }
}

END_NAMESPACE_DISTRHO
