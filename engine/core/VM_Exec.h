// The interpreter: the entry that runs one code entry's bytecode and the
// execution loop (the run state they share is in VM_State.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/RValue.h"
#include "core/StackTrace.h"
#include "core/VM_Breakpoints.h"
#include "core/VM_Buffer.h"
#include "core/VM_State.h"

class CCode;
class CInstance;
class ZBObjectBase;

// Counts executed branch instructions; every 4,096th runs the message pump.
extern uint32_t g_VMBranchCount;
// The window's message pump, filled by the window layer (empty: nothing).
extern bool (*g_VMProcessMessagesHook)();
// Dispatch by each word's slot (a debugger link is connected, or tracing):
// breakpoint words patched into the code then take effect.
extern bool g_VMCheckingLoop;
// Called before each instruction of the checking loop (the -vmtrace switch).
extern void (*g_VMTraceHook)(VMState* state, uint32_t word);
extern uint32_t g_VMDebugInstructionCount;
// The string table the debugger link supplies while it evaluates code.
extern const char* (*g_VMDebugStringHook)(int32_t index);

// Runs a buffer's bytecode for self and other with the given arguments (copied
// back after the run). The result receives the value left on top of the stack.
// False when the buffer is refused at preparation.
bool VM_ExecuteBuffer(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                      int32_t argc, RValue* args);
// As VM_ExecuteBuffer for a code entry whose m_vmBuffer holds its bytecode.
bool VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args);
// As VM_ExecuteBuffer without arguments, running in the given locals object
// (kept by its owner; null: locals of the run's own). The debugger's watches
// run in the paused code's locals, so that they read and write them, and see
// its arguments through the argument rows.
bool VM_ExecuteBufferIn(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                        ZBObjectBase* locals);
