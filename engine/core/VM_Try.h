// Try blocks in bytecode: try records on the interpreter's frames and the
// resume at a catch or finally when a script exception leaves a handler.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct VMState;

// Whether any frame of any running interpreter state holds a catch or finally.
bool VM_HasCatch();
// When this state holds the catch: unwinds its calls to the frame of the try
// record, places the value at the record's stack position (*sp) and moves pc
// to the handler. False when the state holds none.
bool VM_CatchException(VMState* st, const RValue* value, uint8_t** sp);

// "@@try_hook@@"'s record on the running interpreter's current frame: the catch
// and finally offsets are args 0 and 1 (-1 when absent), the stack position is
// the one above the hook's argc arguments at args. Nothing without a frame.
void VM_PushTryRecord(int32_t argc, const RValue* args);
// "@@try_unhook@@": drops the current frame's newest record and puts its self
// and other back. Nothing without a frame or record.
void VM_PopTryRecord();
// The value whose finally code is running (the newest try record of any
// running state that holds one) copied into an undefined out; false when no
// finally code runs for a thrown value.
bool VM_FindInFlight(RValue* out);
// Whether the "@@finish_finally@@" now running ends a finally block whose try
// ended normally inside finally code that runs for a thrown value (the thrown
// value then goes on only at the end of that code); counts that end off.
bool VM_EndNestedFinally();
// Whether the finally code ending in the running interpreter's current frame
// runs for a thrown value (its newest try record holds one). True when no
// interpreter frame runs: native callers keep the pending value as it is.
bool VM_FinallyRunsForThrow();
