// The built-ins of script exceptions: the interpreter's try hooks, the throw,
// the ends of catch and finally blocks, and exception_unhandled_handler. Their
// rows are among the internal built-ins (Function_Internal.cpp).
#include "core/Code_Call.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Try.h"

// @@try_hook@@(catch offset, finally offset): a try record on the interpreter's current frame.
void F_TryHook(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) { VM_PushTryRecord(argc, args); }

// @@try_unhook@@(): drops the newest record and puts its self and other back.
void F_TryUnhook(RValue&, CInstance*, CInstance*, int32_t, RValue*) { VM_PopTryRecord(); }

// @@throw@@(value): with an interpreter catch the value itself travels as the
// script exception to the loop that holds it; else it becomes the pending
// exception and the search for a handler runs.
void F_Throw(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    const RValue* value = argc > 0 ? &args[0] : &undefined;
    if (VM_HasCatch()) throw ZBTXSException(value);
    VM_ThrowValue(value);
}

// The end of a catch, bytecode or compiled: the catch holds the value now; the
// pending copy goes, else it stays a collector root until the next throw. A
// catch inside finally code leaves the value that code runs for pending
// again, for its @@finish_finally@@ to throw on.
static void EndCatch()
{
    g_ExceptionPending = false;
    RValue_Release(&g_PendingException);
    RValue_InitUndefined(&g_PendingException);
    if (VM_FindInFlight(&g_PendingException)) g_ExceptionPending = true;
}

void F_FinishCatch(RValue&, CInstance*, CInstance*, int32_t, RValue*) { EndCatch(); }

// A compiled catch: with it ends a bytecode finally's throw no more than with
// a bytecode catch.
void Exception_TakeCaught(const ZBTXSException& e, RValue* out)
{
    RValue_CopyConstruct(out, &e.m_value);
    EndCatch();
}

// @@finish_finally@@(): a value still pending is thrown on outward, to an
// interpreter catch as the script exception. A finally block that no throw
// entered throws nothing there: a value left pending by a throw that ended
// silently (an empty text), or by one whose finally code returned, is no
// exception of this block.
void F_FinishFinally(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (VM_EndNestedFinally() || !g_ExceptionPending || !VM_FinallyRunsForThrow()) return;
    if (VM_HasCatch()) {
        RValue pending = g_PendingException;
        RValue_InitUndefined(&g_PendingException);
        g_ExceptionPending = false;
        ZBTXSException e(&pending);
        RValue_Release(&pending);
        throw e;
    }
    VM_Throw();
    // The result is the pending value, with a reference of its own (the
    // caller releases the result, the pending value is released when it goes).
    RValue_Release(&result);
    RValue_CopyConstruct(&result, &g_PendingException);
}

// A function number becomes a method value for it (replacing *handler); any
// other argument must be undefined or callable. Reports what is wrong.
static void CheckHandlerArgument(RValue* handler, CInstance* self, CInstance* other)
{
    const uint32_t k = KindOf(handler);
    if (k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL) {
        RValue made;
        RValue_InitUndefined(&made);
        if (!Method_MakeForValue(&made, handler, self, other)) {
            Error_Report("attempting to call invalid function with script index %d", RValue_ToInt32(handler));
            return;
        }
        RValue_Release(handler);
        *handler = made;
    } else if (k != VALUE_UNDEFINED && !JS_IsCallable(handler)) {
        Error_Report("argument needs to be callable");
    }
}

void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue handler;
    RValue_InitUndefined(&handler);
    if (argc > 0) RValue_CopyConstruct(&handler, &args[0]);
    try {
        CheckHandlerArgument(&handler, self, other);
    } catch (...) {
        RValue_Release(&handler);
        throw;
    }
    RValue previous = g_ExceptionUnhandledHandler;
    if (ZBObjectBase* held = Exception_HandlerObject(&previous)) GC_RemoveRoot(held);
    if (ZBObjectBase* held = Exception_HandlerObject(&handler)) GC_AddRoot(held);
    RValue_Release(&result);
    result = previous;  // the result takes the old handler's reference
    g_ExceptionUnhandledHandler = handler;
}
