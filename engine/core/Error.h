// Run-time error reporting and the script exception; the error raiser, which
// builds the report for the code that is running and either throws it as the
// script exception or shows it; the shown-error state.
#pragma once

#include <cstdint>
#include <string>

#include "core/RValue.h"
#include "core/Room_Switch.h"

struct StackTraceNode;

// The only C++ exception the engine throws: carries the exception struct value.
class ZBTXSException {
public:
    explicit ZBTXSException(const RValue* value);
    ZBTXSException(const ZBTXSException& other);
    ZBTXSException& operator=(const ZBTXSException& other);
    ~ZBTXSException();

    RValue m_value;
};

// While set, Error_Report only sets the error flag.
extern bool g_ErrorSuppress;
// Set by a suppressed report; cleared before each code entry.
extern bool g_ErrorFlag;
// Set while a thrown value is being unwound to an interpreter handler;
// JS_CallMethod returns 2 while it is set (defined with the exception state).
extern bool g_ExceptionUnwinding;

void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_ReportText(const char* text);

// Builds the exception struct into out; takes ownership of the stack texts
// (memory-manager blocks, freed once copied) and of the array holding them.
void Exception_CreateValue(RValue* out, const char* message, const char* longMessage, const char* script, int32_t line,
                           char** stackTexts, int32_t count);

// The user's unhandled-exception handler (set by exception_unhandled_handler).
extern RValue g_ExceptionUnhandledHandler;
// True while debugger code (a watch, a breakpoint's condition) runs on the
// calling thread: an exception it let through is not the game's, so the
// game's handler is not called for it; the report goes to the error dialog,
// where the debugger link ends the evaluation as failed. Null: no debugger
// link. Filled by debug/Debug_Link.cpp (Debug_LinkWireHooks).
extern bool (*g_ErrorDebuggerCodeHook)();
// Shows or hands on an exception nothing caught, then ends the process.
[[noreturn]] void Exception_ReportUnhandled(const RValue* value);
// The exit code Exception_ReportUnhandled decides, without ending the process
// (tests and the shut-down path use it); the report is shown as usual.
int32_t Exception_HandleUnhandled(const RValue* value);

// Where the running code sits, set by event dispatch and the loaders.
struct ErrorContext {
    int32_t eventType = 0;     // -2 room creation code, -1 shader, 100000 time line, else an object event
    int32_t eventSubtype = 0;  // the time step for time lines
    int32_t actionIndex = 0;
    const char* eventName = nullptr;
    const char* objectName = nullptr;  // the object (or time line) of the running event
    const char* roomName = nullptr;
    const char* shaderName = nullptr;
    bool fragmentStage = false;
    const char* codeName = nullptr;  // the running code entry, when code runs
};
extern ErrorContext g_ErrorContext;

// Options that steer the error display.
struct ErrorDisplaySettings {
    bool showErrors = true;      // cleared by "-noerrors"
    bool headless = false;       // "-headless"
    bool abortOnErrors = false;  // the options' abortOnErrors
};
extern ErrorDisplaySettings g_ErrorDisplay;

// Shown-error state.
extern bool g_ErrorAbortRequested;
extern bool g_ErrorOccurred;
extern RefString* g_ErrorLast;
// Replaces the last shown error's text.
void Error_SetLast(const char* text);

// The pending room change (a room index or a ROOM_SWITCH_ code) and the
// process exit code.
extern int32_t g_RoomSwitchCode;
extern int32_t g_ExitCode;

// Lets go of every key and mouse button when an error was shown: the dialog
// takes the focus, and a key released meanwhile would stay down. Null: no
// input (filled by runner/Run_Startup.cpp).
extern void (*g_ErrorClearInputHook)();

// The "Code Error" dialog on a text laid out for it: "Abort" and, when
// ignoring is allowed, "Ignore"; answers true for "Abort". Null: no dialog
// (the text goes to the error console and the answer is "abort").
// Filled by services/Services_Module.cpp.
extern bool (*g_ErrorDialogHook)(const char* text, bool ignoreAllowed);

// The source line and its text of the code a stack-trace node stands for,
// from the game's debug line data (an interpreter run's node: the
// instruction it is at); false without such data. Null: no debug line data.
// Filled by debug/Debug_Module.cpp.
extern bool (*g_ErrorSourceLineHook)(const StackTraceNode* node, int32_t* line, std::string* text);

// Shows the error dialog on the text, or hands the text to a connected
// debugger (the answer is then false); answers whether the user chose to
// abort.
bool Error_ShowDialog(const char* text, bool ignoreAllowed);
void Error_ShowMessage(const char* text, bool abort);
void Error_RaiseRunTime(const char* text, bool abort, bool showOnly);
