// Opens the Windows CLAP module's editor in a floating window of its own and keeps it on screen while
// pumping the thread's window messages, so that a frame of it can be taken from the X server that wine
// draws on (tests/ui/windows-editor-frame.sh). Floating, because a Windows editor embedded in a host's
// child window stays black under wine.
//
//     ui_windows_editor_frame.exe [seconds]      (10 by default)
//
// Prints "shown" once the editor is up; exits 0 after the given time, 1 when something failed.

#include "ClapHost.hpp"
#include "ModulePaths.hpp"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace plonvar;

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

    hosts::ClapModule module(hosts::clapModulePath());
    if (!module.isLoaded())
    {
        std::fprintf(stderr, "module: %s\n", module.error().c_str());
        return 1;
    }
    hosts::ClapInstance instance(module);
    if (!instance.isCreated() || !instance.init() || !instance.activate(48000.0, 1, 512))
    {
        std::fprintf(stderr, "the plug-in did not start\n");
        return 1;
    }

    const clap_plugin_t* const plugin = instance.plugin();
    const clap_plugin_gui_t* const gui = instance.guiExtension();
    if (gui == nullptr || !gui->create(plugin, CLAP_WINDOW_API_WIN32, true) || !gui->show(plugin))
    {
        std::fprintf(stderr, "the editor did not open\n");
        return 1;
    }
    std::printf("shown\n");
    std::fflush(stdout);

    // DPF runs its own timer on Windows; the host only has to pump the thread's messages.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        // A bounded number per pass: repaints keep queueing new messages, and the clock must be read.
        MSG message;
        for (int i = 0; i < 64 && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        instance.pumpTimers();
        Sleep(10);
    }

    gui->hide(plugin);
    gui->destroy(plugin);
    instance.deactivate();
    return 0;
}
