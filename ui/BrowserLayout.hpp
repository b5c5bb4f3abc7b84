// The rows of the preset browser and the panel around them, worked out from two numbers: the entries of
// the preset list and how many of them are factory presets. Drawing, hit testing, the delete and the
// wheel each build it afresh, so they always agree. Plain C++, no framework include; nothing allocated.
#pragma once

#include "EditorModel.hpp"

#include <cstdint>

namespace plonvar
{

// The panel hangs under the header's preset selector, in design units.
constexpr float kBrowserLeft = 318.0f;
constexpr float kBrowserRight = 604.0f;
constexpr float kBrowserWidth = 286.0f;
constexpr float kBrowserTop = 50.0f;
// A row's top is drawn at row.y - scroll + kBrowserListTop.
constexpr float kBrowserListTop = 56.0f;
// The list is clipped from here to 4 units past the visible height.
constexpr float kBrowserClipTop = 54.0f;
constexpr float kBrowserClipExtra = 4.0f;
// The list shows at most this much of its content; beyond it the list scrolls.
constexpr float kBrowserMaxVisible = 628.0f;
// The panel is the visible list plus this much.
constexpr float kBrowserPanelExtra = 12.0f;
// A user row's delete zone starts here, and further left while its deletion waits for confirmation.
constexpr float kBrowserDeleteZone = 564.0f;
constexpr float kBrowserArmedDeleteZone = 522.0f;
// One wheel step moves the list this far.
constexpr float kBrowserWheelStep = 40.0f;

constexpr float kBrowserFactoryHeaderHeight = 24.0f;
constexpr float kBrowserUserHeaderHeight = 30.0f;
constexpr float kBrowserEntryHeight = 26.0f; // a preset row, and the hint shown when there is no user preset
constexpr float kBrowserOpenFolderHeight = 32.0f;

// The scroll bar's thumb: its top and drawn length, in design units.
struct BrowserThumb
{
    float y;
    float length;
};

struct BrowserRow
{
    BrowserRowKind kind;
    int32_t index; // Preset: the entry's index; Header: 0 "FACTORY", 1 "USER PRESETS"; else -1
    float y; // top in list coordinates, before scrolling
    float height;
};

// FACTORY, the factory entries, USER PRESETS, the user entries (or the hint when there is none), and the
// row that opens the preset folder.
class BrowserLayout
{
public:
    BrowserLayout(int32_t entryCount, int32_t factoryCount) noexcept;

    int32_t rowCount() const noexcept;
    // Row `i`, 0 <= i < rowCount(), in layout order.
    BrowserRow row(int32_t i) const noexcept;
    // The index of the row that holds list coordinate `listY`, or -1.
    int32_t rowAt(float listY) const noexcept;

    // The bottom of the last row.
    float content() const noexcept;
    // How much of the list shows: the content up to kBrowserMaxVisible.
    float visibleHeight() const noexcept;
    float panelHeight() const noexcept;
    float panelBottom() const noexcept;
    // The bottom of the list's clip, 4 units above the panel's bottom.
    float clipBottom() const noexcept;
    float maxScroll() const noexcept;
    // True when the list is longer than it shows, and then it has a scroll bar.
    bool scrolls() const noexcept;
    // The thumb at `scroll` (0 .. maxScroll()), only when scrolls(): from y 54 at scroll 0 to y 686 at
    // the maximum, its length in proportion to what shows, and never shorter than a few units however
    // long the list grows.
    BrowserThumb thumb(float scroll) const noexcept;
    // `scroll` limited to 0 .. maxScroll().
    float clampScroll(float scroll) const noexcept;

private:
    int32_t fFactoryCount;
    int32_t fUserCount;
};

} // namespace plonvar
