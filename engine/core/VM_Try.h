// Try blocks in bytecode: try records on the interpreter's frames and the
// resume at a catch or finally when a script exception leaves a handler.
#pragma once

#include <cstdint>

#include "core/RValue.h"

struct VMState;
struct VMCallFrame;
class CInstance;

// Whether any frame of any running interpreter state holds a catch or finally.
bool VM_HasCatch();
// When this state holds the catch: unwinds its calls to the frame of the try
// record, places the value at the record's stack position (*sp) and moves pc
// to the handler. False when the state holds none.
bool VM_CatchException(VMState* st, const RValue* value, uint8_t** sp);
void VM_FreeTryRecords(VMCallFrame* frame);

// The interpreter's bodies of @@try_hook@@, @@try_unhook@@, @@throw@@ and @@finish_finally@@.
void VM_TryHook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void VM_TryUnhook(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void VM_ThrowBuiltin(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void VM_FinishFinally(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
