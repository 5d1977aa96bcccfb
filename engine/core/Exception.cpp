#include "core/Exception.h"

#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/JS_Convert.h"
#include "core/Struct.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"

RValue g_PendingException = {{0}, 0, VALUE_UNDEFINED};
bool g_ExceptionPending = false;
bool g_ExceptionUnwinding = false;
int32_t g_CompiledTryDepth = 0;
bool (*g_InterpreterCatchHook)() = nullptr;

namespace {

// The pending value lies outside every container: the object it holds is a
// root of each collection step (else a collection between the throw and the
// end of a finally block frees it while it is still thrown).
void RootPendingException()
{
    if (KindOf(&g_PendingException) == VALUE_STRUCT && g_PendingException.pObj)
        GC_AddStepRoot(g_PendingException.pObj);
}
[[maybe_unused]] const bool s_pendingRooted = (g_GCStepRootsHook = RootPendingException, true);

bool IsNativeException(const RValue* v)
{
    return KindOf(v) == VALUE_STRUCT && v->pObj && v->pObj->m_className &&
           strcmp(v->pObj->m_className, "ZBTXSException") == 0;
}

// Hands the pending value to native code above as the script exception.
[[noreturn]] void ThrowPendingNative()
{
    ZBTXSException e(&g_PendingException);
    RValue_Release(&g_PendingException);
    RValue_InitUndefined(&g_PendingException);
    g_ExceptionPending = false;
    throw e;
}

}  // namespace

void VM_Throw()
{
    // An interpreter try block takes the value itself: the interpreter's loop
    // catches it as the script exception and resumes at the handler. Compiled
    // try blocks catch it the same way.
    g_ExceptionUnwinding = false;
    if (IsNativeException(&g_PendingException) || g_CompiledTryDepth > 0 ||
        (g_InterpreterCatchHook && g_InterpreterCatchHook()))
        ThrowPendingNative();

    RValue text;
    RValue_InitUnset(&text);
    JS_ToString(&text, &g_PendingException);
    const char* t = RValue_GetText(&text);
    if (t == nullptr || *t == 0) {
        RValue_Release(&text);
        return;
    }
    // The report may throw: copy what it prints first.
    std::string message(t);
    RValue_Release(&text);
    const RValue* stack = nullptr;
    if (KindOf(&g_PendingException) == VALUE_STRUCT && g_PendingException.pObj) {
        stack = g_PendingException.pObj->HasValue("callstack") ? g_PendingException.pObj->FindValue("callstack") : nullptr;
        if (stack && KindOf(stack) != VALUE_STRING) stack = nullptr;
    }
    if (stack) {
        std::string callstack = RValue_GetText(stack) ? RValue_GetText(stack) : "";
        Error_Report("Unable to find a handler for exception %s\n%s\n", message.c_str(), callstack.c_str());
    } else {
        Error_Report("Unable to find a handler for exception %s\n", message.c_str());
    }
}

void VM_ThrowValue(const RValue* value)
{
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    RValue_Release(&g_PendingException);
    g_PendingException = copy;
    g_ExceptionPending = true;
    VM_Throw();
}

void Exception_Reset()
{
    RValue_Release(&g_PendingException);
    RValue_InitUndefined(&g_PendingException);
    g_ExceptionPending = false;
    g_ExceptionUnwinding = false;
    g_CompiledTryDepth = 0;
    Exception_ForgetHandler();
}

ZBObjectBase* Exception_HandlerObject(const RValue* handler)
{
    if (KindOf(handler) == VALUE_STRUCT) return handler->pObj;
    if (KindOf(handler) == VALUE_ARRAY && handler->pRefArray)
        return reinterpret_cast<ZBObjectBase*>(handler->pRefArray->thing);
    return nullptr;
}

void Exception_ForgetHandler()
{
    if (ZBObjectBase* held = Exception_HandlerObject(&g_ExceptionUnhandledHandler)) GC_RemoveRoot(held);
    RValue_Release(&g_ExceptionUnhandledHandler);
    RValue_InitUndefined(&g_ExceptionUnhandledHandler);
}

void Exception_RunLastCollection()
{
    // The handler goes before the roots: the collection may free it.
    Exception_ForgetHandler();
    GC_ClearGlobalRoots();
    try {
        GC_Collect();
    } catch (const ZBTXSException& e) {
        Exception_ReportUnhandled(&e.m_value);
    }
}

void Exception_ForgetRun()
{
    for (RValue* v : {&g_PendingException, &g_ExceptionUnhandledHandler}) {
        if (KindOf(v) == VALUE_STRING) RValue_Release(v);
        RValue_InitUndefined(v);
    }
    g_ExceptionPending = false;
    g_ExceptionUnwinding = false;
}

// ---------------------------------------------------------------------------
// Error objects

void Exception_MakeError(const char* name, ZBObjectBase* prototype, RValue* out, int32_t argc, RValue* args)
{
    JS_NewObject(out);
    ZBObjectBase* error = out->pObj;
    error->m_className = "Error";
    GCContainerScope scope(error);
    error->AddString("message", argc > 0 ? ZBGetString(args, 0) : "", PROP_DEFAULT);
    error->AddString("name", name ? name : "", PROP_DEFAULT);
    error->AddString("callstack", "", PROP_DEFAULT);
    // Without a given prototype the error keeps the Object prototype: its text
    // (toString) is what an unhandled report prints, and an error without any
    // text would end its throw silently.
    if (prototype) {
        error->m_prototype = prototype;
        GC_WriteBarrier(error, prototype);
    }

    // Member slot 0: a plain object whose "constructor" is the error object.
    RValue holder;
    JS_NewObject(&holder);
    holder.pObj->AddObject("constructor", error, PROP_CONFIGURABLE | PROP_WRITABLE);
    RValue* slot = error->SlotById(0);
    RValue_Release(slot);
    *slot = holder;
    slot->flags = PROP_CONFIGURABLE | PROP_WRITABLE;
    GC_WriteBarrier(error, holder.pObj);
}

