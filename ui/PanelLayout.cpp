// The header and the card panels record their fixed hit rectangles here, from the places in
// PanelLayout.hpp, while they draw.

#include "EditorModel.hpp"

#include "PanelLayout.hpp"

namespace plonvar
{

void EditorModel::recordHeaderRects()
{
    fPrevPresetRect = kPrevPresetRect;
    fPresetNameRect = kPresetNameRect;
    fNextPresetRect = kNextPresetRect;
    fSaveRect = kSaveRect;
    fModeActiveRect = kModeActiveRect;
    fModeAllRect = kModeAllRect;
    fSizeRect = kSizeRect;
    fPowerRect = kPowerRect;
}

void EditorModel::recordCardRects(int32_t card)
{
    fCardHeaderRect[card] = cardHeaderRect(card);
    fSoloRect[card] = cardSoloRect(card);
    fBypassRect[card] = cardBypassRect(card);
}

} // namespace plonvar
