// Helpers of the window tests: console capture and a fresh input/window state.
#pragma once

#include <cstring>
#include <string>

#include "input/IO_Main.h"
#include "runner/Console.h"
#include "runner/Runner_Window.h"
#include "sys/window/SysWindow.h"

// Routes the three consoles into memory for the lifetime of the object.
struct ConsoleCapture {
    TErrStreamConsole error, release, debug;
    tagIConsole* savedError = g_pErrorConsole;
    tagIConsole* savedRelease = g_pReleaseConsole;
    tagIConsole* savedDebug = g_pDebugConsole;
    ConsoleCapture() {
        g_pErrorConsole = &error;
        g_pReleaseConsole = &release;
        g_pDebugConsole = &debug;
    }
    ~ConsoleCapture() {
        g_pErrorConsole = savedError;
        g_pReleaseConsole = savedRelease;
        g_pDebugConsole = savedDebug;
    }
};

inline void ResetWindowAndInput() {
    IO_Clear();
    g_WindowState = WindowState{};
    g_SharedRunnerBlock = SharedRunnerBlock{};
    g_WindowSettings = WindowSettings{};
    DisplayChangeCountdown = 0;
    std::memset(g_PointerTable, 0, sizeof g_PointerTable);
    SysWindow_ClearMessages();
}
