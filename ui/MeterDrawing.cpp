// The input and output level meters and the nearest-source readout.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawMeters() { }

END_NAMESPACE_DISTRHO
