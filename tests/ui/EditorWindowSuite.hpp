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
#pragma once

#include "EditorSession.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace plonvar::uitest
{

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

    void TearDown() override { fEditor.reset(); }

    inline static std::unique_ptr<XvfbServer> sServer;
    inline static std::unique_ptr<hosts::ClapModule> sModule;
    std::unique_ptr<EditorSession> fEditor;
};

} // namespace plonvar::uitest
