// The three card panels.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawCard(int32_t) { }

END_NAMESPACE_DISTRHO
