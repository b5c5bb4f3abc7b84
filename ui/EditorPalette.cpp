/*
 * Defines the shared colours once, as opaque values. Integer arguments select the 0 to 255 channel
 * scale; float arguments would be read as 0 to 1.
 */
#include "EditorPalette.hpp"

START_NAMESPACE_DISTRHO

using DGL_NAMESPACE::Color;

namespace EditorPalette
{

const Color kBackgroundTop(18, 19, 20);
const Color kBackgroundBottom(13, 14, 15);
const Color kPanelTop(32, 33, 36);
const Color kPanelBottom(25, 26, 28);
const Color kBorder(46, 48, 52);
const Color kWell(11, 12, 13);
const Color kTextBright(232, 232, 228);
const Color kTextMid(142, 144, 148);
const Color kTextDim(84, 87, 92);
const Color kAccent(240, 164, 58);
const Color kAlert(228, 86, 64);
// Indexed by card number, so the order must follow the cards.
const Color kCardColors[3] = {
    Color(234, 118, 50),
    Color(240, 178, 74),
    Color(140, 176, 212),
};

} // namespace EditorPalette

END_NAMESPACE_DISTRHO
