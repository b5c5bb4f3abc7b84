// The preset browser overlay.

#include "PlonvarUI.hpp"

START_NAMESPACE_DISTRHO

void PlonvarUI::drawPresetBrowser() { }

END_NAMESPACE_DISTRHO
