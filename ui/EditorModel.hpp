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

    // What goes to the host, and the repaint request.
    virtual void sendEditParameter(uint32_t index, bool started) = 0;
    virtual void sendParameterValue(uint32_t index, float value) = 0;
    virtual void requestRepaint() = 0;

    // Nanoseconds on a clock that never goes backwards; tests put their own in its place.
    virtual int64_t clockNanoseconds() const;
};

} // namespace plonvar
