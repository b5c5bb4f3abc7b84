// The macro knob with its tick ring, arc from the centre and side labels.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawMacroKnob() { }

END_NAMESPACE_DISTRHO
