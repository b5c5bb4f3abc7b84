// The header bar: logo, title, preset selector, SAVE, the CARDS toggle, SIZE and the power button.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawHeader() { }

END_NAMESPACE_DISTRHO
