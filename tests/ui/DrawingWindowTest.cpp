// What the real editor in the real CLAP module draws of its header, meters, macro knob, card panels and
// distance view, read back pixel by pixel from a private X server at two window sizes. The states are set
// the way a host sets them: parameter changes, a restored state, the host bypass, and a constant input
// signal. Every frame is saved as a PNG beside the test program.

#include "DistanceGeometry.hpp"
#include "EditorSession.hpp"
#include "EditorWindowSuite.hpp"
#include "ModulePaths.hpp"
#include "PanelLayout.hpp"
#include "ParameterTable.hpp"
#include "ParameterValues.hpp"
#include "PresetStore.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plonvar;
using namespace plonvar::uitest;

namespace
{

const char* const kWindowClass = "tarkun-PLONVAR RZ";

struct Colour
{
    double red;
    double green;
    double blue;
};

// Palette entries and literal colours the drawing fixes.
constexpr Colour kPanelTop = {32, 33, 36};
constexpr Colour kPanelBottom = {25, 26, 28};
constexpr Colour kWell = {11, 12, 13};
constexpr Colour kTextMid = {142, 144, 148};
constexpr Colour kTextDim = {84, 87, 92};
constexpr Colour kAccent = {240, 164, 58};
constexpr Colour kAlert = {228, 86, 64};
constexpr Colour kCardColors[3] = {{234, 118, 50}, {240, 178, 74}, {140, 176, 212}};
constexpr Colour kDarkSource = {24, 25, 27};
constexpr Colour kCardVeil = {20, 21, 22};
constexpr Colour kBypassVeil = {10, 11, 12};

// The user preset of the suite's preset folder: the defaults with a Mix of 80 %.
const char* const kUserPresetName = "Warm Room";
constexpr float kUserPresetMix = 80.0f;

// `top` drawn at `alpha` over `under`.
Colour over(const Colour& under, const Colour& top, double alpha)
{
    return Colour {under.red + (top.red - under.red) * alpha, under.green + (top.green - under.green) * alpha,
                   under.blue + (top.blue - under.blue) * alpha};
}

double distance(const Rgb& p, const Colour& c)
{
    return std::max({std::fabs(p.red - c.red), std::fabs(p.green - c.green), std::fabs(p.blue - c.blue)});
}

::testing::AssertionResult near(const Rgb& actual, const Colour& expected, double tolerance)
{
    if (distance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "pixel (" << actual.red << ", " << actual.green << ", " << actual.blue << "), expected ("
        << expected.red << ", " << expected.green << ", " << expected.blue << ") within " << tolerance;
}

// A picture of the window at scale s, addressed in design units.
class Frame
{
public:
    Frame(Image image, double s)
        : fImage(std::move(image))
        , fScale(s)
    {
    }

    const Image& image() const { return fImage; }

    // The pixel that covers design point (x, y).
    Rgb at(double x, double y) const { return fImage.pixel(px(x), px(y)); }

    // The design y of the centre of the pixel row that covers y (where a gradient is sampled).
    double rowCentre(double y) const { return (std::floor(y * fScale) + 0.5) / fScale; }

    // Of the pixels within `reach` design units of (x, y), the one closest to `colour`; for strokes and
    // text that cover a pixel only in part.
    Rgb closestTo(double x, double y, double reach, const Colour& colour) const
    {
        Rgb best = at(x, y);
        for (int py = px(y - reach); py <= px(y + reach); ++py)
        {
            for (int pxx = px(x - reach); pxx <= px(x + reach); ++pxx)
            {
                const Rgb p = fImage.pixel(pxx, py);
                if (distance(p, colour) < distance(best, colour))
                    best = p;
            }
        }
        return best;
    }

    // The largest x (design units) in a box whose pixel has a red above `red`: where bright text ends.
    double lastBrightX(double x, double y, double width, double height, int red) const
    {
        double last = -1.0;
        for (int py = px(y); py <= px(y + height); ++py)
        {
            for (int pxx = px(x); pxx <= px(x + width); ++pxx)
            {
                if (fImage.pixel(pxx, py).red > red)
                    last = std::max(last, pxx / fScale);
            }
        }
        return last;
    }

    // The most red-before-blue pixel in a box (design units): alert- and card-coloured text stands out
    // by it from the grey texts and panels.
    double warmest(double x, double y, double width, double height) const
    {
        double most = -255.0;
        for (int py = px(y); py <= px(y + height); ++py)
        {
            for (int pxx = px(x); pxx <= px(x + width); ++pxx)
            {
                const Rgb p = fImage.pixel(pxx, py);
                most = std::max(most, static_cast<double>(p.red - p.blue));
            }
        }
        return most;
    }

private:
    int px(double v) const { return static_cast<int>(std::floor(v * fScale)); }

    Image fImage;
    double fScale;
};

// The panel gradients run from kPanelTop at `top` to kPanelBottom `height` below.
Colour panelAt(double y, double top, double height)
{
    return over(kPanelTop, kPanelBottom, (y - top) / height);
}

// The window background's gradient, 800 units tall.
Colour backgroundAt(double y)
{
    return over(Colour {18, 19, 20}, Colour {13, 14, 15}, y / 800.0);
}

// The distance view's bands as the frame layers them at a point inside the view: each band's radial
// gradient covers everything inside its outer edge, outermost first.
Colour bandsAt(double x, double y, const bool audible[3])
{
    const double cx = kViewCentreX;
    const double cy = kViewCentreY;
    const double d = std::hypot(x - cx, y - cy);
    Colour c = kWell;
    for (int32_t card = 2; card >= 0; --card)
    {
        const double edge = bandEdgeFraction(card + 1);
        const double g = std::hypot((x - cx) / double {kViewHalfWidth}, (y - cy) / double {kViewHalfHeight});
        if (g > edge)
            continue;
        const double t = std::min(d / (double {kViewHalfWidth} * edge), 1.0);
        const double inner = audible[card] ? 0.07 : 0.03;
        const double outer = audible[card] ? 0.035 : 0.015;
        c = over(c, kCardColors[card], inner + (outer - inner) * t);
    }
    return c;
}

// A point of the view in double precision, as the test computes with it.
struct Point
{
    double x;
    double y;
};

Point pointOf(const ViewPoint& p)
{
    return Point {static_cast<double>(p.x), static_cast<double>(p.y)};
}

struct Scale
{
    double factor;
    int width;
    int height;
};

class DrawingWindow : public EditorWindowSuite<::testing::TestWithParam<Scale>>
{
protected:
    static void SetUpTestSuite()
    {
        // The editor reads the user preset folder when it opens: give it one of its own with one preset.
        const std::string appData = ::testing::TempDir() + "plonvar-ui-drawing-appdata";
        std::filesystem::remove_all(appData);
        setenv("APPDATA", appData.c_str(), 1);
        std::string path;
        saveUserPreset(kUserPresetName, test::ParameterValues().set(kParamMix, kUserPresetMix).v, path);

        startSuite(1600, 1300, hosts::clapModulePath());
    }

    void SetUp() override
    {
        ASSERT_TRUE(suiteIsReady());
        makeSession(kWindowClass);

        const Scale& scale = GetParam();
        ASSERT_TRUE(fEditor->open(scale.factor)) << fEditor->error();
        const bool sized = fEditor->pumpUntil(
            [&]
            {
                WindowGeometry g;
                return fEditor->geometry(g) && g.width == scale.width && g.height == scale.height;
            },
            5000);
        ASSERT_TRUE(sized);
    }

    // Sets control parameters from the host and keeps the test's copy of the values alike.
    void set(uint32_t index, float value)
    {
        fValues.set(index, value);
        fEditor->setParameterFromHost(index, value);
    }

    Frame capture(const std::string& name)
    {
        fEditor->pump(400);
        Image image;
        const Scale& scale = GetParam();
        EXPECT_TRUE(fEditor->capture(
            screenshotPath(PLONVAR_UI_SCREENSHOT_DIR, name + "-" + std::to_string(scale.width)), image));
        EXPECT_EQ(image.width(), scale.width);
        return Frame(std::move(image), scale.factor);
    }

    // Each button's fill lies inside the rectangle the header records for it, and the background
    // right outside it.
    void checkHeaderRectangles(const Frame& f, bool modeAll, bool bypassed)
    {
        const HitRect presets[3] = {kPrevPresetRect, kPresetNameRect, kNextPresetRect};
        for (const HitRect& r : presets)
        {
            EXPECT_TRUE(near(f.at(r.x + 6, r.y + 24), kWell, 2)) << "preset box at x " << r.x;
            EXPECT_TRUE(near(f.at(r.x + r.width - 6, r.y + 4), kWell, 2)) << "preset box at x " << r.x;
        }
        EXPECT_TRUE(near(f.at(kPrevPresetRect.x - 2, 30), backgroundAt(30), 2)) << "left of the preset box";
        EXPECT_TRUE(near(f.at(kNextPresetRect.x + kNextPresetRect.width + 2, 30), backgroundAt(30), 2))
            << "right of the preset box";

        EXPECT_TRUE(near(f.at(kSaveRect.x + 4, kSaveRect.y + 26), kWell, 2)) << "SAVE";
        EXPECT_TRUE(near(f.at(kSaveRect.x + kSaveRect.width - 4, kSaveRect.y + 4), kWell, 2)) << "SAVE";
        EXPECT_TRUE(near(f.at(kSaveRect.x + kSaveRect.width + 2, 30), backgroundAt(30), 2))
            << "right of SAVE";

        // The selected segment is filled with the accent, 2 units inside its rectangle; the other shows the
        // well.
        const HitRect& on = modeAll ? kModeAllRect : kModeActiveRect;
        const HitRect& off = modeAll ? kModeActiveRect : kModeAllRect;
        EXPECT_TRUE(near(f.at(on.x + 6, on.y + 6), kAccent, 2)) << "selected mode";
        EXPECT_TRUE(near(f.at(on.x + on.width - 6, on.y + on.height - 6), kAccent, 2)) << "selected mode";
        EXPECT_TRUE(near(f.at(off.x + 6, off.y + 6), kWell, 2)) << "other mode";
        EXPECT_TRUE(near(f.at(kModeActiveRect.x - 2, 30), backgroundAt(30), 2)) << "left of the toggle";

        EXPECT_TRUE(near(f.at(kSizeRect.x + kSizeRect.width / 2, kSizeRect.y + 3), kWell, 2)) << "SIZE";
        EXPECT_TRUE(near(f.at(kSizeRect.x - 2, 30), backgroundAt(30), 2)) << "left of SIZE";

        // The power button: lit while the plug-in runs (the glow stays clear of its corners), dark while
        // the host bypasses it.
        const double y = f.rowCentre(kPowerRect.y + 22);
        const Colour powerFill = bypassed ? kWell : over(backgroundAt(y), kAccent, 0.14);
        EXPECT_TRUE(near(f.at(kPowerRect.x + 3, kPowerRect.y + 22), powerFill, 2)) << "power button";
        EXPECT_TRUE(near(f.at(kPowerRect.x - 2, 30), backgroundAt(30), 2)) << "left of the power button";
        // Its label: "BYPASSED" in the alert colour, "POWER" in a dim grey.
        const double warmth = f.warmest(kPowerRect.x - 20, 4, kPowerRect.width + 20, 10);
        if (bypassed)
            EXPECT_GT(warmth, 90) << "BYPASSED label";
        else
            EXPECT_LT(warmth, 10) << "POWER label";
    }

    // Each card's buttons fill the rectangles the card records; the panel shows between and beside them.
    void checkCardRectangles(const Frame& f, int32_t card, const Colour& soloFill, const Colour& bypassFill)
    {
        const HitRect solo = cardSoloRect(card);
        const HitRect bypass = cardBypassRect(card);
        const HitRect header = cardHeaderRect(card);
        const double y = f.rowCentre(518);
        const Colour panel = panelAt(y, 494, 290);

        EXPECT_TRUE(near(f.at(solo.x + 3, solo.y + 3), soloFill, 3)) << "solo button of card " << card;
        EXPECT_TRUE(near(f.at(solo.x + solo.width - 3, solo.y + solo.height - 3), soloFill, 3))
            << "solo button of card " << card;
        EXPECT_TRUE(near(f.at(bypass.x + 3, bypass.y + 3), bypassFill, 3))
            << "bypass button of card " << card;
        EXPECT_TRUE(near(f.at(solo.x - 2, 518), panel, 2)) << "left of the solo button of card " << card;
        EXPECT_TRUE(near(f.at(solo.x + solo.width + 2, 518), panel, 2))
            << "between the buttons of card " << card;

        // The mark and the title lie in the header band; the band ends before the buttons.
        EXPECT_TRUE(header.contains(kCardOriginX[card] + 21, 518));
        EXPECT_LE(header.x + header.width, solo.x);
    }

    // A card knob's value arc, halfway along its sweep, has the card's colour or the dim grey.
    void checkWidthArc(const Frame& f, int32_t card, const Colour& expected)
    {
        const double x = kCardOriginX[card] + 109;
        const double angle = 3.534;
        EXPECT_TRUE(near(f.at(x + 25 * std::cos(angle), 568 + 25 * std::sin(angle)), expected, 3))
            << "Width knob arc of card " << card;
    }

    // The panel body of a card between its knobs and its output row, with or without the bypass veil.
    void checkCardBody(const Frame& f, int32_t card, bool veiled)
    {
        const double y = f.rowCentre(750);
        const Colour body = panelAt(y, 494, 290);
        EXPECT_TRUE(near(f.at(kCardOriginX[card] + 144, 750), veiled ? over(body, kCardVeil, 0.62) : body, 2))
            << "body of card " << card;

        // The coloured top edge, 4 units of the card colour at alpha 0.9.
        const double edgeY = f.rowCentre(496.5);
        EXPECT_TRUE(near(f.at(kCardOriginX[card] + 144, 496.5),
                         over(panelAt(edgeY, 494, 290), kCardColors[card], 0.9), 2))
            << "top edge of card " << card;
    }

    // The band colours at three points of the view, one in each band, off every line and source.
    void checkBands(const Frame& f, const bool audible[3])
    {
        const double fractions[3] = {0.34, 0.62, 0.93};
        for (int32_t card = 0; card < 3; ++card)
        {
            const Point p = pointOf(viewPoint(static_cast<float>(fractions[card]), 0.34f));
            const double cx = (std::floor(p.x * GetParam().factor) + 0.5) / GetParam().factor;
            const double cy = (std::floor(p.y * GetParam().factor) + 0.5) / GetParam().factor;
            EXPECT_TRUE(near(f.at(p.x, p.y), bandsAt(cx, cy, audible), 2)) << "band of card " << card;
        }
    }

    // A source dot: its fill inside the ring (clear of the letter), and its ring at the top.
    void checkSourceDot(const Frame& f, int32_t card, const Colour& fill, const Colour& ringOver,
                        double ringAlpha)
    {
        const Point p = pointOf(sourceDotPosition(fValues.v, card));
        EXPECT_TRUE(near(f.at(p.x + 6.5, p.y), fill, 2)) << "dot of card " << card;
        EXPECT_TRUE(near(f.at(p.x - 6.5, p.y), fill, 2)) << "dot of card " << card;
        const Colour ring = over(ringOver, kCardColors[card], ringAlpha);
        EXPECT_TRUE(near(f.closestTo(p.x, p.y - 10, 0.6, ring), ring, 12)) << "ring of card " << card;
    }

    // A major tick of the macro knob's ring, k = 0 (left end), 10, 20 (the top), 30 or 40, at the middle
    // of its length; the top tick stands upright and covers whole pixels.
    void checkMacroTick(const Frame& f, int32_t k, const Colour& expected)
    {
        const double angle = 2.3561945 + 0.11780973 * k;
        const Rgb p = f.closestTo(480 + 76.5 * std::cos(angle), 156 + 76.5 * std::sin(angle), 1.0, expected);
        EXPECT_TRUE(near(p, expected, k == 20 ? 3 : 12)) << "macro tick " << k;
    }

    // The macro knob's track at an angle, where the value arc lies over it or not.
    void checkMacroTrack(const Frame& f, double angle, const Colour& expected)
    {
        EXPECT_TRUE(near(f.at(480 + 63 * std::cos(angle), 156 + 63 * std::sin(angle)), expected, 3))
            << "macro track at " << angle;
    }

    // The macro knob at one end (sign -1 the left, +1 the right): the ticks from the top to that end lit,
    // the value arc over the same half of the track, the other half bare.
    void checkMacroEnd(const Frame& f, int32_t sign)
    {
        for (const int32_t k : {0, 10, 20, 30, 40})
            checkMacroTick(f, k, (k - 20) * sign >= 0 ? kAccent : kTextMid);
        checkMacroTrack(f, 4.712389 + sign * 1.6, kAccent);
        checkMacroTrack(f, 4.712389 + sign * 0.3, kAccent);
        checkMacroTrack(f, 4.712389 - sign * 0.8, kWell);
    }

    // The main panel beside the macro knob, where nothing else is drawn.
    Colour mainPanelAt(const Frame& f, double y) const { return panelAt(f.rowCentre(y), 68, 190); }

    test::ParameterValues fValues;
};

TEST_P(DrawingWindow, Defaults)
{
    const Frame f = capture("drawing-defaults");

    // --- header: the logo's dot, the buttons in their rectangles, "Init" without the USER badge
    EXPECT_TRUE(near(f.at(34, 30), kAccent, 3)) << "logo dot";
    checkHeaderRectangles(f, false, false);
    EXPECT_TRUE(near(f.closestTo(366, 31.5, 10, kTextDim), kWell, 3)) << "no USER badge";

    // --- macro at 0: only the top tick lit, no value arc
    checkMacroTick(f, 20, kAccent);
    checkMacroTick(f, 10, kTextMid);
    checkMacroTick(f, 30, kTextMid);
    checkMacroTrack(f, 4.3, kWell);
    checkMacroTrack(f, 5.1, kWell);

    // --- no veil anywhere
    EXPECT_TRUE(near(f.at(620, 100), mainPanelAt(f, 100), 2)) << "main panel";

    // --- cards: their coloured top edges; Close is the active card (ring and dot), the others empty rings
    for (int32_t card = 0; card < 3; ++card)
    {
        checkCardBody(f, card, false);
        checkCardRectangles(f, card, kWell, kWell);
    }
    EXPECT_TRUE(near(f.at(kCardOriginX[0] + 21, 518), kCardColors[0], 3)) << "active card's mark";
    EXPECT_TRUE(near(f.at(kCardOriginX[1] + 21, 518), panelAt(f.rowCentre(518), 494, 290), 2))
        << "empty ring";
    checkWidthArc(f, 0, kCardColors[0]);
    checkWidthArc(f, 1, kTextDim);
    checkWidthArc(f, 2, kTextDim);

    // --- readout: Close's distance in Close's colour
    EXPECT_TRUE(near(f.closestTo(240, 156, 6, kCardColors[0]), kCardColors[0], 30)) << "readout colour";

    // --- distance view: only Close's band bright; Close filled in its colour, Far and Far Away dark
    const bool audible[3] = {true, false, false};
    checkBands(f, audible);
    checkSourceDot(f, 0, kCardColors[0], kCardColors[0], 1.0);
    checkSourceDot(f, 1, kDarkSource, kDarkSource, 0.35);
    checkSourceDot(f, 2, kDarkSource, kDarkSource, 0.35);
}

TEST_P(DrawingWindow, MetersFedByAudioWithTheMacroHalfWayOut)
{
    // Mode Active on Close; the macro half way out; Far moved left and in; a constant input at full scale.
    set(kParamPlonvar, 50);
    set(kParamFarPan, -50);
    set(kParamFarDistance, 30);
    fEditor->setInputLevel(1.0f);
    const Frame f = capture("drawing-meters-fed");

    // --- In L and In R at 0 dBFS: a bar 113.4 high in the alert gradient, its part below -6 dBFS painted
    // over with the accent gradient, the peak line at full scale in the alert colour
    const auto alertLayer = [](double y)
    {
        // Premultiplied, as the gradient is drawn: alert at y 98 to the accent at alpha 0.85 at y 224.
        const double u = (y - 98) / 126;
        const double alpha = 1 - 0.15 * u;
        return Colour {kAlert.red * (1 - u) + kAccent.red * 0.85 * u + kWell.red * (1 - alpha),
                       kAlert.green * (1 - u) + kAccent.green * 0.85 * u + kWell.green * (1 - alpha),
                       kAlert.blue * (1 - u) + kAccent.blue * 0.85 * u + kWell.blue * (1 - alpha)};
    };
    for (const double x : {52.0, 68.0})
    {
        const double low = f.rowCentre(200);
        const double t = (low - 123.2) / (224 - 123.2);
        EXPECT_TRUE(near(f.at(x + 6, 200), over(alertLayer(low), kAccent, 1 - 0.45 * t), 3))
            << "bar below -6 dB";
        const double high = f.rowCentre(116);
        EXPECT_TRUE(near(f.at(x + 6, 116), alertLayer(high), 3)) << "bar above -6 dB";

        EXPECT_TRUE(near(f.at(x + 6, 110.6), kAlert, 3)) << "peak line at full scale";
        EXPECT_TRUE(near(f.at(x + 6, 105), kWell, 2)) << "well above the bar";
        EXPECT_TRUE(near(f.at(x + 0.5, 160), kWell, 2)) << "well beside the bar";
    }
    EXPECT_GT(f.warmest(52, 232, 28, 11), 90) << "IN readout +0.0 in the alert colour";

    // Close's output level reaches its track's alert end (Close at 0.9 m plus the macro, +3 dB).
    EXPECT_GT(f.warmest(kCardOriginX[0] + 200, 768, 20, 3), 90) << "Close level bar";
    // Nearest source: Close, at 3.0 m with the macro, in Close's colour.
    EXPECT_TRUE(near(f.closestTo(240, 156, 6, kCardColors[0]), kCardColors[0], 30)) << "readout colour";

    // --- macro knob at +50: the value arc from the top to 5.89 rad, the track beyond it; tick 30 lit
    checkMacroTrack(f, 5.3, kAccent);
    checkMacroTrack(f, 4.9, kAccent);
    checkMacroTrack(f, 6.6, kWell);
    checkMacroTrack(f, 3.5, kWell);
    checkMacroTick(f, 30, kAccent);
    checkMacroTick(f, 10, kTextMid);

    // --- distance view: Close filled in its colour
    const Point close = pointOf(sourceDotPosition(fValues.v, 0));
    EXPECT_TRUE(near(f.at(close.x + 6.5, close.y), kCardColors[0], 2)) << "Close's dot";
}

TEST_P(DrawingWindow, ModeAllWithFarSoloed)
{
    set(kParamMode, 1);
    set(kParamFarSolo, 1);
    const Frame f = capture("drawing-mode-all-far-soloed");

    checkHeaderRectangles(f, true, false);

    // Marks: dots, Far's in its colour, the others dim; Far's Solo in full accent
    EXPECT_TRUE(near(f.at(kCardOriginX[0] + 21, 518), kTextDim, 3)) << "Close mark";
    EXPECT_TRUE(near(f.at(kCardOriginX[1] + 21, 518), kCardColors[1], 3)) << "Far mark";
    EXPECT_TRUE(near(f.at(kCardOriginX[2] + 21, 518), kTextDim, 3)) << "Far Away mark";
    checkCardRectangles(f, 0, kWell, kWell);
    checkCardRectangles(f, 1, kAccent, kWell);
    checkCardRectangles(f, 2, kWell, kWell);
    for (int32_t card = 0; card < 3; ++card)
        checkCardBody(f, card, false);
    checkWidthArc(f, 0, kTextDim);
    checkWidthArc(f, 1, kCardColors[1]);
    checkWidthArc(f, 2, kTextDim);

    // The readout shows Far, the nearest heard card.
    EXPECT_TRUE(near(f.closestTo(240, 156, 6, kCardColors[1]), kCardColors[1], 30)) << "readout colour";

    // Only Far's band bright; in mode All every source is a dark dot, the heard one ringed in full colour.
    const bool audible[3] = {false, true, false};
    checkBands(f, audible);
    checkSourceDot(f, 1, kDarkSource, kDarkSource, 1.0);
    checkSourceDot(f, 0, kDarkSource, kDarkSource, 0.35);
    checkSourceDot(f, 2, kDarkSource, kDarkSource, 0.35);
}

TEST_P(DrawingWindow, CloseBypassed)
{
    // Close is the active card and bypassed: nothing is heard but the dry input.
    set(kParamCloseBypass, 1);
    const Frame f = capture("drawing-close-bypassed");

    // Close's panel is veiled below its header, its Bypass filled grey; its mark stays the active ring.
    checkCardBody(f, 0, true);
    checkCardBody(f, 1, false);
    checkCardRectangles(f, 0, kWell, kTextMid);
    EXPECT_TRUE(near(f.at(kCardOriginX[0] + 21, 518), kCardColors[0], 3)) << "active card's mark";

    // The readout: "dry" in Close's colour (the active card, though not heard).
    EXPECT_TRUE(near(f.closestTo(240, 156, 6, kCardColors[0]), kCardColors[0], 30)) << "readout colour";

    // Every band dim, Close's source a dark dot with a faint ring.
    const bool audible[3] = {false, false, false};
    checkBands(f, audible);
    checkSourceDot(f, 0, kDarkSource, kDarkSource, 0.35);
}

TEST_P(DrawingWindow, HostBypass)
{
    fEditor->setParameterFromHost(kParamBypass, 1.0);
    const Frame f = capture("drawing-host-bypass");

    // The header stays clear, the power button dark with its label BYPASSED in the alert colour.
    checkHeaderRectangles(f, false, true);
    EXPECT_TRUE(near(f.at(34, 30), kAccent, 3)) << "logo dot";

    // Everything from y 60 down lies under the veil.
    EXPECT_TRUE(near(f.at(600, 58), backgroundAt(f.rowCentre(58)), 2)) << "above the veil";
    EXPECT_TRUE(near(f.at(600, 62), over(backgroundAt(f.rowCentre(62)), kBypassVeil, 0.55), 2)) << "veil";
    EXPECT_TRUE(near(f.at(620, 100), over(mainPanelAt(f, 100), kBypassVeil, 0.55), 2)) << "veiled main panel";
    const Colour body = panelAt(f.rowCentre(750), 494, 290);
    EXPECT_TRUE(near(f.at(kCardOriginX[1] + 144, 750), over(body, kBypassVeil, 0.55), 2)) << "veiled card";
    checkMacroTick(f, 20, over(kAccent, kBypassVeil, 0.55));
}

TEST_P(DrawingWindow, MacroAtBothEnds)
{
    // Close and Far without width arcs, Close at the listener's edge, so the macro's rings stand alone.
    set(kParamCloseDistance, 0);
    set(kParamCloseWidth, 0);
    set(kParamFarWidth, 0);
    set(kParamPlonvar, -100);
    const Frame in = capture("drawing-macro-minus100");
    checkMacroEnd(in, -1);

    // Far (not heard) is carried one band inward; its faint ring's lower side lies clear of the offset
    // line, which comes down from the dot further out.
    const Point far = pointOf(macroSourcePosition(fValues.v, 1));
    EXPECT_NEAR(far.y, 456 - 170 * (0.12 + 0.88 * 0.5 / 3), 0.01);
    const bool audible[3] = {true, false, false};
    const Colour farRing = over(bandsAt(far.x, far.y + 6, audible), kCardColors[1], 0.35);
    EXPECT_TRUE(near(in.closestTo(far.x, far.y + 6, 0.6, farRing), farRing, 15)) << "Far's carried ring";

    set(kParamPlonvar, 100);
    const Frame out = capture("drawing-macro-plus100");
    checkMacroEnd(out, 1);

    // Close's dot stays at the listener's edge; its ring (heard: alpha 0.8) moves out to the 3 m band
    // edge, straight up; its upper side lies clear of the offset line.
    const Point close = pointOf(macroSourcePosition(fValues.v, 0));
    EXPECT_NEAR(close.y, 456 - 170 * bandEdgeFraction(1), 0.01);
    const Colour closeRing = over(kWell, kCardColors[0], 0.8);
    EXPECT_TRUE(near(out.closestTo(close.x, close.y - 6, 0.6, closeRing), closeRing, 15))
        << "Close's carried ring";
    checkSourceDot(out, 0, kCardColors[0], kCardColors[0], 1.0);
}

TEST_P(DrawingWindow, UserPresetCurrentThenModified)
{
    // The host restores a project whose state names the user preset, with its values.
    const std::string state = std::string("__dpf_state_begin__") + '\0' + "preset" + '\0'
        + "user:" + kUserPresetName + '\0' + "__dpf_state_end__" + '\0';
    ASSERT_TRUE(fEditor->instance().loadState(state));
    set(kParamMix, kUserPresetMix);
    const Frame current = capture("drawing-user-preset");

    // The USER badge at the left of the name box, in the dim grey.
    // Small text covers no pixel whole: its strongest pixel stands well clear of the box's fill.
    EXPECT_GT(distance(current.closestTo(366, 31.5, 10, kTextDim), kWell), 40) << "USER badge";
    const double nameEnd = current.lastBrightX(380, 24, 140, 15, 150);
    EXPECT_GT(nameEnd, 436) << "name";

    // A value moved beyond the preset's: " *" behind the name, which moves the centred text's end right.
    set(kParamMix, 50);
    const Frame modified = capture("drawing-user-preset-modified");
    EXPECT_GT(distance(modified.closestTo(366, 31.5, 10, kTextDim), kWell), 40) << "USER badge";
    EXPECT_GT(modified.lastBrightX(380, 24, 140, 15, 150), nameEnd + 2) << "modified mark";
}

std::string sizeName(const ::testing::TestParamInfo<Scale>& size)
{
    return std::to_string(size.param.width) + "x" + std::to_string(size.param.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawingWindow,
                         ::testing::Values(Scale {1.0, 960, 800}, Scale {1.25, 1200, 1000}), sizeName);

} // namespace
