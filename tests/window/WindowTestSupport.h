// Helpers of the window tests: console capture and a fresh input/window state.
#pragma once

#include <cstring>
#include <string>

#include "ConsoleCapture.h"
#include "input/IO_Main.h"
#include "library/Utf8.h"
#include "platform/Console.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_WindowState.h"
#include "window/Window_Messages.h"

// The raw keyboard string as UTF-8.
inline std::string RawKeyboardText() {
    std::string out;
    // The length bound covers a buffer with no terminating zero.
    for (int i = 0; i < IO_KEYBOARD_STRING_MAX && IO_Raw().keyboardString[i] != 0; ++i) {
        char buffer[8];
        char* w = buffer;
        // The encoder moves w past the bytes it wrote, so buffer to w is exactly one character.
        UTF8_EncodeChar(&w, IO_Raw().keyboardString[i]);
        out.append(buffer, w);
    }
    return out;
}

inline void ResetWindowAndInput() {
    IO_Clear();
    IO_ResetKeyMap();
    std::memset(g_IO.pointers, 0, sizeof g_IO.pointers);
    g_WindowState = WindowState{};
    g_SharedRunnerBlock = SharedRunnerBlock{};
    g_WindowSettings = WindowSettings{};
    DisplayChangeCountdown = 0;
    WindowState_ResetState();
    // Messages left in the queue, a quit among them, would otherwise reach the next test's first
    // pump.
    SysWindow_ClearMessages();
}
