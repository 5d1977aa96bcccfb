// The run-time error raiser: builds the report for the code that is running and
// either throws it as the script exception or shows it; the shown-error state.
#pragma once

#include <cstdint>

struct RefString;

// Where the running code sits, set by event dispatch and the loaders.
struct ErrorContext {
    int32_t eventType = 0;      // -2 room creation code, -1 shader, 100000 time line, else an object event
    int32_t eventSubtype = 0;   // the time step for time lines
    int32_t actionIndex = 0;
    const char* eventName = nullptr;
    const char* objectName = nullptr;    // the object (or time line) of the running event
    const char* roomName = nullptr;
    const char* shaderName = nullptr;
    bool fragmentStage = false;
    const char* codeName = nullptr;      // the running code entry, when code runs
};
extern ErrorContext g_ErrorContext;

// Options that steer the error display.
struct ErrorDisplaySettings {
    bool showErrors = true;     // cleared by "-noerrors"
    bool headless = false;      // "-headless"
    bool abortOnErrors = false; // the options' abortOnErrors
};
extern ErrorDisplaySettings g_ErrorDisplay;

// Shown-error state.
extern bool g_ErrorAbortRequested;
extern bool g_ErrorOccurred;
extern RefString* g_ErrorLast;

// The pending room change (-400: end at once) and the process exit code.
extern int32_t RoomSwitchCode;
extern int32_t g_ExitCode;

// Answers whether the user chose to abort. Until the window layer supplies the
// dialog, this prints the text on the error console and answers "abort".
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
void Error_ShowMessage(const char* text, bool abort);
void Error_RaiseRunTime(const char* text, bool abort, bool showOnly);
// Called when an aborting error wants the frame loop to stop (posts the quit).
extern void (*g_ErrorPostQuitHook)();
// Called to clear keyboard and mouse state when an error is shown.
extern void (*g_ErrorClearInputHook)();
