/*
 * Plays the CLAP host for one plug-in instance: it opens the floating editor, finds its X11 window
 * by class and keeps both alive from the calling thread. Every wait goes through pumpUntil(),
 * whose passes serve timers and main-thread work, then run one audio block through processOnce().
 * Host changes queued on the instance go in with that block, and gestures and values coming out
 * are appended to fEvents. fGuiCreated tracks the plug-in's gui and fWindow the X window found for
 * it, so the first can be set while the second is still 0.
 */
#include "EditorSession.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace plonvar::uitest
{

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kBlockFrames = 256;
constexpr int kPumpStepMs = 10;
// One period is 64 frames, 48000 / 64 = 750 Hz. A block of 256 frames holds exactly 4 periods, so
// the wave continues without a jump although every block starts it anew.
constexpr uint32_t kSquareHalfPeriod = 32;
// A change from the host takes a few passes to show (processing, the editor's idle, its repaint), each of
// which may take long on a busy machine: every wait runs at least this many passes, however slow.
constexpr int kMinimumPasses = 10;
constexpr int kCaptureAttempts = 6;
constexpr int kCaptureSettleMs = 100;
} // namespace

EditorSession::EditorSession(const hosts::ClapModule& module, std::string windowClass)
    : fInstance(module)
    , fWindowClass(std::move(windowClass))
    , fBuffer(2 * kBlockFrames, 0.0f)
{
}

EditorSession::~EditorSession()
{
    close();
}

bool EditorSession::open(double scale)
{
    if (!fInstance.isCreated())
    {
        fError = "the factory created no plug-in";
        return false;
    }
    // After close() the instance is still active, so a second open() skips this set-up and only
    // creates the gui again.
    if (!fInstance.isActive())
    {
        if (!fInstance.init() || !fInstance.activate(kSampleRate, 1, kBlockFrames)
            || !fInstance.startProcessing())
        {
            fError = "init, activate or start_processing failed";
            return false;
        }

        // Indexed by parameter id, not by list position. An id at or above the parameter count
        // gets no entry and counts as a non-output.
        fIsOutput.assign(fInstance.paramCount(), false);
        for (uint32_t i = 0; i < fInstance.paramCount(); ++i)
        {
            clap_param_info_t info {};
            if (fInstance.paramInfo(i, info) && info.id < fIsOutput.size())
                fIsOutput[info.id] = (info.flags & CLAP_PARAM_IS_READONLY) != 0;
        }
    }

    const clap_plugin_t* const plugin = fInstance.plugin();
    const clap_plugin_gui_t* const gui = fInstance.guiExtension();
    if (gui == nullptr)
    {
        fError = "the plug-in offers no gui extension";
        return false;
    }
    if (!gui->is_api_supported(plugin, CLAP_WINDOW_API_X11, true)
        || !gui->create(plugin, CLAP_WINDOW_API_X11, true))
    {
        fError = "gui.create (X11, floating) failed";
        return false;
    }
    // Set before set_scale and show, so that close() still destroys the gui when one of them, or
    // the wait for the window, fails.
    fGuiCreated = true;

    if (!gui->set_scale(plugin, scale) || !gui->show(plugin))
    {
        fError = "gui.set_scale or gui.show failed";
        return false;
    }

    // The window appears once the editor's first events have gone through.
    const bool mapped = pumpUntil(
        [this]
        {
            const std::vector<WindowId> windows = findWindowsByClass(fWindowClass);
            // No match and several matches both keep the wait going. fWindow is written only for a
            // single match and otherwise stays 0.
            if (windows.size() != 1)
                return false;
            fWindow = windows.front();
            return true;
        },
        10000);
    if (!mapped)
    {
        fError = "no visible window of class \"" + fWindowClass + "\" appeared";
        return false;
    }
    return true;
}

void EditorSession::close()
{
    // Makes a repeated close() harmless, and also ensures that the gui extension is not null
    // below, as open() checked it before setting the flag.
    if (!fGuiCreated)
        return;

    const clap_plugin_t* const plugin = fInstance.plugin();
    const clap_plugin_gui_t* const gui = fInstance.guiExtension();
    gui->hide(plugin);
    gui->destroy(plugin);
    fGuiCreated = false;
    fWindow = 0;
}

