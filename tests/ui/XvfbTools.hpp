// A private X server for editor tests and the X tools that look at it and act on it the way a user
// would: Xvfb on a free display, xdotool for pointer and keys, ImageMagick's import for screenshots.
// Every external tool runs under timeout(1), since import waits for a click when it gets a wrong window.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plonvar::uitest
{

// Runs `args` (searched in PATH) under `timeout`; stdout goes into `output` when given, stderr passes
// through. Returns the exit status, or -1 when the program could not be started.
int runTool(const std::vector<std::string>& args, int timeoutSeconds, std::string* output = nullptr);

// Starts Xvfb with one screen of the given size on the first free display and points DISPLAY at it for
// this process and the tools it runs. The server stops with the object.
class XvfbServer
{
public:
    XvfbServer(int screenWidth, int screenHeight);
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const noexcept { return fPid > 0 && !fDisplay.empty(); }
    const std::string& display() const noexcept { return fDisplay; } // ":N"
    const std::string& error() const noexcept { return fError; }

private:
    pid_t fPid = -1;
    std::string fDisplay;
    std::string fError;
};

using WindowId = unsigned long;

// Visible windows whose WM_CLASS name is exactly `className`.
std::vector<WindowId> findWindowsByClass(const std::string& className);

struct WindowGeometry
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool getWindowGeometry(WindowId window, WindowGeometry& geometry);

// 8-bit RGB pixels, row by row from the top left.
struct Rgb
{
    int red;
    int green;
    int blue;
};

class Image
{
public:
    bool isEmpty() const noexcept { return fWidth == 0 || fHeight == 0; }
    int width() const noexcept { return fWidth; }
    int height() const noexcept { return fHeight; }
    Rgb pixel(int x, int y) const;
    bool operator==(const Image& other) const noexcept
    {
        return fWidth == other.fWidth && fHeight == other.fHeight && fRgb == other.fRgb;
    }

    // Reads a binary PPM (P6, maxval 255 or 65535).
    bool readPpm(const std::string& path);

private:
    int fWidth = 0;
    int fHeight = 0;
    std::vector<uint8_t> fRgb;
};

// Saves what the window shows as a PNG at `pngPath` and returns the same picture's pixels.
bool captureWindow(WindowId window, const std::string& pngPath, Image& image);

// --- input, through the X server as from a real pointer and keyboard (XTEST) -----------------------------
// Positions are in window pixels. Each call returns true when xdotool ran successfully; the editor sees the
// events once its host pumps the editor's timer.

bool movePointer(WindowId window, int x, int y);
// A press and release of `button` (1 left, 2 middle, 3 right) at (x, y).
bool clickAt(WindowId window, int x, int y, int button = 1);
// Press at (x0, y0), `steps` moves in a straight line to (x1, y1), release there.
bool dragFromTo(WindowId window, int x0, int y0, int x1, int y1, int steps = 8, int button = 1);
// Wheel notches at (x, y): positive turns up (button 4), negative down (button 5).
bool wheelAt(WindowId window, int x, int y, int notches);
// A key by its X keysym name ("Escape", "Return", "BackSpace", "a"), to the window given the focus.
bool pressKey(WindowId window, const std::string& keysym);
// Types UTF-8 text into the window given the focus.
bool typeText(WindowId window, const std::string& text);

// How many times the usual time a wait of the editor tests may take: a sanitizer build on a busy machine
// draws a frame several times slower. PLONVAR_UI_WAIT_SCALE, a whole number from 1 to 20; 1 when unset.
int waitScale();

} // namespace plonvar::uitest
