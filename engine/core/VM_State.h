// The interpreter's run state: the state record of one run, the call frame
// records on its evaluation stack (and the try records that hang on them), the
// stack's growth, and the way a run ends on an error (what its stack holds
// released through each call). The loop, the calls, the operators and the try
// blocks all work on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Array.h"
#include "core/RValue.h"
#include "core/StackTrace.h"
#include "core/MachineStack.h"
#include "core/VM_Buffer.h"
#include "platform/Profiler.h"

class CCode;
class CInstance;
class ZBObjectBase;
struct VMCallFrame;

// The stack-trace line of a node that stands for an interpreter run.
constexpr int32_t VM_TRACE_INTERPRETED = STACKTRACE_LINE_INTERPRETED;

struct VMState {
    VMState* inner = nullptr;
    VMState* outer = nullptr;
    uint8_t* stackBlock = nullptr;
    int32_t stackSize = 0;
    uint8_t* stackTop = nullptr;  // stackBlock + stackSize, which try records count back from
    // The current call's frame, which holds the running code's state (self,
    // other, entry, buffer, locals, arguments): the base frame of the run
    // outside any call.
    VMCallFrame* frame = nullptr;
    int32_t pc = 0;  // in the running buffer's code (VM_Code)
    int32_t nextIndex = 0;
    int32_t callDepth = 0;
    int32_t currentPc = 0;
    const char* name = nullptr;  // the run's (VM_RunningName: the running code's)
    uint8_t* base = nullptr;  // the stack pointer of an empty stack
    ZBObjectBase* argumentsObject = nullptr;  // the run's arguments object (VMMethodCall; VM_ArgumentsObject)
    StackTraceNode traceNode{};      // this run in the stack trace
    // The stack pointer at the start of the instruction at currentPc: where
    // an error or exception leaves what the stack holds to be released (its
    // operands too: a handler that takes one into its own hands clears its
    // place on the stack).
    uint8_t* sp = nullptr;
    bool outerArguments = false;  // VMMethodCall::outerArguments
    bool returned = false;   // a ret or exit at depth 0 ended the code
    bool abandoned = false;  // an error ended the run: its stack is released and its calls popped
    // Releasing the stack on the way out: how far it has got (the stack
    // pointer reached and the verified shape there; -1: nothing known).
    bool unwinding = false;
    uint8_t* unwindSp = nullptr;
    int32_t unwindNode = -1;
    uint8_t* callArgs = nullptr;  // where a native call's arguments lie on the stack
};

constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

// A call's frame, right below its arguments: where its caller goes on, and
// the state of the code it runs, which the interpreter reads through the
// frame (a call writes a new frame, a return steps back to the caller's).
// The caller's frame is linked by its address (the stack's growth moves the
// links with the block: VM_MoveFrameLinks). A run's base frame holds the
// run's own state and links to none.
struct VMCallFrame {
    uint32_t marker;
    int32_t returnPc;
    int32_t returnIndex;  // the prepared loop's instruction number at returnPc
    // Bytes the arguments were moved down so that they and the frame lie on
    // an 8-byte boundary (elements of 4 bytes under them leave the stack 4
    // bytes off it); the return gives them back.
    int32_t pad;
    VMCallFrame* previous;  // null: none (a run's base frame)
    CInstance* self;
    CInstance* other;
    CCode* codeEntry;
    VMBuffer* buffer;
    ZBObjectBase* locals;    // the code's local variables (see VM_Locals)
    int32_t localsSupplied;  // 0: this call makes the locals on first use and frees them
    int32_t argCount;        // the arguments above this frame: the call's own (the run's, for its base frame)
    uint32_t work;           // VM_FRAME_*: what the return has to do besides stepping back
    void* tryRecord;  // set with VM_FRAME_TRY (VM_FrameTryRecord)
    ZBObjectBase* savedPrototype;  // self's prototype at the call (a constructor call changes it)
    // The struct whose prototype a constructor call changed (self at the call:
    // a with-statement the call leaves from, by a throw or a return, leaves
    // self another object).
    ZBObjectBase* constructed;
};
// VMCallFrame::work: a constructor's call (its self's prototype goes back),
// locals the call may have to free, try records it may hold, the profiler's
// node of the callee entered at the call.
constexpr uint32_t VM_FRAME_CONSTRUCTOR = 1;
constexpr uint32_t VM_FRAME_LOCALS = 2;
constexpr uint32_t VM_FRAME_TRY = 4;
constexpr uint32_t VM_FRAME_PROFILED = 8;

// The arguments above frame f (argCount of them).
inline RValue* VM_FrameArguments(const VMCallFrame* f)
{
    return reinterpret_cast<RValue*>(const_cast<VMCallFrame*>(f) + 1);
}
// The running code's arguments and their count.
inline RValue* VM_Arguments(const VMState* st) { return VM_FrameArguments(st->frame); }
inline int32_t VM_ArgumentCount(const VMState* st) { return st->frame->argCount; }