void EditorSession::processOnce()
{
    // Processed in place: the input is laid out afresh before every call, a square wave of the input
    // level that turns over every kSquareHalfPeriod frames (a steady level, unlike a constant, which the
    // engine's high-passes take away).
    for (uint32_t i = 0; i < kBlockFrames; ++i)
    {
        const float sample = (i / kSquareHalfPeriod) % 2 == 0 ? fInputLevel : -fInputLevel;
        fBuffer[i] = sample;
        fBuffer[kBlockFrames + i] = sample;
    }
    float* const left = fBuffer.data();
    float* const right = fBuffer.data() + kBlockFrames;
    const float* const inputs[2] = {left, right};
    float* const outputs[2] = {left, right};

    fInstance.process(inputs, outputs, kBlockFrames);

    const hosts::ClapOutputEvents& out = fInstance.outputEvents();
    for (uint32_t i = 0; i < out.size(); ++i)
    {
        const clap_event_header_t* const header = out.get(i);
        // Event type numbers have meaning only within their space, so the casts below depend on
        // this check.
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;

        if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            const auto* const gesture = reinterpret_cast<const clap_event_param_gesture_t*>(header);
            fEvents.push_back(RecordedEvent {header->type, gesture->param_id, 0.0});
        }
        else if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* const value = reinterpret_cast<const clap_event_param_value_t*>(header);
            if (value->param_id < fIsOutput.size() && fIsOutput[value->param_id])
                continue;
            fEvents.push_back(RecordedEvent {header->type, value->param_id, value->value});
        }
    }
}

void EditorSession::pump(int milliseconds)
{
    // The condition never holds, so the full time is spent. Even pump(0) runs 10 passes with 9
    // sleeps between them, at least 90 ms.
    pumpUntil([] { return false; }, milliseconds);
}

bool EditorSession::pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs * waitScale());
    for (int pass = 1;; ++pass)
    {
        fInstance.pumpTimers();
        fInstance.pumpMainThread();
        processOnce();
        // Tested after the pass and before the deadline, so a condition that comes true on the
        // last pass still counts.
        if (done())
            return true;
        if (pass >= kMinimumPasses && std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPumpStepMs));
    }
}

void EditorSession::setParameterFromHost(clap_id paramId, double value)
{
    fInstance.inputEvents().addParamValue(0, paramId, value);
}

bool EditorSession::guiSize(uint32_t& width, uint32_t& height) const
{
    const clap_plugin_gui_t* const gui = fInstance.guiExtension();
    return fGuiCreated && gui->get_size(fInstance.plugin(), &width, &height);
}

bool EditorSession::guiMinimumSize(uint32_t& width, uint32_t& height) const
{
    const clap_plugin_gui_t* const gui = fInstance.guiExtension();
    // The request is written even when no gui exists, so on false the caller's values may already
    // be 1 x 1. adjust_size replaces them in place, with 576 x 480 at scale 1.0 for instance.
    width = 1;
    height = 1;
    return fGuiCreated && gui->adjust_size(fInstance.plugin(), &width, &height);
}

bool EditorSession::setSizeFromHost(uint32_t width, uint32_t height)
{
    const clap_plugin_gui_t* const gui = fInstance.guiExtension();
    return fGuiCreated && gui->set_size(fInstance.plugin(), width, height);
}

bool EditorSession::geometry(WindowGeometry& geometry) const
{
    return fWindow != 0 && getWindowGeometry(fWindow, geometry);
}

bool EditorSession::capture(const std::string& pngPath, Image& image)
{
    if (fWindow == 0)
        return false;
    // A frame drawn in this process may reach the X server a little later on a busy machine: keep
    // pumping until two pictures in a row agree, or the last of a few tries.
    Image previous;
    for (int attempt = 0; attempt < kCaptureAttempts; ++attempt)
    {
        // Each attempt replaces both the file and the image, so they end up holding the latest
        // picture.
        if (!captureWindow(fWindow, pngPath, image))
            return false;
        if (attempt > 0 && image == previous)
            return true;
        previous = image;
        pump(kCaptureSettleMs);
    }
    // Pictures that kept changing still count as success: true means that a picture was taken, not
    // that it settled.
    return true;
}

} // namespace plonvar::uitest
