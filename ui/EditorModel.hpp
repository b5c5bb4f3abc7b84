// Everything the editor knows and the rules by which it changes, apart from the window: its copy of the
// parameter values and reported levels, the meter ballistics, the preset list, the interaction state and
// the parameter gesture. PlonvarUI joins this to DPF's window; tests drive it directly through the three
// hooks (what goes to the host, the repaint request and the clock). Plain C++, no framework include.
#pragma once

#include "ControlLayout.hpp"
#include "ParameterTable.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plonvar
{

// One entry of the editor's preset list: a factory preset or a user preset file.
struct PresetEntry
{
    std::string name;
    float values[kControlParamCount] = {};
    bool isUser = false;
    std::string path; // the user preset's file; empty for a factory entry
};

// The value of the state "preset" that names an entry: its name, with "user:" in front for a user preset.
std::string presetStateText(const PresetEntry& entry);

// What lies under a point of the editor.
enum class ControlId : int32_t
{
    None = 0,
    ModeActive = 20,
    ModeAll = 21,
    Solo = 50,
    Bypass = 51,
    Power = 99,
    Knob = 100,
    Source = 101,
    PrevPreset = 102,
    NextPreset = 103,
    PresetName = 104,
    Save = 105,
    Size = 106,
    CardHeader = 107,
};

enum class DialogButton : int32_t
{
    None = 0,
    Cancel = 1,
    Save = 2,
};

enum class BrowserRowKind : int32_t
{
    Header = 0,
    Preset = 1,
    Hint = 2,
    OpenFolder = 3,
};

// Level meters In L, In R, Out L, Out R, and the three card meters.
constexpr int32_t kLevelMeterCount = 4;
constexpr int32_t kCardMeterCount = 3;

// A held peak stays this long after it was last set, then drops to the current level.
constexpr double kPeakHoldSeconds = 1.5;
// Longest step of the meter ballistics: a longer pause between idle calls counts as this.
constexpr double kMaxIdleStepSeconds = 0.1;
// Fall rates per second of the displayed level meters and card meters.
constexpr double kLevelFallRate = 8.0;
constexpr double kCardFallRate = 6.0;

// The state text naming a user preset begins with this.
constexpr const char* kUserPresetPrefix = "user:";
constexpr size_t kUserPresetPrefixLength = 5;

class EditorModel
{
public:
    virtual ~EditorModel() = default;

    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // One complete edit of one parameter (plain units): begin, value, end, then a repaint. The editor's
    // own copy takes the value at once; it never waits for the host's echo.
    void changeParameter(uint32_t index, float value);

    // A value reported by the host: the controls into fValues, the outputs into the meter readings and
    // the echo time, the bypass into fBypassed; any other index is ignored. Always repaints.
    void storeReportedParameter(uint32_t index, float value);

    // A state reported by the host: "preset" selects the entry its text names; other keys are ignored.
    void storeReportedState(const char* key, const char* value);

    // One step of the meter ballistics on the hook clock, then a repaint.
    void advanceMeters();

    // Factory presets first, then the user presets as the store lists them.
    void rebuildPresetList();

    // Index of the entry that the state text names, or -1. Exact byte comparison.
    int32_t findPresetEntry(const char* text) const;

    // --- the preset list: applying an entry and the modified mark (PresetList.cpp) -------------------------

    // Makes entry `index` current, sends its 37 values (one gesture each) and then its state text.
    void applyPreset(int32_t index);

    // True when a value differs from the current entry's by more than its tolerance.
    bool isPresetModified() const;

    // The current entry, or null when fCurrentPreset names none (-1, or past the end of the list).
    const PresetEntry* currentPresetEntry() const;

    // The state text of the current entry, or empty when there is none. A delete takes it before the file
    // goes, to find the current entry again in the rebuilt list.
    std::string currentPresetKey() const;

    // Rebuilds the list and selects the entry that `key` names (none for an empty key). The state text
    // stays as it is and nothing is sent. The key is taken by value: a name inside the old list would not
    // outlive the rebuild.
    void rebuildPresetListKeeping(std::string key);

    // After a successful save under `savedName` (sanitised): the state text names that user preset, the
    // rebuilt list selects it, and the state goes to the host.
    void selectSavedPreset(const std::string& savedName);

    // --- the fixed hit rectangles (PanelLayout.cpp) --------------------------------------------------------

    // The header's eight rectangles, and one card's header band, solo and bypass buttons: the drawing
    // records them as it draws, so the hit test reads what the last frame showed.
    void recordHeaderRects();
    void recordCardRects(int32_t card);

    // --- pointer input in design units (PointerInput.cpp)
    // ----------------------------------------------------

    // What lies under a point; card and control are written (-1 when they do not apply).
    ControlId hitTest(float x, float y, int32_t& card, int32_t& control) const;

    // A button press or release; true when consumed. The save dialog, then the preset browser, take the
    // presses while they are open.
    bool mouseButton(uint32_t button, bool press, float x, float y, uint32_t modifiers, uint32_t timeMs);

    // Pointer motion (drags, then the overlays' hover, then the main panel's hover); true when consumed.
    bool pointerMotion(float x, float y, uint32_t modifiers);

    // One wheel event; only its vertical delta is used. True when consumed.
    bool wheel(float x, float y, uint32_t modifiers, float dy);

    // Ends the drag in progress as its button release would (its gestures end, then a repaint); nothing
    // without one. The editor calls it on the way out, while the host still takes the gesture ends.
    void endDrag();

    // An event position in window pixels as design units (both axes divided by width / 960). False, and
    // nothing written, while the window has no width.
    bool toDesignUnits(double px, double py, float& x, float& y) const;

    // --- the preset browser (PresetBrowser.cpp)
    // --------------------------------------------------------------

    // The kind of the browser row under a point, or -1; index and onDelete are written.
    int32_t browserHitTest(float x, float y, int32_t& index, bool& onDelete) const;

    // The browser's share of the input while it is open; each returns true (handled).
    bool browserPress(float x, float y);
    bool browserMotion(float x, float y);
    bool browserWheel(float dy);

    // --- the save dialog and name entry (SaveDialog.cpp)
    // -----------------------------------------------------

    void openSaveDialog();
    void commitSavePreset();

    // True when the sanitised `name` matches a user entry's name, letters A to Z taken as a to z.
    bool saveNameExists(const std::string& name) const;

    // The dialog's share of the input while it is open; each returns true (handled).
    bool dialogPress(float x, float y);
    bool dialogMotion(float x, float y);

    // Key events (key codes as DGL gives them: 8 Backspace, 13 Enter, 27 Escape, 127 Delete) and typed
    // text, for the dialog and, for Escape, the browser; true when handled.
    bool keyboardKey(bool press, uint32_t key);
    bool characterInput(uint32_t codepoint, const char* utf8);

    // --- the editor's members, in order -----------------------------------------------------------------

    KnobControl fControls[kMaxControls];
    int32_t fControlCount;
    int32_t fCardFirstControl[kCardCount];
    int32_t fCardControlCount[kCardCount];

    int32_t fTitleFont = -1; // "bcsb"
    int32_t fLabelFont = -1; // "bcm"
    int32_t fValueFont = -1; // "bm"

    float fValues[kControlParamCount];
    float fMeterLevel[kLevelMeterCount] = {};
    float fMeterSmooth[kLevelMeterCount] = {};
    float fMeterPeak[kLevelMeterCount] = {};
    float fCardMeterLevel[kCardMeterCount] = {};
    float fCardMeterSmooth[kCardMeterCount] = {};
    float fEchoMs = 0.0f;
    double fMeterPeakTime[kLevelMeterCount] = {};

    HitRect fPowerRect;
    bool fBypassed = false;
    HitRect fPrevPresetRect;
    HitRect fNextPresetRect;
    HitRect fPresetNameRect;
    HitRect fModeActiveRect;
    HitRect fModeAllRect;
    HitRect fSizeRect;
    HitRect fSoloRect[kCardCount];
    HitRect fBypassRect[kCardCount];
    HitRect fCardHeaderRect[kCardCount];

    std::vector<PresetEntry> fPresets;
    int32_t fFactoryCount = 0;
    int32_t fCurrentPreset = 0;
    std::string fCurrentPresetText = "Init";

    bool fBrowserOpen = false;
    int32_t fBrowserHoverIndex = -1;
    int32_t fBrowserHoverKind = -1; // a BrowserRowKind, -1 none
    int32_t fPendingDelete = -1;
    bool fBrowserHoverDelete = false;
    float fBrowserScroll = 0.0f;

    bool fDialogOpen = false;
    bool fSelectAll = false;
    std::string fTypedName;
    std::string fStatusText;
    DialogButton fDialogHover = DialogButton::None;
    HitRect fSaveRect;
    HitRect fDialogSaveRect;
    HitRect fDialogCancelRect;

    ControlId fHoverId = ControlId::None;
    int32_t fHoverCard = -1;
    int32_t fHoverControl = -1;

    int32_t fDragTarget = -1; // -1 none, 0 to 28 a knob, 100 + card a distance-view source
    float fDragStartY = 0.0f;
    float fDragStartX = 0.0f;
    float fDragStartPosition = 0.0f;
    float fDragStartDepth = 0.0f;
    float fDragStartPan = 0.0f;

    ControlId fLastClickId = static_cast<ControlId>(-1); // matches no target
    int32_t fLastClickControl = -1;
    int32_t fLastClickCard = -1;
    uint32_t fLastClickTime = 0;

    int64_t fStartTime = 0; // clock reading in nanoseconds at the end of construction
    double fLastIdleTime = 0.0; // seconds since fStartTime at the previous idle call

protected:
    // The control layout and the parameter defaults; the preset list stays empty.
    EditorModel();

    // Takes fStartTime from the clock: the last step of the editor's construction.
    void startClock();

    // After an overlay closes: the main panel's hover record matches no target, so that the next motion
    // there sets the cursor again.
    void forgetPointerHover();

    // What goes to the host, and the repaint request.
    virtual void sendEditParameter(uint32_t index, bool started) = 0;
    virtual void sendParameterValue(uint32_t index, float value) = 0;
    virtual void requestRepaint() = 0;

    // Nanoseconds on a clock that never goes backwards; tests put their own in its place.
    virtual int64_t clockNanoseconds() const;

    // The state "preset" to the host; a new window size; the pointer's cursor (0 the arrow, 3 the pointing
    // hand, 6 the up-down arrows); the window's width in pixels. A model without a window keeps 960.
    virtual void sendState(const char* key, const char* value);
    virtual void requestWindowSize(uint32_t width, uint32_t height);
    virtual void setPointerCursor(int32_t cursor);
    virtual uint32_t windowWidth() const;

    // Shows the user preset folder in the desktop's file manager. A model without a window does nothing.
    virtual void openPresetFolder();
};

} // namespace plonvar