// The running code and its size in bytes.
inline uint8_t* VM_Code(const VMState* st) { return st->frame->buffer->m_code; }
inline int32_t VM_CodeSize(const VMState* st) { return st->frame->buffer->m_size; }

inline const VMState* VMState_OfTraceNode(const StackTraceNode* node)
{
    return reinterpret_cast<const VMState*>(reinterpret_cast<const uint8_t*>(node) - offsetof(VMState, traceNode));
}

// The prepared loop's instruction number at byte offset target of the running
// code (an offset outside the code: the number past the last instruction).
inline int32_t VM_IndexAt(const VMState* st, int32_t target)
{
    const uint32_t at = static_cast<uint32_t>(target) < static_cast<uint32_t>(VM_CodeSize(st))
                            ? static_cast<uint32_t>(target)
                            : static_cast<uint32_t>(VM_CodeSize(st));
    return st->frame->buffer->m_indexMap[at / 4];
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
    st->frame->buffer = buffer;
    st->pc = pc;
    st->nextIndex = index;
}

constexpr int32_t VM_STACK_BLOCK = 32768;
constexpr int32_t VM_STACK_GROW = 16384;
constexpr int32_t VM_STACK_MARGIN = 1024;
// Runaway recursion is reported once the stack would pass this size.
constexpr int32_t VM_STACK_LIMIT = 2 * 1024 * 1024;
// A run is refused once less than this is left of the machine stack (runs
// entered from built-ins that run script code, over and over): the report
// and its exception need the rest.
constexpr int32_t VM_MACHINE_STACK_MARGIN = MACHINE_STACK_MARGIN;

extern VMState* g_pVMCurrent;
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

