// The editor's colours. Drawing code copies an entry only to change its alpha (Color::withAlpha).
#pragma once

#include "Color.hpp"

START_NAMESPACE_DISTRHO

namespace EditorPalette
{

extern const DGL_NAMESPACE::Color kBackgroundTop;
extern const DGL_NAMESPACE::Color kBackgroundBottom;
extern const DGL_NAMESPACE::Color kPanelTop; // main panel, cards, browser and dialog gradients
extern const DGL_NAMESPACE::Color kPanelBottom;
extern const DGL_NAMESPACE::Color kBorder; // borders, dividers, separators, grid lines
extern const DGL_NAMESPACE::Color kWell; // wells behind meters, knob tracks, buttons, fields
extern const DGL_NAMESPACE::Color kTextBright; // primary text and values
extern const DGL_NAMESPACE::Color kTextMid; // secondary text and labels
extern const DGL_NAMESPACE::Color kTextDim; // dim text, ticks, inactive elements
extern const DGL_NAMESPACE::Color kAccent; // hover, selection, active toggles
extern const DGL_NAMESPACE::Color kAlert; // bypassed, full-scale levels, errors
extern const DGL_NAMESPACE::Color kCardColors[3]; // Close, Far, Far Away

} // namespace EditorPalette

END_NAMESPACE_DISTRHO
