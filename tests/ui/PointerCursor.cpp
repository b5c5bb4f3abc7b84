/*
 * Gets a cursor's size, hot spot and pixels from the running X server or from the cursor theme,
 * and puts both in the same form so that the two compare with ==. Each query opens its own display
 * connection and closes it on return, so no state passes between calls. Whatever can fail is
 * tested before the first write to the caller's image, so false leaves that image as it was.
 */
#include "PointerCursor.hpp"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace plonvar::uitest
{

namespace
{

// One connection for one query.
class Connection
{
public:
    Connection()
        : fDisplay(XOpenDisplay(nullptr))
    {
    }
    ~Connection()
    {
        if (fDisplay != nullptr)
            XCloseDisplay(fDisplay);
    }
    // A copy would close the same display twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const noexcept { return fDisplay; }

private:
    Display* fDisplay;
};

} // namespace

bool shownCursor(CursorImage& image)
{
    const Connection connection;
    Display* const display = connection.get();
    int eventBase = 0;
    int errorBase = 0;
    if (display == nullptr || !XFixesQueryExtension(display, &eventBase, &errorBase))
        return false;

    XFixesCursorImage* const shown = XFixesGetCursorImage(display);
    if (shown == nullptr)
        return false;

    image.width = shown->width;
    image.height = shown->height;
    image.hotX = shown->xhot;
    image.hotY = shown->yhot;
    // XFixes hands the pixels over as unsigned long, 32 bits of ARGB in each.
    const size_t count = static_cast<size_t>(shown->width) * shown->height;
    image.pixels.resize(count);
    // Copied one by one: where unsigned long has 64 bits, a block copy would put padding between
    // the pixels.
    for (size_t i = 0; i < count; ++i)
        image.pixels[i] = static_cast<uint32_t>(shown->pixels[i]);
    XFree(shown);
    return true;
}

bool themeCursor(const std::string& name, CursorImage& image)
{
    const Connection connection;
    Display* const display = connection.get();
    if (display == nullptr)
        return false;

    const char* const theme = XcursorGetTheme(display);
    if (theme == nullptr)
        return false;
    XcursorImage* const loaded = XcursorLibraryLoadImage(name.c_str(), theme, XcursorGetDefaultSize(display));
    if (loaded == nullptr)
        return false;

    image.width = static_cast<int>(loaded->width);
    image.height = static_cast<int>(loaded->height);
    image.hotX = static_cast<int>(loaded->xhot);
    image.hotY = static_cast<int>(loaded->yhot);
    // Xcursor's pixels are 32 bits wide already. They must be copied before the image is
    // destroyed.
    image.pixels.assign(loaded->pixels, loaded->pixels + static_cast<size_t>(loaded->width) * loaded->height);
    XcursorImageDestroy(loaded);
    return true;
}

} // namespace plonvar::uitest
