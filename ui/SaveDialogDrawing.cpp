// The save dialog overlay.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawSaveDialog() { }

END_NAMESPACE_DISTRHO
