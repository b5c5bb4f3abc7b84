// The cursor the X server shows at the pointer (XFixes), and the image a cursor name gives in the cursor
// theme the editor loads its cursors from (Xcursor), so that a test can tell which cursor is up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plonvar::uitest
{

struct CursorImage
{
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> pixels; // ARGB, row by row

    bool operator==(const CursorImage& other) const
    {
        return width == other.width && height == other.height && hotX == other.hotX && hotY == other.hotY
            && pixels == other.pixels;
    }
    bool operator!=(const CursorImage& other) const { return !(*this == other); }
};

// What the server on DISPLAY shows now. False when it cannot be read.
bool shownCursor(CursorImage& image);

// The image of `name` ("default", "pointer", "sb_v_double_arrow") in the theme and size that the display
// sets (XCURSOR_THEME, XCURSOR_SIZE). False when the theme has no such cursor.
bool themeCursor(const std::string& name, CursorImage& image);

} // namespace plonvar::uitest
