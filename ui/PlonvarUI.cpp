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

PlonvarUI::~PlonvarUI()
{
    // A drag whose release never came keeps gestures open in the host. Here the host still takes their
    // ends; once the editor's own part is gone, nothing could send them.
    endDrag();
}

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

bool PlonvarUI::onKeyboard(const KeyboardEvent& event)
{
    return keyboardKey(event.press, event.key);
}

bool PlonvarUI::onCharacterInput(const CharacterInputEvent& event)
{
    return characterInput(event.character, event.string);
}

// While the window has no width, positions have no meaning in design units: pointer events are dropped,
// except a release, which ends a drag without looking at where it happened.
bool PlonvarUI::onMouse(const MouseEvent& event)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!toDesignUnits(event.pos.getX(), event.pos.getY(), x, y) && event.press)
        return false;
    return mouseButton(event.button, event.press, x, y, event.mod, event.time);
}

bool PlonvarUI::onMotion(const MotionEvent& event)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!toDesignUnits(event.pos.getX(), event.pos.getY(), x, y))
        return false;
    return pointerMotion(x, y, event.mod);
}

bool PlonvarUI::onScroll(const ScrollEvent& event)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!toDesignUnits(event.pos.getX(), event.pos.getY(), x, y))
        return false;
    return wheel(x, y, event.mod, static_cast<float>(event.delta.getY()));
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
