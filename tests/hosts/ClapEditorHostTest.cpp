// The CLAP editor's contract with its host, on a private X server: edits the editor makes while the host
// is not processing reach the host through request_flush and params.flush, and the size the host is told
// matches the window at the host's scale, before and after the window is shown.
//
// The edits come from the input probe (tests/ui/probe), a DPF editor that answers each click with one
// gesture, and from the plug-in's own editor, each driven by a real X pointer.

#include "ClapHost.hpp"
#include "InputProbe.hpp"
#include "ModulePaths.hpp"
#include "ParameterTable.hpp"
#include "XvfbTools.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace plonvar;
using namespace plonvar::hosts;
using namespace plonvar::uitest;

namespace
{

// Pumps the editor's timers and main-thread callbacks (no processing) until `done` holds or `timeoutMs`
// have passed.
bool pumpUntil(ClapInstance& plugin, const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        plugin.pumpTimers();
        plugin.pumpMainThread();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Activates the plug-in and stops processing again, as a host whose engine is stopped leaves it.
bool activateStopped(ClapInstance& plugin)
{
    if (!plugin.activate(48000.0, 1, 256) || !plugin.startProcessing())
        return false;
    plugin.stopProcessing();
    return true;
}

// Shows the editor in a floating window and waits for the window of class `windowClass`.
WindowId showAndFind(ClapInstance& plugin, const char* windowClass)
{
    const clap_plugin_gui_t* const gui = plugin.guiExtension();
    EXPECT_TRUE(gui->show(plugin.plugin()));
    WindowId window = 0;
    pumpUntil(
        plugin,
        [&]
        {
            const std::vector<WindowId> windows = findWindowsByClass(windowClass);
            window = windows.size() == 1 ? windows.front() : 0;
            return window != 0;
        },
        10000);
    return window;
}

// Creates the editor as a floating window, shows it, waits for the window of class `windowClass` and lets
// its first frames draw; 0 when it does not appear.
WindowId openFloating(ClapInstance& plugin, const char* windowClass)
{
    const clap_plugin_gui_t* const gui = plugin.guiExtension();
    if (gui == nullptr || !gui->create(plugin.plugin(), CLAP_WINDOW_API_X11, true))
        return 0;
    const WindowId window = showAndFind(plugin, windowClass);
    pumpUntil(
        plugin, [] { return false; }, 300);
    return window;
}

struct ParamEvent
{
    uint16_t type;
    clap_id paramId;
    double value;
};

// The gesture and value events of the last process or flush call, in order.
std::vector<ParamEvent> paramEvents(const ClapOutputEvents& out)
{
    std::vector<ParamEvent> events;
    for (uint32_t i = 0; i < out.size(); ++i)
    {
        const clap_event_header_t* const header = out.get(i);
        if (header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END)
            events.push_back(
                {header->type, reinterpret_cast<const clap_event_param_gesture_t*>(header)->param_id, 0.0});
        else if (header->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* const value = reinterpret_cast<const clap_event_param_value_t*>(header);
            events.push_back({header->type, value->param_id, value->value});
        }
    }
    return events;
}

class ClapEditorHostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The plug-in's editor reads the user preset folder when it opens: give it an empty one.
        const std::string appData = ::testing::TempDir() + "plonvar-editor-host-appdata";
        setenv("APPDATA", appData.c_str(), 1);
        sServer = std::make_unique<XvfbServer>(1600, 1300);
    }

    static void TearDownTestSuite() { sServer.reset(); }

    void SetUp() override { ASSERT_TRUE(sServer->isRunning()) << sServer->error(); }

    static std::unique_ptr<XvfbServer> sServer;
};

std::unique_ptr<XvfbServer> ClapEditorHostTest::sServer;

