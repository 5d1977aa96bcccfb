// The interpreter: its state, the entry that runs one code entry's bytecode,
// the execution loop and the interpreter's fatal error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/RValue.h"
#include "core/StackTrace.h"
#include "core/VM_Breakpoints.h"
#include "core/VM_Buffer.h"

class CCode;
class CInstance;
class ZBObjectBase;
struct VMCallFrame;

// The stack-trace line of a node that stands for an interpreter run.
constexpr int32_t VM_TRACE_INTERPRETED = -2;

struct VMState {
    VMState* inner = nullptr;
    VMState* outer = nullptr;
    uint8_t* stackBlock = nullptr;
    int32_t stackSize = 0;
    uint8_t* stackTop = nullptr;  // stackBlock + stackSize, which frame links count back from
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CCode* codeEntry = nullptr;
    RValue* arguments = nullptr;
    int32_t argumentCount = 0;
    uint8_t* code = nullptr;
    VMBuffer* buffer = nullptr;
    const char* name = nullptr;
    int32_t pc = 0;
    int32_t nextIndex = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t currentPc = 0;
    uint8_t* base = nullptr;  // the stack pointer of an empty stack
    ZBObjectBase* locals = nullptr;  // the running code's local variables (see VM_Locals)
    int32_t localsSupplied = 1;      // 0: this run makes the locals on first use and frees them
    VMCallFrame* frame = nullptr;    // the current call's frame
    ZBObjectBase* argumentsObject = nullptr;  // the run's arguments object (VMMethodCall; VM_ArgumentsObject)
    StackTraceNode traceNode{};      // this run in the stack trace
    // The stack pointer at the start of the instruction at currentPc: where
    // an error or exception leaves what the stack holds to be released (its
    // operands too: a handler that takes one into its own hands clears its
    // place on the stack).
    uint8_t* sp = nullptr;
    bool returned = false;   // a ret or exit at depth 0 ended the code
    bool abandoned = false;  // an error ended the run: its stack is released and its calls popped
    // Releasing the stack on the way out: how far it has got (the stack
    // pointer reached and the verified shape there; -1: nothing known).
    bool unwinding = false;
    uint8_t* unwindSp = nullptr;
    int32_t unwindNode = -1;
    uint8_t* callArgs = nullptr;  // where a native call's arguments lie on the stack
};

inline const VMState* VMState_OfTraceNode(const StackTraceNode* node)
{
    return reinterpret_cast<const VMState*>(reinterpret_cast<const uint8_t*>(node) - offsetof(VMState, traceNode));
}

// The prepared loop's instruction number at byte offset target of the running
// code (an offset outside the code: the number past the last instruction).
inline int32_t VM_IndexAt(const VMState* st, int32_t target)
{
    const uint32_t at = static_cast<uint32_t>(target) < static_cast<uint32_t>(st->codeSize)
                            ? static_cast<uint32_t>(target)
                            : static_cast<uint32_t>(st->codeSize);
    return st->buffer->m_indexMap[at / 4];
}
// Moves the running code to byte offset target, keeping the prepared loop's
// instruction number in step (an offset outside the code ends it).
inline void VM_Goto(VMState* st, int32_t target)
{
    st->pc = target;
    st->nextIndex = VM_IndexAt(st, target);
}
// Takes the branch of the branch-form word being run.
inline void VM_Jump(uint32_t word, VMState* st) { VM_Goto(st, VM_BranchTarget(st->currentPc, word)); }
// Makes the prepared buffer the running code, from byte offset pc
// (instruction number index).
inline void VM_RunBufferAt(VMState* st, VMBuffer* buffer, int32_t pc, int32_t index)
{
    st->buffer = buffer;
    st->code = buffer->m_code;
    st->codeSize = buffer->m_size;
    st->pc = pc;
    st->nextIndex = index;
}

constexpr int32_t VM_STACK_BLOCK = 32768;
constexpr int32_t VM_STACK_GROW = 16384;
constexpr int32_t VM_STACK_MARGIN = 1024;
// Runaway recursion is reported once the stack would pass this size.
constexpr int32_t VM_STACK_LIMIT = 2 * 1024 * 1024;

extern VMState* g_pVMCurrent;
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
// The trace option (the runner's "-trace" switch and options.ini's "Trace"
// key): each run and each interpreted script call writes its entry's name to
// the error console.
extern bool g_VMTraceCalls;
// The interpreter's switches, set by debug_event ("VMTraceOn"/"VMTraceOff",
// "VMBadRefsIgnore"/"VMBadRefsCrash"); the runner's "-vmtrace" switch also sets
// the first. The interpreter trace flag is kept for its readers and writes
// nothing itself (the trace lines follow the trace option).
extern bool g_DebugVMTrace;
// While on, unresolvable scopes read as undefined and are written silently.
extern bool g_DebugIgnoreBadRefs;
// The string table the debugger link supplies while it evaluates code.
extern const char* (*g_VMDebugStringHook)(int32_t index);

// The VM_CHECK_* flags the verifier proved for the instruction at currentPc
// of the running code (0 without them).
uint32_t VM_CurrentCheckFlags(const VMState* st);

// Runs a buffer's bytecode for self and other with the given arguments (copied
// back after the run). The result receives the value left on top of the stack.
// False when the buffer is refused at preparation.
bool VM_ExecuteBuffer(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                      int32_t argc, RValue* args);
// As VM_ExecuteBuffer for a code entry whose m_vmBuffer holds its bytecode.
bool VM_ExecuteCode(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args);
// What a method value's call gives its run: outer (when set) becomes the
// outer scope of the run's locals (the link scope -13 walks); the call's
// arguments object (code that uses it); whether the locals are left to the
// collector after the run (else freed at once).
struct VMMethodCall {
    ZBObjectBase* outer = nullptr;
    ZBObjectBase* argumentsObject = nullptr;
    bool keepLocals = false;
};
// The arguments object of the running call: the run's own while its code
// (not a script it called) runs; null when it has none.
inline ZBObjectBase* VM_ArgumentsObject(const VMState* st) { return st->callDepth == 0 ? st->argumentsObject : nullptr; }
// As VM_ExecuteCode for a method value's call.
bool VM_ExecuteMethod(CCode* code, CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue* args,
                      const VMMethodCall& call);
// As VM_ExecuteBuffer without arguments, with outer as the outer scope of the
// run's locals (the debugger's watches see the paused code's locals).
bool VM_ExecuteBufferIn(VMBuffer* buffer, const char* name, CInstance* self, CInstance* other, RValue* result,
                        ZBObjectBase* outer);
// The running code's locals struct, made on first use (a call that touches no
// local makes none); null when the code runs without one.
ZBObjectBase* VM_Locals(VMState* state);
// Moves the stack to a block 16 KB larger when sp is within 1 KB of its bottom.
uint8_t* VM_GrowStack(uint8_t* sp, VMState* state);
// Grows the stack until bytes more fit above the 1 KB margin; null past the limit.
uint8_t* VM_EnsureStack(uint8_t* sp, VMState* state, int32_t bytes);
// The interpreter's fatal error: raises the run-time error with the text.
void VM_Error(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
