#include "PlonvarUI.hpp"

#include "PresetStore.hpp"
#include "ValueText.hpp"
#include "fonts/EmbeddedFonts.hpp"

START_NAMESPACE_DISTRHO

using namespace plonvar;

namespace
{
constexpr double kWindowWidth = 960.0;
constexpr double kWindowHeight = 800.0;
// The smallest window is 0.6 of the design size, times the host's scale.
constexpr double kMinimumWidth = 576.0;
constexpr double kMinimumHeight = 480.0;
// Host scales up to this leave the window at the size it was created with.
constexpr double kScaleThreshold = 1.01;
} // namespace

PlonvarUI::PlonvarUI()
    : UI(static_cast<uint>(kWindowWidth), static_cast<uint>(kWindowHeight), false)
{
    // The font bytes are constant data of the module: the drawing context must not free them.
    fTitleFont = createFontFromMemory("bcsb", fonts::kBarlowCondensedSemiBold,
                                      fonts::kBarlowCondensedSemiBoldSize, false);
    fLabelFont = createFontFromMemory("bcm", fonts::kBarlowCondensedMedium, fonts::kBarlowCondensedMediumSize,
                                      false);
    fValueFont = createFontFromMemory("bm", fonts::kBarlowMedium, fonts::kBarlowMediumSize, false);

    rebuildPresetList();

    // DPF does not scale on its own: the window keeps the design aspect, and a host scale above 1.01
    // sets the window to the design size times that scale.
    const double scale = getScaleFactor();
    setGeometryConstraints(static_cast<uint>(kMinimumWidth * scale),
                           static_cast<uint>(kMinimumHeight * scale), true, false, true);
    if (scale > kScaleThreshold)
        setSize(static_cast<uint>(kWindowWidth * scale), static_cast<uint>(kWindowHeight * scale));

    startClock();
}

PlonvarUI::~PlonvarUI() = default;

void PlonvarUI::parameterChanged(uint32_t index, float value)
{
    storeReportedParameter(index, value);
}

void PlonvarUI::stateChanged(const char* key, const char* value)
{
    storeReportedState(key, value);
}

void PlonvarUI::uiIdle()
{
    advanceMeters();
}

void PlonvarUI::sendEditParameter(uint32_t index, bool started)
{
    editParameter(index, started);
}

void PlonvarUI::sendParameterValue(uint32_t index, float value)
{
    setParameterValue(index, value);
}

void PlonvarUI::requestRepaint()
{
    repaint();
}

void PlonvarUI::sendState(const char* key, const char* value)
{
    setState(key, value);
}

void PlonvarUI::requestWindowSize(uint32_t width, uint32_t height)
{
    setSize(width, height);
}

void PlonvarUI::setPointerCursor(int32_t cursor)
{
    setCursor(static_cast<MouseCursor>(cursor));
}

uint32_t PlonvarUI::windowWidth() const
{
    return getWidth();
}

void PlonvarUI::openPresetFolder()
{
    openUserPresetFolder();
}

float PlonvarUI::toDesign(double pixels) const
{
    return static_cast<float>(pixels * static_cast<double>(kDesignWidth) / static_cast<double>(getWidth()));
}

bool PlonvarUI::onKeyboard(const KeyboardEvent& event)
{
    return keyboardKey(event.press, event.key);
}

bool PlonvarUI::onCharacterInput(const CharacterInputEvent& event)
{
    return characterInput(event.character, event.string);
}

bool PlonvarUI::onMouse(const MouseEvent& event)
{
    return mouseButton(event.button, event.press, toDesign(event.pos.getX()), toDesign(event.pos.getY()),
                       event.mod, event.time);
}

bool PlonvarUI::onMotion(const MotionEvent& event)
{
    return pointerMotion(toDesign(event.pos.getX()), toDesign(event.pos.getY()), event.mod);
}

bool PlonvarUI::onScroll(const ScrollEvent& event)
{
    return wheel(toDesign(event.pos.getX()), toDesign(event.pos.getY()), event.mod,
                 static_cast<float>(event.delta.getY()));
}

void PlonvarUI::formatParameterValue(uint32_t index, char* buffer, size_t size) const
{
    plonvar::formatParameterValue(fValues, fEchoMs, index, buffer, size);
}

UI* createUI()
{
    return new PlonvarUI();
}

END_NAMESPACE_DISTRHO
