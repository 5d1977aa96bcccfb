/*
 * Turns an error into a report and either throws it to the script or shows it. Error_Report
 * formats the text for Error_RaiseRunTime, which adds the event from g_ErrorContext and the call
 * stack. Once the variable name map exists it throws a ZBTXSException around a script struct;
 * before that, or when only showing is asked for, the report goes to Error_ShowMessage, which may
 * request an abort. Code that calls Error_Report must therefore cope both with an exception and
 * with a normal return.
 */
#include "core/Error.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Debug_Hooks.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/StackTrace.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

bool g_ErrorSuppress = false;
// Error_Report sets this but does not clear it, so code that suppresses errors has to clear it
// before the calls it wants to check.
bool g_ErrorFlag = false;
RValue g_ExceptionUnhandledHandler = {{0}, 0, VALUE_UNDEFINED};

// The exception holds its own counted copy of the value. Throwing may copy the exception object,
// so each copy takes a reference and each destructor gives one back.
ZBTXSException::ZBTXSException(const RValue* value) { RValue_CopyConstruct(&m_value, value); }

ZBTXSException::ZBTXSException(const ZBTXSException& other) { RValue_CopyConstruct(&m_value, &other.m_value); }

ZBTXSException& ZBTXSException::operator=(const ZBTXSException& other)
{
    RValue_Assign(&m_value, &other.m_value);
    return *this;
}

ZBTXSException::~ZBTXSException() { RValue_Release(&m_value); }

void Error_Report(const char* format, ...)
{
    if (g_ErrorSuppress) {
        g_ErrorFlag = true;
        return;
    }
    // Longer messages are cut to 1023 characters.
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!g_ErrorSuppress) Error_RaiseRunTime(text, true, false);
}

// Passing the text as an argument keeps percent signs in it from being read as format directives.
void Error_ReportText(const char* text) { Error_Report("%s", text ? text : ""); }

// Takes over stackTexts: the texts are copied into the "stacktrace" array and then freed, so the
// caller must not use or free them afterwards.
void Exception_CreateValue(RValue* out, const char* message, const char* longMessage, const char* script, int32_t line,
                           char** stackTexts, int32_t count)
{
    JS_NewObject(out);
    ZBObjectBase* obj = out->pObj;
    obj->m_className = "ZBTXSException";

    // Its own prototype: a shared-prototype object whose "toString" gives the struct text.
    ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_className = "[[ZBTXSException]]";
    proto->m_getProperty = JS_GetOwnProperty;
    proto->AddObject("toString", JS_NewBuiltinFunction(F_Struct_ToString, 0, false), PROP_CONFIGURABLE | PROP_WRITABLE);
    obj->m_prototype = proto;
    // Tells the collector of the new link from obj to proto.
    GC_WriteBarrier(obj, proto);

    RValue tmp;
    RValue_InitString(&tmp, message ? message : "");
    obj->AddRValue("message", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitString(&tmp, longMessage ? longMessage : "");
    obj->AddRValue("longMessage", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitString(&tmp, script ? script : "unknown");
    obj->AddRValue("script", &tmp, 0);
    RValue_Release(&tmp);
    RValue_InitReal(&tmp, static_cast<double>(line));
    obj->AddRValue("line", &tmp, 0);

    RValue stack;
    RValue_InitArray(&stack);
    // Goes from the last index down, so the first write already reaches the full length.
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue text;
        RValue_InitString(&text, stackTexts[i]);
        Array_SetValue(&stack, &text, nullptr, i);
        RValue_Release(&text);
    }
    obj->AddRValue("stacktrace", &stack, 0);
    StackTrace_FreeTexts(stackTexts, count);
}

bool (*g_ErrorDebuggerCodeHook)() = nullptr;

// Does not return: the handler's result becomes the exit code of the process.
void Exception_ReportUnhandled(const RValue* value)
{
    g_ExitCode = Exception_HandleUnhandled(value);
    fflush(stdout);
    exit(g_ExitCode);
}

// ---------------------------------------------------------------------------
// The error raiser and the shown-error state.

ErrorContext g_ErrorContext;
ErrorDisplaySettings g_ErrorDisplay;
bool g_ErrorAbortRequested = false;
bool g_ErrorOccurred = false;
// Holds a reference of its own, exchanged in Error_SetLast.
RefString* g_ErrorLast = nullptr;
int32_t g_RoomSwitchCode = ROOM_SWITCH_NONE;
int32_t g_ExitCode = 0;

// The dialog's layout of a text: a rule, then each line ended with CR LF and
// tabs opened to seven spaces.
static std::string FormatForDialog(const char* text)
{
    std::string out = "\r\n___________________________________________\r\n";
    std::string line;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\t') {
            line += "       ";
        } else if (c == '\r' || c == '\n') {
            // Two different break characters in a row are one line end, so CR LF is taken once,
            // while two LF in a row keep the empty line between them.
            if ((p[1] == '\r' || p[1] == '\n') && p[1] != c) ++p;
            out += line;
            out += "\r\n";
            line.clear();
        } else {
            line += c;
        }
    }
    out += line;
    return out;
}

