// The editor of a VST3 instance opened the way a Linux VST3 host opens it: the edit controller's view
// attached to a window of the host's own on the test's X server, with a plug frame that answers resize
// requests and offers the host's run loop, whose timers (the editor's idle and event processing) the
// test pumps. What the editor edits reaches the instance's component handler.
//
//     XvfbServer x(1280, 1024);
//     Vst3Module module(vst3ModulePath());
//     Vst3Instance instance(module);
//     Vst3EditorSession editor(instance);
//     ASSERT_TRUE(editor.open(960, 800)) << editor.error();
//     clickAt(editor.window(), 100, 100);           // positions in the host window = the editor's
//     editor.pump(200);
//     instance.componentHandler().edits();          // begin / perform / end
#pragma once

#include "Vst3Host.hpp"
#include "XvfbTools.hpp"
#include "travesty/view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plonvar::uitest
{

class Vst3EditorSession
{
public:
    explicit Vst3EditorSession(hosts::Vst3Instance& instance);
    ~Vst3EditorSession();

    Vst3EditorSession(const Vst3EditorSession&) = delete;
    Vst3EditorSession& operator=(const Vst3EditorSession&) = delete;

    // Creates the host window (width x height) and the view, attaches the view to it and pumps until the
    // editor's window shows inside. False with error() on any failure.
    bool open(int width, int height);
    // Detaches and releases the view and destroys the host window.
    void close();

    const std::string& error() const noexcept { return fError; }
    // The host window, in which the editor's window sits at (0, 0).
    WindowId window() const noexcept { return fParent; }

    // Runs the timers the view registered with the run loop, about every 10 ms.
    void pump(int milliseconds);

    // Resize requests the view made through the plug frame, as (width, height).
    const std::vector<std::pair<int32_t, int32_t>>& resizeRequests() const noexcept { return fResizes; }

private:
    struct Frame
    {
        const v3_plugin_frame_cpp* vtable;
        Vst3EditorSession* owner;
    };
    struct RunLoop
    {
        const v3_run_loop_cpp* vtable;
        Vst3EditorSession* owner;
    };
    struct Callbacks;

    hosts::Vst3Instance& fInstance;
    std::string fError;
    void* fDisplay = nullptr; // the host's own X connection
    WindowId fParent = 0;
    v3_plugin_view** fView = nullptr;
    bool fAttached = false;
    Frame fFrame;
    RunLoop fRunLoop;
    std::vector<v3_timer_handler**> fTimers;
    std::vector<std::pair<int32_t, int32_t>> fResizes;
};

} // namespace plonvar::uitest
