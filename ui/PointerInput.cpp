// Pointer input on the main panel: the hit test, button presses and releases, drags, hover and the wheel.

#include "EditorModel.hpp"

namespace plonvar
{

ControlId EditorModel::hitTest(float, float, int32_t& card, int32_t& control) const
{
    card = -1;
    control = -1;
    return ControlId::None;
}

bool EditorModel::mouseButton(uint32_t, bool, float, float, uint32_t, uint32_t)
{
    return false;
}

bool EditorModel::pointerMotion(float, float, uint32_t)
{
    return false;
}

bool EditorModel::wheel(float, float, uint32_t, float)
{
    return false;
}

} // namespace plonvar
