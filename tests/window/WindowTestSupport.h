// Helpers of the window tests: console capture and a fresh input/window state.
#pragma once

#include <cstring>
#include <string>

#include "input/IO_Main.h"
#include "ConsoleCapture.h"
#include "platform/Console.h"
#include "runner/Runner_Window.h"
#include "sys/window/SysWindow.h"

inline void ResetWindowAndInput() {
    IO_Clear();
    g_WindowState = WindowState{};
    g_SharedRunnerBlock = SharedRunnerBlock{};
    g_WindowSettings = WindowSettings{};
    DisplayChangeCountdown = 0;
    std::memset(g_PointerTable, 0, sizeof g_PointerTable);
    SysWindow_ClearMessages();
}