bool (*g_ErrorDialogHook)(const char* text, bool ignoreAllowed) = nullptr;

// Answers whether the game should abort. The debugger is asked first and gets the raw text, then
// the dialog hook gets the laid-out one. With neither, the text goes to the console and the answer
// is true.
bool Error_ShowDialog(const char* text, bool ignoreAllowed)
{
    if (g_ErrorDebuggerHook && g_ErrorDebuggerHook(text ? text : "")) return false;
    std::string shown = FormatForDialog(text ? text : "");
    if (g_ErrorDialogHook) return g_ErrorDialogHook(shown.c_str(), ignoreAllowed);
    ErrorConsole_Output("%s\n", shown.c_str());
    return true;
}

void Error_SetLast(const char* text)
{
    // The new string is made before the old one is released, so text may point into the old one.
    RefString* fresh = RefString_New(text);
    RefString* old = g_ErrorLast;
    g_ErrorLast = fresh;
    if (old) RefString_Release(old);
}

void (*g_ErrorClearInputHook)() = nullptr;

void Error_ShowMessage(const char* text, bool abort)
{
    // After an abort has been requested further errors are dropped, so g_ErrorLast keeps the one
    // that caused it.
    if (g_ErrorAbortRequested) return;
    if (text == nullptr) text = "";
    if (g_ErrorDisplay.abortOnErrors) abort = true;
    // An error that must abort ignores the dialog's answer; otherwise the answer decides. With no
    // dialog shown, abort stays as passed in, or forced by abortOnErrors.
    if (!g_ErrorDisplay.headless && g_ErrorDisplay.showErrors) {
        if (abort) Error_ShowDialog(text, false);
        else abort = Error_ShowDialog(text, true);
    }
    if (g_ErrorClearInputHook) g_ErrorClearInputHook();
    Error_SetLast(text);

    if (!g_ErrorSuppress) ReleaseConsole_Output("ERROR!!! :: %s\n", text);
    g_ErrorOccurred = true;
    if (abort) {
        g_ErrorAbortRequested = true;
        g_RoomSwitchCode = ROOM_SWITCH_ABORT;
    }
}

// The number formed by the trailing digits of a "txs_Object..." name, or -1.
static int32_t TrailingNumber(const char* name)
{
    size_t n = strlen(name);
    size_t i = n;
    while (i > 0 && isdigit(static_cast<unsigned char>(name[i - 1]))) --i;
    // A name without digits at its end gives -1, which lets the caller keep its own action number.
    if (i == n) return -1;
    return static_cast<int32_t>(strtol(name + i, nullptr, 10));
}

// The innermost frame of code: a compiled function's node (it has a line) or
// an interpreter run's, past the nodes of the built-ins they called; else the
// innermost node.
static StackTraceNode* CurrentFrame()
{
    for (StackTraceNode* n = g_StackTraceHead; n; n = n->previous)
        if (n->line >= 0 || n->line == STACKTRACE_LINE_INTERPRETED) return n;
    return g_StackTraceHead;
}

