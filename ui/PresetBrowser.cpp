// The preset browser: its row layout, hit test, presses, hover and wheel.

#include "EditorModel.hpp"

namespace plonvar
{

int32_t EditorModel::browserHitTest(float, float, int32_t& index, bool& onDelete) const
{
    index = -1;
    onDelete = false;
    return -1;
}

bool EditorModel::browserPress(float, float)
{
    return true;
}

bool EditorModel::browserMotion(float, float)
{
    return true;
}

bool EditorModel::browserWheel(float)
{
    return true;
}

} // namespace plonvar