// With the plug-in not activated, or activated with the host's engine stopped, a click in the editor asks
// the host for a flush, and the flush hands the host the click's gesture (begin, values, end) and applies
// the value to the plug-in, as a processing call would.
TEST_F(ClapEditorHostTest, EditsWhileNotProcessingReachTheHostThroughAFlush)
{
    ClapModule module(PLONVAR_TEST_PROBE_MODULE);
    ASSERT_TRUE(module.isLoaded()) << module.error();

    for (const bool activated : {false, true})
    {
        SCOPED_TRACE(activated ? "activated, processing stopped" : "not activated");
        ClapInstance plugin(module);
        ASSERT_TRUE(plugin.init());
        if (activated)
        {
            ASSERT_TRUE(activateStopped(plugin));
        }
        const WindowId window = openFloating(plugin, "plonvar-tests-Input Probe");
        ASSERT_NE(window, 0u);
        const clap_plugin_gui_t* const gui = plugin.guiExtension();
        EXPECT_EQ(plugin.requests().paramsRequestFlush.load(), 0) << "no edit yet";

        ASSERT_TRUE(clickAt(window, 150, 200)); // a quarter of the 600-pixel width
        ASSERT_TRUE(pumpUntil(
            plugin, [&] { return plugin.requests().paramsRequestFlush.load() >= 4; }, 3000))
            << plugin.requests().paramsRequestFlush.load() << " flush requests";

        plugin.flushParams();
        const std::vector<ParamEvent> events = paramEvents(plugin.outputEvents());
        ASSERT_EQ(events.size(), 4u);
        EXPECT_EQ(events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ(events[1].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(events[2].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(events[3].type, CLAP_EVENT_PARAM_GESTURE_END);
        for (const ParamEvent& e : events)
            EXPECT_EQ(e.paramId, static_cast<clap_id>(kProbePointerX));
        EXPECT_NEAR(events[2].value, 0.25, 0.01);

        double value = 0.0;
        ASSERT_TRUE(plugin.paramValue(kProbePointerX, value));
        EXPECT_EQ(value, events[2].value) << "applied to the plug-in";

        plugin.flushParams();
        EXPECT_TRUE(paramEvents(plugin.outputEvents()).empty()) << "delivered once";

        gui->hide(plugin.plugin());
        gui->destroy(plugin.plugin());
    }
}

// The plug-in's own editor, with the host's engine stopped: one wheel notch over the OUTPUT knob is one
// complete gesture, which reaches the host through the flush it asks for.
TEST_F(ClapEditorHostTest, OwnEditorsWheelStepReachesTheHostThroughAFlush)
{
    ClapModule module(clapModulePath());
    ASSERT_TRUE(module.isLoaded()) << module.error();
    ClapInstance plugin(module);
    ASSERT_TRUE(plugin.init());
    ASSERT_TRUE(activateStopped(plugin));
    const WindowId window = openFloating(plugin, "tarkun-PLONVAR RZ");
    ASSERT_NE(window, 0u);
    const clap_plugin_gui_t* const gui = plugin.guiExtension();
    const int requestsBefore = plugin.requests().paramsRequestFlush.load();

    ASSERT_TRUE(wheelAt(window, 735, 146, 1)); // the OUTPUT knob's centre, at scale 1
    ASSERT_TRUE(pumpUntil(
        plugin, [&] { return plugin.requests().paramsRequestFlush.load() >= requestsBefore + 3; }, 3000))
        << plugin.requests().paramsRequestFlush.load() - requestsBefore << " flush requests";

    plugin.flushParams();
    const std::vector<ParamEvent> events = paramEvents(plugin.outputEvents());
    std::vector<ParamEvent> output;
    for (const ParamEvent& e : events)
        if (e.paramId == kParamOutput)
            output.push_back(e);
    ASSERT_EQ(output.size(), 3u);
    EXPECT_EQ(output[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(output[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(output[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    EXPECT_GT(output[1].value, 0.0) << "one notch up from 0 dB";

    double value = 0.0;
    ASSERT_TRUE(plugin.paramValue(kParamOutput, value));
    EXPECT_EQ(value, output[1].value) << "applied to the plug-in";

    gui->hide(plugin.plugin());
    gui->destroy(plugin.plugin());
}

// The size the host is told before the window exists is the design size times the host's scale; once the
// window is shown, get_size answers the window's size, and when the editor gave itself another size than
// the host was told, it asked the host for it (request_resize).
TEST_F(ClapEditorHostTest, HostIsToldTheEditorsSizeAtItsScale)
{
    ClapModule module(clapModulePath());
    ASSERT_TRUE(module.isLoaded()) << module.error();

    struct Case
    {
        double scale;
        uint32_t toldWidth, toldHeight; // before the window exists
        uint32_t width, height; // the window
    };
    // Up to a scale of 1.01 the editor keeps the size it was created with.
    const Case cases[] = {
        {1.0, 960, 800, 960, 800},
        {1.25, 1200, 1000, 1200, 1000},
        {1.01, 969, 808, 960, 800},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale);
        ClapInstance plugin(module);
        ASSERT_TRUE(plugin.init());
        const clap_plugin_gui_t* const gui = plugin.guiExtension();
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(plugin.plugin(), CLAP_WINDOW_API_X11, true));
        ASSERT_TRUE(gui->set_scale(plugin.plugin(), c.scale));

        uint32_t width = 0;
        uint32_t height = 0;
        ASSERT_TRUE(gui->get_size(plugin.plugin(), &width, &height));
        EXPECT_EQ(width, c.toldWidth);
        EXPECT_EQ(height, c.toldHeight);

        const WindowId window = showAndFind(plugin, "tarkun-PLONVAR RZ");
        ASSERT_NE(window, 0u);
        WindowGeometry g;
        const bool sized = pumpUntil(
            plugin,
            [&]
            { return getWindowGeometry(window, g) && g.width == int(c.width) && g.height == int(c.height); },
            5000);
        EXPECT_TRUE(sized) << "window is " << g.width << " x " << g.height;

        ASSERT_TRUE(gui->get_size(plugin.plugin(), &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        const bool resized = c.width != c.toldWidth || c.height != c.toldHeight;
        EXPECT_EQ(plugin.requests().guiRequestResize.load(), resized ? 1 : 0);
        if (resized)
        {
            EXPECT_EQ(plugin.requests().guiLastResizeWidth.load(), c.width);
            EXPECT_EQ(plugin.requests().guiLastResizeHeight.load(), c.height);
        }

        gui->hide(plugin.plugin());
        gui->destroy(plugin.plugin());
    }
}

} // namespace
