// The set-up that the editor's window tests share: one X server and one loaded CLAP module for the whole
// suite, stopped when the suite ends, and an EditorSession over them for each test.
//
//     class PanelWindow : public EditorWindowSuite<>
//     {
//     protected:
//         static void SetUpTestSuite()
//         {
//             setenv("APPDATA", folderOfThisSuite.c_str(), 1); // before the module loads
//             startSuite(1600, 1300, hosts::clapModulePath());
//         }
//
//         void SetUp() override
//         {
//             ASSERT_TRUE(suiteIsReady());
//             makeSession(kWindowClass);
//             ASSERT_TRUE(fEditor->open(1.0)) << fEditor->error();
//         }
//     };
//
// `Base` is ::testing::Test, or ::testing::TestWithParam<T> for a suite over a table of cases.
// Beside it: the checks on the parameter events an editor sends, and where the tests' screenshots go.
#pragma once

#include "EditorSession.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plonvar::uitest
{

// The events about one parameter, in order.
inline std::vector<RecordedEvent> eventsFor(const std::vector<RecordedEvent>& events, clap_id paramId)
{
    std::vector<RecordedEvent> result;
    for (const RecordedEvent& e : events)
    {
        if (e.paramId == paramId)
            result.push_back(e);
    }
    return result;
}

// One gesture: a begin, `values` or more values, an end.
inline ::testing::AssertionResult isOneGesture(const std::vector<RecordedEvent>& events, size_t values = 1)
{
    if (events.size() < values + 2)
        return ::testing::AssertionFailure() << events.size() << " events";
    if (events.front().type != CLAP_EVENT_PARAM_GESTURE_BEGIN)
        return ::testing::AssertionFailure() << "does not begin with a gesture begin";
    if (events.back().type != CLAP_EVENT_PARAM_GESTURE_END)
        return ::testing::AssertionFailure() << "does not end with a gesture end";
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        if (events[i].type != CLAP_EVENT_PARAM_VALUE)
            return ::testing::AssertionFailure() << "event " << i << " is not a value";
    }
    return ::testing::AssertionSuccess();
}

// The PNG file for the screenshot `name` in `folder`; the folder and its parents are made when missing.
inline std::string screenshotPath(const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    return folder + "/" + name + ".png";
}

template<class Base = ::testing::Test> class EditorWindowSuite : public Base
{
protected:
    // Starts an X server with one screen of the given size and, once it runs, loads the module at
    // `modulePath`. For the suite's SetUpTestSuite, after anything the module reads when it loads.
    static void startSuite(int screenWidth, int screenHeight, const std::string& modulePath)
    {
        sServer = std::make_unique<XvfbServer>(screenWidth, screenHeight);
        if (sServer->isRunning())
            sModule = std::make_unique<hosts::ClapModule>(modulePath);
    }

    static void TearDownTestSuite()
    {
        sModule.reset();
        sServer.reset();
    }

    // Whether the server runs and the module loaded; the failure carries the reason.
    static ::testing::AssertionResult suiteIsReady()
    {
        if (!sServer->isRunning())
            return ::testing::AssertionFailure() << sServer->error();
        if (!sModule->isLoaded())
            return ::testing::AssertionFailure() << sModule->error();
        return ::testing::AssertionSuccess();
    }

    // A new plug-in instance in fEditor, its editor not yet open; the editor's window is found by the
    // WM_CLASS `windowClass`. Only once suiteIsReady() holds.
    void makeSession(const std::string& windowClass)
    {
        fEditor = std::make_unique<EditorSession>(*sModule, windowClass);
    }

    // A new session whose editor is open at the design size, its first frames drawn and no event kept.
    void openAtDesignSize(const std::string& windowClass)
    {
        makeSession(windowClass);
        ASSERT_TRUE(fEditor->open(1.0)) << fEditor->error();
        WindowGeometry g;
        ASSERT_TRUE(fEditor->geometry(g));
        ASSERT_EQ(g.width, 960);
        fEditor->pump(300);
        fEditor->clearEvents();
    }

    void TearDown() override { fEditor.reset(); }

    inline static std::unique_ptr<XvfbServer> sServer;
    inline static std::unique_ptr<hosts::ClapModule> sModule;
    std::unique_ptr<EditorSession> fEditor;
};

} // namespace plonvar::uitest
