// Script exceptions: the pending thrown value, the search for a handler, the
// error objects the run time throws itself, and the user's handler of
// exceptions that nothing caught.
//
// Compiled code implements try with the native script exception: the block
// runs inside a C++ try with a CompiledTryScope; a throw ("@@throw@@") that no
// interpreter frame handles then leaves as ZBTXSException carrying the thrown
// value itself, and the catch takes it with Exception_TakeCaught. A finally
// block is written on both paths (after the try and in a catch-all that
// rethrows).
#pragma once

#include <cstdint>

#include "core/RValue.h"

class ZBObjectBase;
class CInstance;
class ZBTXSException;

// The pending exception.
extern RValue g_PendingException;
extern bool g_ExceptionPending;
// Depth of compiled try blocks now running.
extern int32_t g_CompiledTryDepth;
// Whether an interpreter frame holds a try block that takes a thrown value
// (filled by the interpreter's try blocks; empty, no interpreter catch).
extern bool (*g_InterpreterCatchHook)();

struct CompiledTryScope {
    CompiledTryScope() { ++g_CompiledTryDepth; }
    ~CompiledTryScope() { --g_CompiledTryDepth; }
    CompiledTryScope(const CompiledTryScope&) = delete;
    CompiledTryScope& operator=(const CompiledTryScope&) = delete;
};

// Makes value the pending exception and looks for a handler.
void VM_ThrowValue(const RValue* value);
void VM_Throw();
// The caught value of a compiled catch (the thrown value, or the exception
// struct of an engine error) into an uninitialised out; ends the pending state
// as "@@finish_catch@@" does (in Function_Exception.cpp with it).
void Exception_TakeCaught(const ZBTXSException& e, RValue* out);

// An error object: class "Error", members "message" (argument 0's text or
// ""), "name" and "callstack" (""), the given prototype.
void Exception_MakeError(const char* name, ZBObjectBase* prototype, RValue* out, int32_t argc, RValue* args);
void Exception_ThrowReferenceError(const char* message);

// Built-ins of the table rows "@@try_hook@@" to "@@finish_finally@@" and
// "exception_unhandled_handler", in Function_Exception.cpp. The try hooks keep
// the interpreter's try records (VM_Try.h).
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

// The collector object a handler value holds (a struct, or an array's; a
// call made with reports suppressed may store any value), which is a root
// while it is the handler; null for other kinds.
ZBObjectBase* Exception_HandlerObject(const RValue* handler);
// Forgets the pending exception and the handler (restart and shut-down).
void Exception_Reset();
// Lets go of the game's unhandled-exception handler (its root too): an error
// after that is reported, with no game code to hand it to.
void Exception_ForgetHandler();
// The shut-down's last collection: the handler and the collector's roots go,
// then a collection runs the dispose methods of what the globals held; a
// script error there has nothing left to catch it and is reported.
void Exception_RunLastCollection();
// A new pass: the handler and the pending value the last pass's game left
// went with that game's objects (its roots were cleared and collected at its
// end); they are forgotten without being touched, a text released.
void Exception_ForgetRun();
