// The editor window: DPF's UI (a top-level widget with its own NanoVG context) joined with the editor's
// state and rules. One object per open editor; the wrapper creates it through createUI and deletes it
// when the host closes the editor.
#pragma once

#include "DistrhoUI.hpp"

#include "ControlLayout.hpp"
#include "EditorModel.hpp"

#include <cstddef>
#include <cstdint>

START_NAMESPACE_DISTRHO

class PlonvarUI : public UI, protected plonvar::EditorModel
{
public:
    PlonvarUI();
    ~PlonvarUI() override;

protected:
    // --- DGL -------------------------------------------------------------------------------------------
    bool onKeyboard(const KeyboardEvent& event) override;
    bool onCharacterInput(const CharacterInputEvent& event) override;
    bool onMouse(const MouseEvent& event) override;
    bool onMotion(const MotionEvent& event) override;
    bool onScroll(const ScrollEvent& event) override;
    void onNanoDisplay() override;

    // --- DPF -------------------------------------------------------------------------------------------
    void parameterChanged(uint32_t index, float value) override;
    void stateChanged(const char* key, const char* value) override;
    void uiIdle() override;

    // --- the editor's own hooks ------------------------------------------------------------------------
    void sendEditParameter(uint32_t index, bool started) override;
    void sendParameterValue(uint32_t index, float value) override;
    void requestRepaint() override;
    void sendState(const char* key, const char* value) override;
    void requestWindowSize(uint32_t width, uint32_t height) override;
    void setPointerCursor(int32_t cursor) override;
    uint32_t windowWidth() const override;
    void openPresetFolder() override;

private:
    // The regions of one frame, each in the file named after it.
    void drawHeader();
    void drawMeters();
    void drawMacroKnob();
    void drawDistanceView();
    void drawSource(int32_t card);
    void drawCard(int32_t card);
    void drawPresetBrowser();
    void drawSaveDialog();

    // One rotary control: card is the Card whose colour the value arc takes, or -1 for the accent
    // colour; dimmed when the knob belongs to a card that is not audible.
    void drawKnob(const plonvar::KnobControl& control, int32_t card, bool dimmed);

    // The text under a knob, from the editor's copy of the values.
    void formatParameterValue(uint32_t index, char* buffer, size_t size) const;

    DISTRHO_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlonvarUI)
};

END_NAMESPACE_DISTRHO
