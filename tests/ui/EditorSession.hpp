// One plug-in instance with its editor open, driven the way a CLAP host drives it on Linux: the editor
// in a floating window of its own on the test's X server, the editor's timer pumped by the host, and
// processing calls that carry the host's parameter changes in and the editor's gestures out.
//
//     XvfbServer x(1600, 1300);
//     ClapModule module(clapModulePath());
//     EditorSession editor(module, "tarkun-PLONVAR RZ");
//     ASSERT_TRUE(editor.open(1.25)) << editor.error();
//     editor.pump(300);                                   // timer + processing for 300 ms
//     clickAt(editor.window(), 100, 100);                 // any XvfbTools input
//     editor.pump(200);
//     for (const RecordedEvent& e : editor.events()) ...  // gesture begin / value / end from the editor
#pragma once

#include "ClapHost.hpp"
#include "XvfbTools.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plonvar::uitest
{

// A parameter event the plug-in sent to the host.
struct RecordedEvent
{
    uint16_t type; // CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_GESTURE_END or CLAP_EVENT_PARAM_VALUE
    clap_id paramId;
    double value; // for CLAP_EVENT_PARAM_VALUE
};

class EditorSession
{
public:
    // `windowClass`: the WM_CLASS by which the editor's window is found.
    EditorSession(const hosts::ClapModule& module, std::string windowClass);
    ~EditorSession();

    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Creates and activates the instance, then creates the editor at the host scale `scale`, shows it
    // and pumps until its window is mapped. False with error() on any failure.
    bool open(double scale);
    // Hides and destroys the editor (the instance stays).
    void close();
    bool isOpen() const noexcept { return fWindow != 0; }

    const std::string& error() const noexcept { return fError; }
    WindowId window() const noexcept { return fWindow; }
    hosts::ClapInstance& instance() noexcept { return fInstance; }

    // Pumps the editor's timer and runs one processing call (of silence unless an input level is set)
    // about every 10 ms. This and pumpUntil's time-out are stretched by PLONVAR_UI_WAIT_SCALE.
    void pump(int milliseconds);
    // Pumps until `done` holds or `timeoutMs` have passed; returns whether it held.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs);

    // A parameter change from the host, delivered with the next processing call.
    void setParameterFromHost(clap_id paramId, double value);

    // The peak of the input from the next processing call on: a 750 Hz square wave (0, silence, at first).
    void setInputLevel(float level) { fInputLevel = level; }

    // Parameter events from the plug-in since the last clearEvents(), in order. Only the gesture events
    // and the values of parameters that are not outputs are kept (the meters report on every call).
    const std::vector<RecordedEvent>& events() const noexcept { return fEvents; }
    void clearEvents() { fEvents.clear(); }

    // The editor's size as the plug-in reports it (gui.get_size) and its smallest size for a request of
    // (1, 1) (gui.adjust_size).
    bool guiSize(uint32_t& width, uint32_t& height) const;
    bool guiMinimumSize(uint32_t& width, uint32_t& height) const;

    // The host resizes the editor (gui.set_size).
    bool setSizeFromHost(uint32_t width, uint32_t height);

    // The window as the X server shows it.
    bool geometry(WindowGeometry& geometry) const;
    // Its picture, saved at `pngPath`, once two captures a pump apart agree (or after a few tries).
    bool capture(const std::string& pngPath, Image& image);

private:
    void processOnce();

    hosts::ClapInstance fInstance;
    std::string fWindowClass;
    std::string fError;
    std::vector<bool> fIsOutput;
    std::vector<RecordedEvent> fEvents;
    std::vector<float> fBuffer;
    float fInputLevel = 0.0f;
    bool fGuiCreated = false;
    WindowId fWindow = 0;
};

} // namespace plonvar::uitest
