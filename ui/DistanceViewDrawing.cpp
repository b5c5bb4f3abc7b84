// The distance view: depth bands, rings, direction lines, the listener and the sources.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawDistanceView() { }

void PlonvarUI::drawSource(int32_t) { }

END_NAMESPACE_DISTRHO
