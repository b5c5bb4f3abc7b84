// The save dialog: opening with a proposed name, name entry, keys and the commit.

#include "EditorModel.hpp"
#include "PresetFormat.hpp"
#include "PresetStore.hpp"
#include "SaveDialogText.hpp"

#include <string>

namespace plonvar
{

namespace
{

constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyDelete = 127;

constexpr int32_t kArrowCursor = 0;
constexpr int32_t kHandCursor = 3;

// The proposed names run "My Preset 1" to "My Preset 999".
constexpr int kMaxProposedNumber = 999;

// DGL hands typed text over in a field of 8 bytes, ended by a zero byte when shorter.
constexpr size_t kTypedTextSize = 8;

// The last part of a preset file's path.
std::string fileNameOf(const std::string& path)
{
#ifdef _WIN32
    const size_t separator = path.find_last_of("\\/");
#else
    const size_t separator = path.rfind('/');
#endif
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

bool EditorModel::saveNameExists(const std::string& name) const
{
    // A user preset exists under that name when its name matches, or when its file is the one the save
    // will write: a file whose stored name differs from its file name is replaced all the same. File
    // names are matched with the letters A to Z folded, as the store folds them.
    const std::string clean = sanitizePresetName(name);
    if (clean.empty())
        return false; // nothing would be saved
    const std::string target = presetFileName(clean);
    for (size_t i = static_cast<size_t>(fFactoryCount); i < fPresets.size(); ++i)
    {
        const PresetEntry& entry = fPresets[i];
        if (equalIgnoringAsciiCase(clean, entry.name)
            || equalIgnoringAsciiCase(target, fileNameOf(entry.path)))
            return true;
    }
    return false;
}

void EditorModel::openSaveDialog()
{
    fBrowserOpen = false;

    if (fCurrentPreset >= 0 && fCurrentPreset < static_cast<int32_t>(fPresets.size())
        && fPresets[static_cast<size_t>(fCurrentPreset)].isUser)
    {
        fTypedName = fPresets[static_cast<size_t>(fCurrentPreset)].name;
    }
    else
    {
        // The first free number; when all are taken the last candidate stays.
        for (int n = 1; n <= kMaxProposedNumber; ++n)
        {
            fTypedName = "My Preset " + std::to_string(n);
            if (!saveNameExists(fTypedName))
                break;
        }
    }

    fSelectAll = true;
    fStatusText.clear();
    fDialogOpen = true;
    fDialogHover = DialogButton::None;
    requestRepaint();
}

void EditorModel::commitSavePreset()
{
    const std::string clean = sanitizePresetName(fTypedName);
    if (clean.empty())
        return;

    std::string path; // where the store wrote; the rebuilt list names it again
    if (saveUserPreset(clean, fValues, path))
    {
        selectSavedPreset(clean);
        fDialogOpen = false;
        forgetPointerHover();
    }
    else
    {
        fStatusText = "Couldn't write to " + getUserPresetFolder();
    }
    requestRepaint();
}

bool EditorModel::dialogPress(float x, float y)
{
    if (fDialogSaveRect.contains(x, y))
    {
        commitSavePreset();
    }
    else if (fDialogCancelRect.contains(x, y))
    {
        fDialogOpen = false;
        forgetPointerHover();
        requestRepaint();
    }
    else if (kDialogFieldRect.contains(x, y))
    {
        // The name stays; typing now extends it.
        fSelectAll = false;
        requestRepaint();
    }
    return true;
}

bool EditorModel::dialogMotion(float x, float y)
{
    const DialogButton hover = fDialogSaveRect.contains(x, y) ? DialogButton::Save
        : fDialogCancelRect.contains(x, y)                    ? DialogButton::Cancel
                                                              : DialogButton::None;
    if (hover != fDialogHover)
    {
        fDialogHover = hover;
        requestRepaint();
    }
    setPointerCursor(hover != DialogButton::None ? kHandCursor : kArrowCursor);
    return true;
}

bool EditorModel::keyboardKey(bool press, uint32_t key)
{
    if (!fDialogOpen)
    {
        if (press && key == kKeyEscape && fBrowserOpen)
        {
            fBrowserOpen = false;
            forgetPointerHover();
            requestRepaint();
            return true;
        }
        return false;
    }

    // The dialog takes every key, also those it does nothing with.
    if (!press)
        return true;

    if (key == kKeyEnter)
    {
        commitSavePreset();
    }
    else if (key == kKeyEscape)
    {
        fDialogOpen = false;
        forgetPointerHover();
        requestRepaint();
    }
    else if (key == kKeyBackspace || key == kKeyDelete)
    {
        if (fSelectAll)
            fTypedName.clear();
        else
            removeLastCharacter(fTypedName);
        fSelectAll = false;
        fStatusText.clear();
        requestRepaint();
    }
    return true;
}

bool EditorModel::characterInput(uint32_t codepoint, const char* utf8)
{
    if (!fDialogOpen)
        return false;

    // The text is read no further than its 8-byte field, also when no zero byte ends it; without text
    // the code point stands for it.
    std::string text;
    if (utf8 != nullptr)
    {
        size_t length = 0;
        while (length < kTypedTextSize && utf8[length] != '\0')
            ++length;
        text.assign(utf8, length);
    }
    if (text.empty())
    {
        if (codepoint == 0 || !appendUtf8(text, codepoint))
            return true;
    }

    // Only whole characters enter the name: a broken sequence would grow it without counting as one.
    if (!isWellFormedUtf8(text) || isRejectedTypedText(text))
        return true;

    if (fSelectAll)
    {
        fTypedName.clear();
        fSelectAll = false;
    }
    if (countCharacters(fTypedName) < kMaxTypedCharacters)
        fTypedName += text;

    fStatusText.clear();
    requestRepaint();
    return true;
}

} // namespace plonvar
