// The save dialog: opening with a proposed name, name entry, keys and the commit.

#include "EditorModel.hpp"

namespace plonvar
{

void EditorModel::openSaveDialog() { }

void EditorModel::commitSavePreset() { }

bool EditorModel::dialogPress(float, float)
{
    return true;
}

bool EditorModel::dialogMotion(float, float)
{
    return true;
}

bool EditorModel::keyboardKey(bool, uint32_t)
{
    return false;
}

bool EditorModel::characterInput(uint32_t, const char*)
{
    return false;
}

} // namespace plonvar
