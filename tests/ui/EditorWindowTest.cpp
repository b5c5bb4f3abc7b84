// The editor of the real CLAP module, opened by a host on a private X server: its window, its size at
// two host scales, what it draws, and its answer to the host's parameter changes.

#include "EditorSession.hpp"
#include "EditorWindowSuite.hpp"
#include "ModulePaths.hpp"
#include "ParameterTable.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace plonvar;
using namespace plonvar::uitest;

namespace
{

const char* const kWindowClass = "tarkun-PLONVAR RZ";

struct Colour
{
    int red;
    int green;
    int blue;
};

// Palette entries and the colours of the frame that a test can check.
constexpr Colour kBackgroundTop = {18, 19, 20};
constexpr Colour kBackgroundBottom = {13, 14, 15};
constexpr Colour kBorder = {46, 48, 52};
constexpr Colour kWell = {11, 12, 13};
constexpr Colour kAccent = {240, 164, 58};

::testing::AssertionResult near(const Rgb& actual, const Colour& expected, int tolerance)
{
    if (std::abs(actual.red - expected.red) <= tolerance
        && std::abs(actual.green - expected.green) <= tolerance
        && std::abs(actual.blue - expected.blue) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << actual.red << ", " << actual.green << ", " << actual.blue << "), expected ("
        << expected.red << ", " << expected.green << ", " << expected.blue << ") within " << tolerance;
}

// Linear mix of two colours, as a vertical gradient gives it at fraction t.
Colour mix(const Colour& a, const Colour& b, double t)
{
    const auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return Colour {lerp(a.red, b.red), lerp(a.green, b.green), lerp(a.blue, b.blue)};
}

// The pixel that covers design point (x, y) at scale s.
Rgb atDesign(const Image& image, double s, double x, double y)
{
    return image.pixel(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
}

class EditorWindow : public EditorWindowSuite<>
{
protected:
    static void SetUpTestSuite()
    {
        // The editor reads the user preset folder when it opens: give it an empty one of its own.
        const std::string appData = ::testing::TempDir() + "plonvar-ui-window-appdata";
        setenv("APPDATA", appData.c_str(), 1);

        startSuite(1600, 1300, hosts::clapModulePath());
    }

    void SetUp() override
    {
        ASSERT_TRUE(suiteIsReady());
        makeSession(kWindowClass);
    }

    // Opens at `scale`, lets the first frames draw and checks the window's size.
    void openAt(double scale, int width, int height)
    {
        ASSERT_TRUE(fEditor->open(scale)) << fEditor->error();
        const bool sized = fEditor->pumpUntil(
            [&]
            {
                WindowGeometry g;
                return fEditor->geometry(g) && g.width == width && g.height == height;
            },
            5000);
        WindowGeometry g;
        ASSERT_TRUE(fEditor->geometry(g));
        ASSERT_TRUE(sized) << "window is " << g.width << " x " << g.height;
        fEditor->pump(300);
    }

    Image capture(const std::string& name)
    {
        Image image;
        EXPECT_TRUE(fEditor->capture(screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, name), image));
        return image;
    }

    // Pixels whose colours the frame fixes, at scale s.
    void checkFrame(const Image& image, double s)
    {
        // Background at its top and bottom, left of every panel's shadow
        EXPECT_TRUE(near(atDesign(image, s, 4, 4), kBackgroundTop, 1)) << "background top";
        EXPECT_TRUE(near(atDesign(image, s, 4, 796), kBackgroundBottom, 1)) << "background bottom";

        // Main panel body between the OUTPUT and MIX knobs, on its vertical gradient
        const Colour panelTop = {32, 33, 36};
        const Colour panelBottom = {25, 26, 28};
        const double y = 100.0;
        const double t = (std::floor(y * s) + 0.5 - 68.0 * s) / (190.0 * s);
        EXPECT_TRUE(near(atDesign(image, s, 800, y), mix(panelTop, panelBottom, t), 1)) << "main panel body";

        // Its border on the left edge, where the one-unit line covers at least a whole pixel
        if (s >= 1.0)
        {
            EXPECT_TRUE(near(atDesign(image, s, 24.5, 160), kBorder, 2)) << "main panel border";
        }
    }
};

// The top of the OUTPUT knob's track (centre (735, 146), radius 30, track 7 outside the rim).
constexpr double kOutputArcTopX = 735.0;
constexpr double kOutputArcTopY = 146.0 - 37.0;

TEST_F(EditorWindow, OpensAtTheDesignSizeAtHostScaleOne)
{
    openAt(1.0, 960, 800);

    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(fEditor->guiSize(width, height));
    EXPECT_EQ(width, 960u);
    EXPECT_EQ(height, 800u);
    ASSERT_TRUE(fEditor->guiMinimumSize(width, height));
    EXPECT_EQ(width, 576u);
    EXPECT_EQ(height, 480u);

    // Output at its minimum: the arc runs from the scale start to the zero point over the top.
    fEditor->setParameterFromHost(kParamOutput, -24.0);
    fEditor->pump(300);
    const Image image = capture("editor-scale-1.00");
    ASSERT_EQ(image.width(), 960);
    ASSERT_EQ(image.height(), 800);
    checkFrame(image, 1.0);
    EXPECT_TRUE(near(atDesign(image, 1.0, kOutputArcTopX, kOutputArcTopY), kAccent, 3)) << "OUTPUT arc";
}

TEST_F(EditorWindow, OpensScaledAtHostScaleOneAndAQuarter)
{
    openAt(1.25, 1200, 1000);

    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(fEditor->guiSize(width, height));
    EXPECT_EQ(width, 1200u);
    EXPECT_EQ(height, 1000u);
    ASSERT_TRUE(fEditor->guiMinimumSize(width, height));
    EXPECT_EQ(width, 720u);
    EXPECT_EQ(height, 600u);

    fEditor->setParameterFromHost(kParamOutput, -24.0);
    fEditor->pump(300);
    const Image image = capture("editor-scale-1.25");
    ASSERT_EQ(image.width(), 1200);
    ASSERT_EQ(image.height(), 1000);
    checkFrame(image, 1.25);
    EXPECT_TRUE(near(atDesign(image, 1.25, kOutputArcTopX, kOutputArcTopY), kAccent, 3)) << "OUTPUT arc";
}

TEST_F(EditorWindow, HostScaleJustAboveOneKeepsTheCreatedSize)
{
    // Up to 1.01 the window stays as created; only the minimum follows the scale.
    openAt(1.01, 960, 800);

    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(fEditor->guiMinimumSize(width, height));
    EXPECT_EQ(width, 581u);
    EXPECT_EQ(height, 484u);
}

TEST_F(EditorWindow, DrawsByTheWindowWidthAfterTheHostResizesIt)
{
    openAt(1.0, 960, 800);
    fEditor->setParameterFromHost(kParamOutput, -24.0);

    ASSERT_TRUE(fEditor->setSizeFromHost(720, 600));
    const bool resized = fEditor->pumpUntil(
        [&]
        {
            WindowGeometry g;
            return fEditor->geometry(g) && g.width == 720 && g.height == 600;
        },
        5000);
    ASSERT_TRUE(resized);
    fEditor->pump(300);

    const Image image = capture("editor-720x600");
    ASSERT_EQ(image.width(), 720);
    checkFrame(image, 0.75);
    EXPECT_TRUE(near(atDesign(image, 0.75, kOutputArcTopX, kOutputArcTopY), kAccent, 3)) << "OUTPUT arc";
}

TEST_F(EditorWindow, HostParameterChangesRepaintTheEditor)
{
    openAt(1.0, 960, 800);

    // At 0 dB the OUTPUT knob shows only its track.
    const Image before = capture("editor-output-0db");
    EXPECT_TRUE(near(atDesign(before, 1.0, kOutputArcTopX, kOutputArcTopY), kWell, 2)) << "OUTPUT track";

    fEditor->setParameterFromHost(kParamOutput, -24.0);
    fEditor->pump(300);
    const Image after = capture("editor-output-minus24db");
    EXPECT_TRUE(near(atDesign(after, 1.0, kOutputArcTopX, kOutputArcTopY), kAccent, 3)) << "OUTPUT arc";

    // The host bypass veils everything below the header band and leaves the band itself alone.
    fEditor->setParameterFromHost(kParamBypass, 1.0);
    fEditor->pump(300);
    const Image veiled = capture("editor-bypassed");
    EXPECT_TRUE(near(atDesign(veiled, 1.0, 4, 4), kBackgroundTop, 1)) << "header band";
    const Rgb body = atDesign(veiled, 1.0, 800, 100);
    const Rgb unveiled = atDesign(after, 1.0, 800, 100);
    const Colour expected
        = mix(Colour {unveiled.red, unveiled.green, unveiled.blue}, Colour {10, 11, 12}, 0.55);
    EXPECT_TRUE(near(body, expected, 1)) << "veiled main panel";
}

} // namespace