// The VM_CHECK_* flags the verifier proved for the instruction at currentPc
// of the running code (0 without them).
uint32_t VM_CurrentCheckFlags(const VMState* st);
// The arguments object of the running call: the run's own while its code
// (not a script it called) runs; null when it has none.
inline ZBObjectBase* VM_ArgumentsObject(const VMState* st) { return st->callDepth == 0 ? st->argumentsObject : nullptr; }
// The running code's locals struct, made on first use (a call that touches no
// local makes none); null when the code runs without one.
ZBObjectBase* VM_Locals(VMState* state);
// Moves the stack to a block 16 KB larger when sp is within 1 KB of its bottom.
uint8_t* VM_GrowStack(uint8_t* sp, VMState* state);
// Grows the stack until bytes more fit above the 1 KB margin; null past the limit.
uint8_t* VM_EnsureStack(uint8_t* sp, VMState* state, int32_t bytes);
// Whether the running thread's machine stack has room for another run (more
// than VM_MACHINE_STACK_MARGIN left); reports "Stack overflow detected - %s"
// with the run's name when not (Error_Report: returns only while reports are
// suppressed).
bool VM_MachineStackRoom(const char* name);
// Whether a run's stack can hold count arguments within VM_STACK_LIMIT;
// reports "Stack overflow in %s" with the run's name when not (Error_Report:
// returns only while reports are suppressed).
bool VM_ArgumentsFit(int64_t count, const char* name);
// The stack block a run starts with when it holds count arguments.
int32_t VM_FirstBlockSize(int32_t count);
// The interpreter's fatal error: raises the run-time error with the text.
void VM_Error(VMState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The top end of a run's stack block, which try records count back from.
inline uint8_t* VM_StackTop(const VMState* st) { return st->stackTop; }
// Whether f is a call's frame (not a run's base frame).
inline bool VM_IsCallFrame(const VMCallFrame* f) { return f->previous != nullptr; }
// The frame of f's caller (null for the base frame).
inline VMCallFrame* VM_PreviousFrame(const VMState* st, const VMCallFrame* f)
{
    (void)st;
    return f->previous;
}
// Moves the frame links of the chain from f (already at its new place) by
// shift bytes: the stack block moved.
inline void VM_MoveFrameLinks(VMCallFrame* f, ptrdiff_t shift)
{
    for (; f && f->previous; f = f->previous)
        f->previous = reinterpret_cast<VMCallFrame*>(reinterpret_cast<uint8_t*>(f->previous) + shift);
}
// The name of the running code: the called entry's inside a call, else the run's.
const char* VM_RunningName(const VMState* st);
// The static struct of the code the innermost run is running (the called
// entry's inside a call); null outside a run, for code without an entry and
// for an entry that has made none (none is made here).
ZBObjectBase* VM_RunningStatics();
// The name of the code that made call f (a call frame, not the base frame).
const char* VM_CallerName(const VMState* st, const VMCallFrame* f);

// A try block's record on its frame (VMCallFrame::tryRecord, newest first).
struct VMTryRecord {
    VMTryRecord* previous;
    CInstance* self;
    CInstance* other;
    int32_t stackOffset;  // from the top end of the block: the position above the hook's arguments
    int32_t catchOffset;
    int32_t finallyOffset;
    int32_t containerDepth;  // the collector's container stack when the block opened
    // While the finally code runs for a thrown value: that value, pending
    // again when a catch inside that code has taken another one.
    RValue inFlight = {{0}, 0, VALUE_UNDEFINED};
    bool holdsInFlight = false;
    // Finally code run for a thrown value may hold try blocks with finally
    // code of their own. One whose try ends normally and is unhooked before
    // its finally code runs ends that code with "@@finish_finally@@" while
    // this record is the newest again: that end throws nothing. How many of
    // those ends are still to come (counted from when the value is taken).
    int32_t nestedFinallyEnds = 0;
    // This record is such a nested block whose finally code ended before its
    // unhook: the unhook leaves no end to come.
    bool finallyEndedInPlace = false;

    VMTryRecord() = default;
    VMTryRecord(const VMTryRecord&) = delete;
    VMTryRecord& operator=(const VMTryRecord&) = delete;
    ~VMTryRecord() { RValue_Release(&inFlight); }
};

// The newest try record of frame f (null: none). A call's frame gets its
// first with VM_FRAME_TRY, so that a call need not clear the field.
inline VMTryRecord* VM_FrameTryRecord(const VMCallFrame* f)
{
    return (f->work & VM_FRAME_TRY) != 0 ? static_cast<VMTryRecord*>(f->tryRecord) : nullptr;
}

// Frees every try record of the frame (its return or the end of the run).
[[gnu::noinline]] void VM_FreeTryRecords(VMCallFrame* frame);

// The rare parts of a call and its return, kept out of line (noinline): the
// fast loop inlines the call and the return, and these would only grow it.
// A constructor's call: self's prototype becomes the entry's static struct
// (the frame keeps the previous one, its only reader), and back at the return;
// self on that struct's chain keeps its prototype (the link would close a loop).
[[gnu::noinline]] void VM_EnterConstructor(VMState* st, CCode* code, VMCallFrame* f);
[[gnu::noinline]] void VM_LeaveConstructor(VMState* st, const VMCallFrame* f);
// A call made while the profiler samples: the callee's code entry node is
// entered (the return leaves it).
[[gnu::noinline]] void VM_EnterProfiled(VMCallFrame* f, const CCode* code);
// A frame record without its marker: the interpreter stack is corrupt.
[[noreturn]] void VM_CorruptFrame();
// Frees the running code's locals when this run made them.
[[gnu::noinline]] void VM_FreeLocals(VMState* st);
// The return's work that frame f's work word names (VM_FRAME_*), before the
// return steps back to the caller's frame.
[[gnu::noinline]] void VM_LeaveCallWork(VMState* st, VMCallFrame* f);

// A call of code (whose buffer is prepared and its entry checked,
// VMBuffer_CheckEntry) with the argc arguments at sp, at least its declared
// count, on an 8-byte boundary, and room for the frame below them: the
// callee's frame is written below the arguments and made current, all but
// its place in its code (VM_EnterCall sets that; the fast loop keeps its
// own). Returns the frame. returnPc, returnIndex: where the caller goes on
// (its byte offset and instruction number); pad: the bytes the arguments were
// moved down by to lie on the boundary (the return gives them back); locals:
// the callee's locals (null: made on first use); callSelf: the callee's self
// (null: the caller's); caller: the current frame (st->frame), which the fast
// loop holds in a register.
// (Always inlined: the fast loop's calls and returns run through these. The
// fast loop calls only with the arguments on the boundary, so that moving
// them, a call out, costs its calls nothing.)
[[gnu::always_inline]] inline VMCallFrame* VM_PushCall(VMState* st, int32_t returnPc, int32_t returnIndex, CCode* code,
                                                       VMBuffer* buffer, int32_t argc, uint8_t* sp, int32_t pad,
                                                       ZBObjectBase* locals, CInstance* callSelf, VMCallFrame* caller)
{
    // (A run has its base frame: there is always a caller's.)
    auto* f = reinterpret_cast<VMCallFrame*>(sp - sizeof(VMCallFrame));
    f->marker = VM_FRAME_MARKER;
    f->returnPc = returnPc;
    f->returnIndex = returnIndex;
    f->pad = pad;
    f->previous = caller;
    f->self = callSelf ? callSelf : caller->self;
    f->other = caller->other;
    f->codeEntry = code;
    f->buffer = buffer;
    if (buffer->m_flags & VM_CODE_NO_LOCALS) {
        f->locals = nullptr;  // the code runs without a locals struct
        f->localsSupplied = 1;
    } else {
        f->locals = locals;  // none given: made on first use
        f->localsSupplied = locals ? 1 : 0;
    }
    f->argCount = argc;
    f->work = 0;
    st->frame = f;
    if (buffer->m_constructor) [[unlikely]] {
        f->work = VM_FRAME_CONSTRUCTOR;
        VM_EnterConstructor(st, code, f);
    }
    g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(f->self);
    st->callDepth++;
    return f;
}

// VM_PushCall with the callee's place set to its entry; returns the frame's
// address, the callee's empty stack.
[[gnu::always_inline]] inline uint8_t* VM_EnterCall(VMState* st, int32_t returnPc, int32_t returnIndex, CCode* code,
                                                    VMBuffer* buffer, int32_t argc, uint8_t* sp, int32_t pad,
                                                    ZBObjectBase* locals, CInstance* callSelf)
{
    VMCallFrame* f = VM_PushCall(st, returnPc, returnIndex, code, buffer, argc, sp, pad, locals, callSelf, st->frame);
    // (While the profiler samples, every call of a run comes this way.)
    if (g_ProfilerSampling) [[unlikely]] VM_EnterProfiled(f, code);
    st->pc = buffer->m_entryOffset;
    st->nextIndex = buffer->m_entryIndex;
    return reinterpret_cast<uint8_t*>(f);
}

// Releases the count values at args that hold a reference, leaving them
// undefined (the rare part of VM_ReleaseArguments).
[[gnu::noinline]] void VM_ReleaseHeldArguments(RValue* args, int32_t count);
// The callee's arguments at a return, released. Plain values (most
// arguments) are left as they are, the slots being past the caller's stack
// from here on: the kinds are tested with no call in the way.
[[gnu::always_inline]] inline void VM_ReleaseArguments(RValue* args, int32_t count)
{
    // (A single argument, the most common count, is tested alone; more are
    // stepped by pointer, from the end, tested at the bottom: one register
    // and one test a value.)
    if (count == 1) {
        if (RValue_NeedsRelease(args)) [[unlikely]] VM_ReleaseHeldArguments(args, 1);
        return;
    }
    if (count <= 0) return;
    RValue* a = args + count;
    do {
        --a;
        if (RValue_NeedsRelease(a)) [[unlikely]] {
            VM_ReleaseHeldArguments(args, static_cast<int32_t>(a - args) + 1);
            return;
        }
    } while (a != args);
}

// Returns from call frame f, the current one (not a run's base frame): the
// caller's frame current again, the callee's locals (when the call made
// them) and arguments released. Gives the address past the frame and the
// arguments; the caller's place in its code is f's return point
// (VM_LeaveCall sets it; the fast loop keeps its own).
[[gnu::always_inline]] inline uint8_t* VM_PopCall(VMState* st, const VMCallFrame* f)
{
    st->callDepth--;
    if (f->work) [[unlikely]] VM_LeaveCallWork(st, const_cast<VMCallFrame*>(f));
    const int32_t calleeCount = f->argCount;
    // (A call frame always has a caller's: the run's base frame at least.)
    VMCallFrame* caller = f->previous;
    st->frame = caller;
    VM_ReleaseArguments(VM_FrameArguments(f), calleeCount);
    g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(caller->self);
    return reinterpret_cast<uint8_t*>(const_cast<VMCallFrame*>(f)) + sizeof(VMCallFrame) + 16 * calleeCount + f->pad;
}

// Returns from the current call (the base frame of a run restores nothing):
// VM_PopCall with the caller's place set to its return point. Gives the
// address past the frame and the arguments.
[[gnu::always_inline]] inline uint8_t* VM_LeaveCall(VMState* st)
{
    VMCallFrame* f = st->frame;
    if (f == nullptr || f->marker != VM_FRAME_MARKER) VM_CorruptFrame();
    if (!VM_IsCallFrame(f)) {
        st->callDepth--;
        return reinterpret_cast<uint8_t*>(f) + sizeof(VMCallFrame);
    }
    uint8_t* past = VM_PopCall(st, f);
    st->pc = f->returnPc;
    st->nextIndex = f->returnIndex;
    return past;
}

// Writes a run's base frame below sp for argCount arguments above it and
// makes it current; returns its address. The run's state is set in it.
uint8_t* VM_WriteBaseFrame(uint8_t* sp, VMState* st, int32_t argCount);
// Every way out of a run but its end: what the stack holds is released by
// its verified shapes, from the instruction that failed (its operands are
// its handler's) through each call, and the calls are popped. The run is
// then abandoned; its code is not continued.
void VM_AbandonRun(VMState* st);
// Starts releasing the stack at the instruction that failed (once).
void VM_UnwindBegin(VMState* st);
// Releases the current call's part of the stack and pops the call; the
// caller's part is next.
void VM_UnwindCall(VMState* st);
