/*
 * Derives the whole browser list from two counts, storing no rows: row() works out a row's kind,
 * index and top from its number alone. Hit testing and the content height both go through row(),
 * and the panel, clip and scroll limits follow from that height. A new or moved row therefore
 * needs row() and rowCount() changed together.
 */
#include "BrowserLayout.hpp"

#include <algorithm>

namespace plonvar
{

// fUserCount reads fFactoryCount, so the factory count must stay declared first in the class.
// Fewer entries than factory presets gives no user entries.
BrowserLayout::BrowserLayout(int32_t entryCount, int32_t factoryCount) noexcept
    : fFactoryCount(std::max(factoryCount, 0))
    , fUserCount(std::max(entryCount - fFactoryCount, 0))
{
}

int32_t BrowserLayout::rowCount() const noexcept
{
    // Two headers, the factory entries, the user entries or the hint, the folder row.
    return fFactoryCount + std::max(fUserCount, 1) + 3;
}

// With 2 factory and 3 user presets, rows 1 and 2 start at 24 and 50, the second header at 76, the
// user rows at 106, 132 and 158, and the folder row at 184.
BrowserRow BrowserLayout::row(int32_t i) const noexcept
{
    const float entries = kBrowserEntryHeight;
    if (i == 0)
        return BrowserRow {BrowserRowKind::Header, 0, 0.0f, kBrowserFactoryHeaderHeight};

    const float factoryEnd = kBrowserFactoryHeaderHeight + entries * static_cast<float>(fFactoryCount);
    if (i <= fFactoryCount)
        return BrowserRow {BrowserRowKind::Preset, i - 1,
                           kBrowserFactoryHeaderHeight + entries * static_cast<float>(i - 1), entries};
    if (i == fFactoryCount + 1)
        return BrowserRow {BrowserRowKind::Header, 1, factoryEnd, kBrowserUserHeaderHeight};

    const float userTop = factoryEnd + kBrowserUserHeaderHeight;
    const int32_t u = i - fFactoryCount - 2; // the user entry, or the hint, counted from 0
    if (fUserCount == 0 && u == 0)
        return BrowserRow {BrowserRowKind::Hint, -1, userTop, entries};
    if (u < fUserCount)
        return BrowserRow {BrowserRowKind::Preset, fFactoryCount + u,
                           userTop + entries * static_cast<float>(u), entries};

    return BrowserRow {BrowserRowKind::OpenFolder, -1,
                       userTop + entries * static_cast<float>(std::max(fUserCount, 1)),
                       kBrowserOpenFolderHeight};
}

int32_t BrowserLayout::rowAt(float listY) const noexcept
{
    const int32_t count = rowCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const BrowserRow r = row(i);
        // A shared edge belongs to the lower row; a negative listY, or one at or past the
        // content's end, gives -1.
        if (r.y <= listY && listY < r.y + r.height)
            return i;
    }
    return -1;
}

float BrowserLayout::content() const noexcept
{
    const BrowserRow last = row(rowCount() - 1);
    return last.y + last.height;
}

float BrowserLayout::visibleHeight() const noexcept
{
    return std::min(content(), kBrowserMaxVisible);
}

float BrowserLayout::panelHeight() const noexcept
{
    return visibleHeight() + kBrowserPanelExtra;
}

float BrowserLayout::panelBottom() const noexcept
{
    return kBrowserTop + panelHeight();
}

float BrowserLayout::clipBottom() const noexcept
{
    return kBrowserClipTop + visibleHeight() + kBrowserClipExtra;
}

float BrowserLayout::maxScroll() const noexcept
{
    return std::max(0.0f, content() - kBrowserMaxVisible);
}

bool BrowserLayout::scrolls() const noexcept
{
    // 20 preset rows make 606 units and fit; 21 make 632 and scroll.
    return content() > kBrowserMaxVisible;
}

BrowserThumb BrowserLayout::thumb(float scroll) const noexcept
{
    // The thumb's span is the panel's full height, 640; its drawn length is 8 units shorter.
    constexpr float kSpan = kBrowserMaxVisible + kBrowserPanelExtra;
    constexpr float kInset = 8.0f;
    constexpr float kShortestDrawn = 8.0f;
    // Content of 1268 gives a span of 320, drawn 312 long; at the maximum scroll of 640 it starts
    // at 374 and ends at 686. A list that fits has maxScroll() 0, which the next line would divide
    // by.
    const float span = std::max(kSpan * kSpan / (content() + kBrowserPanelExtra), kShortestDrawn + kInset);
    return BrowserThumb {kBrowserClipTop + scroll / maxScroll() * (kSpan - span), span - kInset};
}

float BrowserLayout::clampScroll(float scroll) const noexcept
{
    return std::max(std::min(scroll, maxScroll()), 0.0f);
}

} // namespace plonvar