void Exception_ThrowReferenceError(const char* message)
{
    RValue error, text;
    RValue_InitString(&text, message ? message : "");
    Exception_MakeError("ReferenceError", nullptr, &error, 1, &text);
    RValue_Release(&text);
    RValue_Release(&g_PendingException);
    g_PendingException = error;  // the pending value takes the reference
    g_ExceptionPending = true;
    VM_Throw();
}

// ---------------------------------------------------------------------------
// An exception nothing caught: the game's handler decides the exit code, else
// the report.

// Nothing is left to catch a throw of a toString while the report is made
// (it runs inside the catch points' own handlers): a struct's own members
// stand in for the text its toString gave none of, else nothing.
static void MembersText(RValue* text, const RValue* value)
{
    RValue_Release(text);
    RValue_InitUnset(text);
    try {
        if ((value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj) Struct_ToString(text, value->pObj);
    } catch (const ZBTXSException&) {
        RValue_Release(text);
        RValue_InitUnset(text);
    }
}

// The text of a value as the report shows it (strings without quotes). A
// member of the exception struct may be anything the game wrote there.
static void AppendValueText(TErrStreamConsole& console, const RValue* v)
{
    TextBuffer t;
    try {
        t.AppendValue(v);
    } catch (const ZBTXSException&) {
        t.Free();
        RValue text;
        RValue_InitUnset(&text);
        MembersText(&text, v);
        const char* shown = RValue_GetText(&text);
        console.Output("%s", shown ? shown : "");
        RValue_Release(&text);
        return;
    }
    console.Output("%s", t.text ? t.text : "");
    t.Free();
}

// The report of an exception that no handler took; the exit code is 1.
static int32_t ReportUnhandled(const RValue* value)
{
    TErrStreamConsole report;
    bool isException = (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_className &&
                       strcmp(value->pObj->m_className, "ZBTXSException") == 0;
    if (!isException) {
        RValue text;
        RValue_InitUnset(&text);
        try {
            JS_ToString(&text, value);
        } catch (const ZBTXSException&) {
            MembersText(&text, value);
        }
        const char* t = RValue_GetText(&text);
        report.Output("%s\n", t ? t : "");
        RValue_Release(&text);
    } else {
        char rule[93];
        memset(rule, '#', 92);
        rule[92] = 0;
        report.Output("%s\n", rule);
        // The texts may run game code (a member's toString) that removes or
        // changes the members: the report shows what the error held when it began.
        HeldValues longMessage, lines;
        // Read without making them: a member the game removed stays missing.
        if (const RValue* m = value->pObj->FindOwnValue("longMessage")) longMessage.Add(m);
        const RValue* stack = value->pObj->FindOwnValue("stacktrace");
        if (stack && (stack->kind & KIND_MASK) == VALUE_ARRAY && stack->pRefArray) {
            lines.values.reserve(static_cast<size_t>(stack->pRefArray->length));
            for (int32_t i = 0; i < stack->pRefArray->length; ++i) lines.Add(&stack->pRefArray->items[i]);
        }
        for (const RValue& m : longMessage.values) AppendValueText(report, &m);
        report.Output("%s\n", rule);
        for (const RValue& line : lines.values) {
            AppendValueText(report, &line);
            report.Output("\n");
        }
    }
    Error_ShowMessage(report.Text(), true);
    return 1;
}

// Set while the game's handler runs: an exception that reaches a catch point
// from inside it (an event the handler performs) is reported, not handed to
// the handler again (which would raise it again, without end).
static bool s_unhandledHandlerRunning = false;

int32_t Exception_HandleUnhandled(const RValue* value)
{
    // Debugger code's exceptions are not the game's: its handler is not called.
    // Only a struct can be callable: the callable test of another kind (one a
    // call made with reports suppressed stored) reports, and nothing is left
    // here to catch that.
    const bool callable =
        KindOf(&g_ExceptionUnhandledHandler) == VALUE_STRUCT && JS_IsCallable(&g_ExceptionUnhandledHandler);
    if (s_unhandledHandlerRunning || !callable ||
        (g_ErrorDebuggerCodeHook && g_ErrorDebuggerCodeHook()))
        return ReportUnhandled(value);
    RValue result, arg;
    RValue_InitReal(&result, 1.0);
    RValue_CopyConstruct(&arg, value);
    int32_t code = 0;
    struct Running {
        Running() { s_unhandledHandlerRunning = true; }
        ~Running() { s_unhandledHandlerRunning = false; }
    } running;
    try {
        JS_CallMethod(g_pGlobalObject, g_pGlobalObject, &result, g_ExceptionUnhandledHandler.pObj, 1, &arg);
        // The handler has dealt with the exception: a result that is no
        // number (a handler that returns nothing) converts with reports
        // suppressed, not into a report of its own.
        g_ErrorSuppress = true;
        code = RValue_ToInt32(&result);
    } catch (const ZBTXSException& e) {
        // An error inside the handler itself: nothing is left to catch it, so
        // it is reported (this runs inside the catch points' handlers).
        code = ReportUnhandled(&e.m_value);
    }
    RValue_Release(&arg);
    RValue_Release(&result);
    g_ErrorSuppress = true;
    return code;
}
