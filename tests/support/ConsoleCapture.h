// Routes the three consoles into memory for the lifetime of the object, so
// tests can read exactly what the engine reported.
#pragma once

#include "platform/Console.h"

struct ConsoleCapture {
    TErrStreamConsole error, release, debug;
    tagIConsole* savedError = g_pErrorConsole;
    tagIConsole* savedRelease = g_pReleaseConsole;
    tagIConsole* savedDebug = g_pDebugConsole;
    ConsoleCapture()
    {
        g_pErrorConsole = &error;
        g_pReleaseConsole = &release;
        g_pDebugConsole = &debug;
    }
    ~ConsoleCapture()
    {
        g_pErrorConsole = savedError;
        g_pReleaseConsole = savedRelease;
        g_pDebugConsole = savedDebug;
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
};