bool (*g_ErrorSourceLineHook)(const StackTraceNode* node, int32_t* line, std::string* text) = nullptr;

// abort matters only when the error is shown, since the throw leaves before it is read. The order
// of the steps below also settles who frees the report and the stack texts.
void Error_RaiseRunTime(const char* text, bool abort, bool showOnly)
{
    if (text == nullptr) text = "";
    const ErrorContext& ctx = g_ErrorContext;
    // The index counts from 0 and the report from 1. A number taken from a "txs_Object" name below
    // replaces this as it stands: a name ending in 3 reports action 3.
    int32_t action = ctx.actionIndex + 1;

    StackTraceNode* frame = CurrentFrame();
    const char* function = frame ? frame->name : nullptr;
    // An interpreter run's node carries the name of the code it was started
    // with; an error in a script that code called is in that script.
    bool inCalledScript = false;
    if (frame != nullptr && frame->line == STACKTRACE_LINE_INTERPRETED && g_StackTraceCalledScriptName) {
        const char* running = g_StackTraceCalledScriptName(frame);
        inCalledScript = running != nullptr;
        if (inCalledScript) function = running;
    }
    int32_t line = frame ? frame->line : -1;
    std::string lineText;
    if (frame != nullptr && g_ErrorSourceLineHook) {
        // The line found by the hook replaces the frame's own only when the hook answers true.
        int32_t found = -1;
        if (g_ErrorSourceLineHook(frame, &found, &lineText)) line = found;
    }
    bool hasLine = frame != nullptr && line >= 0;
    if (function && strncmp(function, "txs_Object", 10) == 0) {
        int32_t n = TrailingNumber(function);
        if (n >= 0) action = n;
    }

    int32_t stackCount = 0;
    // These texts are freed on either way out: by Exception_CreateValue before the throw, or just
    // ahead of Error_ShowMessage.
    char** stack = StackTrace_Collect(&stackCount);

    const size_t reportSize = 32768;
    char* report = static_cast<char*>(MEM_ALLOC(reportSize));
    auto nameOr = [](const char* s) { return s ? s : ""; };
    // The event type picks the heading: -2 room creation code, -1 shader compilation, 100000 a
    // time line step, anything else an object's event.
    switch (ctx.eventType) {
    case -2:
        snprintf(report, reportSize, "%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "",
                 nameOr(ctx.roomName), text);
        break;
    case -1:
        snprintf(report, reportSize, "%s%s\n\n\n%s\n",
                 ctx.fragmentStage ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                   : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ",
                 nameOr(ctx.shaderName), text);
        break;
    case 100000:
        snprintf(report, reportSize, "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "",
                 action, ctx.eventSubtype, nameOr(ctx.objectName), text);
        break;
    default:
        snprintf(report, reportSize, "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "", action,
                 nameOr(ctx.eventName), nameOr(ctx.objectName), text);
        break;
    }

    TErrStreamConsole longReport;
    longReport.Output("%s\n", report);
    // Freed here because the throw below would skip a later free.
    MEM_FREE(report);
    // The context names the code that was started, which is the wrong name once the error lies in
    // a script it called.
    const char* codeName = ctx.codeName && !inCalledScript ? ctx.codeName : function;
    if (frame != nullptr || ctx.codeName != nullptr) {
        if (hasLine) longReport.Output(" at %s (line %d) - %s\n", nameOr(function), line, lineText.c_str());
        else longReport.Output("at %s\n", nameOr(codeName));
    }

    if (!showOnly && Code_Variable_NameMapExists()) {
        RValue value;
        const char* script = function ? function : (ctx.codeName ? ctx.codeName : "unknown");
        Exception_CreateValue(&value, text, longReport.Text(), script, line < 0 ? 0 : line, stack, stackCount);
        ZBTXSException exception(&value);
        // The exception has its own reference by now, and nothing after the throw would run to
        // release this one.
        RValue_Release(&value);
        throw exception;
    }
    StackTrace_FreeTexts(stack, stackCount);
    Error_ShowMessage(longReport.Text(), abort);
}
