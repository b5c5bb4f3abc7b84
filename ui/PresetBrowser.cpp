// The preset browser: its hit test, presses (apply, delete in two presses, open the folder, close),
// hover with the cursor, and the wheel. The rows come from BrowserLayout, built afresh each time.

#include "BrowserLayout.hpp"
#include "EditorModel.hpp"
#include "PresetStore.hpp"

#include <string>

namespace plonvar
{

namespace
{
constexpr int32_t kArrowCursor = 0;
constexpr int32_t kHandCursor = 3;
} // namespace

int32_t EditorModel::browserHitTest(float x, float y, int32_t& index, bool& onDelete) const
{
    index = -1;
    onDelete = false;
    if (x < kBrowserLeft || x >= kBrowserRight || y < kBrowserTop)
        return -1;

    // Rows are hit only where the list shows them: the bands between the panel's edge and the list's
    // clip are a miss, also when scrolling has moved a row under them.
    const BrowserLayout layout(static_cast<int32_t>(fPresets.size()), fFactoryCount);
    if (y < kBrowserClipTop || y >= layout.clipBottom())
        return -1;

    const int32_t found = layout.rowAt(y + fBrowserScroll - kBrowserListTop);
    if (found < 0)
        return -1;

    const BrowserRow row = layout.row(found);
    index = row.index;
    if (row.kind == BrowserRowKind::Preset && fPresets[static_cast<size_t>(index)].isUser)
        onDelete = x >= (index == fPendingDelete ? kBrowserArmedDeleteZone : kBrowserDeleteZone);
    return static_cast<int32_t>(row.kind);
}

bool EditorModel::browserPress(float x, float y)
{
    int32_t index = -1;
    bool onDelete = false;
    const int32_t kind = browserHitTest(x, y, index, onDelete);

    if (kind == static_cast<int32_t>(BrowserRowKind::Preset) && onDelete)
    {
        if (index != fPendingDelete)
        {
            fPendingDelete = index;
            requestRepaint();
            return true;
        }

        // The second press on an armed mark deletes the entry's own file; the current entry is found
        // again by its state text. A file that cannot be deleted is simply listed again.
        const std::string key = currentPresetKey();
        deletePresetFile(fPresets[static_cast<size_t>(index)].path);
        fPendingDelete = -1;
        rebuildPresetListKeeping(key);

        const BrowserLayout layout(static_cast<int32_t>(fPresets.size()), fFactoryCount);
        fBrowserScroll = layout.clampScroll(fBrowserScroll);
        requestRepaint();
        return true;
    }

    fPendingDelete = -1;
    if (kind == static_cast<int32_t>(BrowserRowKind::Preset))
        applyPreset(index);
    else if (kind == static_cast<int32_t>(BrowserRowKind::OpenFolder))
        openPresetFolder();

    // Applying, opening the folder and a press on no row close the browser; the headers and the hint
    // keep it open.
    if (kind < 0 || kind == static_cast<int32_t>(BrowserRowKind::Preset)
        || kind == static_cast<int32_t>(BrowserRowKind::OpenFolder))
    {
        fBrowserOpen = false;
        forgetPointerHover();
    }
    requestRepaint();
    return true;
}

bool EditorModel::browserMotion(float x, float y)
{
    int32_t index = -1;
    bool onDelete = false;
    const int32_t kind = browserHitTest(x, y, index, onDelete);

    if (kind != fBrowserHoverKind || index != fBrowserHoverIndex || onDelete != fBrowserHoverDelete)
    {
        fBrowserHoverKind = kind;
        fBrowserHoverIndex = index;
        fBrowserHoverDelete = onDelete;
        requestRepaint();
    }

    const bool pointing = kind == static_cast<int32_t>(BrowserRowKind::Preset)
        || kind == static_cast<int32_t>(BrowserRowKind::OpenFolder);
    setPointerCursor(pointing ? kHandCursor : kArrowCursor);
    return true;
}

bool EditorModel::browserWheel(float dy)
{
    const BrowserLayout layout(static_cast<int32_t>(fPresets.size()), fFactoryCount);
    fBrowserScroll = layout.clampScroll(fBrowserScroll - kBrowserWheelStep * dy);
    requestRepaint();
    return true;
}

} // namespace plonvar
