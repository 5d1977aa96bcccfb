// The interpreter's run state: the stack's growth, the fatal error, the
// frames' locals and constructors, and the release of a run's stack when it
// is abandoned.
#include "core/VM_State.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/VM_Verify.h"
#include "core/ZBObjectBase.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

VMState* g_pVMCurrent = nullptr;
bool g_VMTraceCalls = false;
bool g_DebugIgnoreBadRefs = false;
bool g_DebugVMTrace = false;

namespace {

// Null when the stack has reached its limit (reported).
uint8_t* VMState_Grow(uint8_t* sp, VMState* state)
{
    if (state->stackSize + VM_STACK_GROW > VM_STACK_LIMIT) {
        const char* name = VM_RunningName(state);
        VM_Error(state, "Stack overflow in %s", name ? name : "<unknown>");
        return nullptr;
    }
    int32_t newSize = state->stackSize + VM_STACK_GROW;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<uint64_t>(newSize), "VM_Exec", __LINE__, false));
    memcpy(block + VM_STACK_GROW, state->stackBlock, static_cast<size_t>(state->stackSize));
    ptrdiff_t shift = (block + newSize) - (state->stackBlock + state->stackSize);
    // Stack addresses the state keeps move with the block.
    for (uint8_t** kept : {&state->sp, &state->unwindSp, &state->callArgs})
        if (*kept >= state->stackBlock && *kept <= state->stackTop) *kept += shift;
    MemoryManager::Free(state->stackBlock);
    state->stackBlock = block;
    state->stackSize = newSize;
    state->stackTop = block + newSize;
    state->base += shift;
    if (state->frame) state->frame = reinterpret_cast<VMCallFrame*>(reinterpret_cast<uint8_t*>(state->frame) + shift);
    VM_MoveFrameLinks(state->frame, shift);
    return sp + shift;
}

}  // namespace

bool VM_MachineStackRoom(const char* name)
{
    if (MachineStack_HasRoom()) return true;
    Error_Report("Stack overflow detected - %s", name ? name : "<unknown>");
    return false;
}

uint32_t VM_CurrentCheckFlags(const VMState* st)
{
    const VMBuffer* b = st->frame ? st->frame->buffer : nullptr;
    if (b == nullptr || b->m_verify == nullptr || st->currentPc < 0 || st->currentPc >= VM_CodeSize(st)) return 0;
    const int32_t n = b->m_indexMap[st->currentPc / 4];
    return n >= 0 ? b->m_verify->checks[static_cast<size_t>(n)].flags : 0;
}

uint8_t* VM_GrowStack(uint8_t* sp, VMState* state)
{
    if (sp - state->stackBlock >= VM_STACK_MARGIN) return sp;
    uint8_t* moved = VMState_Grow(sp, state);
    return moved ? moved : sp;
}

bool VM_ArgumentsFit(int64_t count, const char* name)
{
    if (count * 16 + VM_STACK_BLOCK <= VM_STACK_LIMIT) return true;
    Error_Report("Stack overflow in %s", name ? name : "<unknown>");
    return false;
}

int32_t VM_FirstBlockSize(int32_t count)
{
    // Arguments past half the usual block get a block of their own size more.
    const int32_t bytes = count > 0 ? count * 16 : 0;
    return bytes > VM_STACK_BLOCK / 2 ? VM_STACK_BLOCK + bytes : VM_STACK_BLOCK;
}

uint8_t* VM_EnsureStack(uint8_t* sp, VMState* state, int32_t bytes)
{
    while (sp && sp - state->stackBlock < VM_STACK_MARGIN + bytes) sp = VMState_Grow(sp, state);
    return sp;
}

void VM_Error(VMState* state, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_ErrorFlag = true;
    if (g_ErrorSuppress) {
        // The run ends: what its stack holds is released and its calls popped.
        if (state && state->stackBlock) {
            VM_AbandonRun(state);
            state->pc = VM_CodeSize(state);
        }
        return;
    }
    Error_RaiseRunTime(text, true, false);
    exit(-1);
}

void VM_EnterConstructor(VMState* st, CCode* code, VMCallFrame* f)
{
    f->savedPrototype = nullptr;
    f->constructed = nullptr;
    if (st->frame->self == nullptr) return;
    ZBObjectBase* self = reinterpret_cast<ZBObjectBase*>(st->frame->self);
    f->savedPrototype = self->m_prototype;
    f->constructed = self;
    ZBObjectBase* statics = code->GetStaticStruct();
    if (Struct_ChainHolds(statics, self)) {
        // Self is the static struct or on its chain (static_set can link them):
        // the link would close a loop no member lookup leaves. The call runs
        // with self's chain as it was. (A console line, not a script error:
        // the call is half made here, its frame current before the call depth
        // and the place in the code are, and a throw would unwind it wrongly.)
        ErrorConsole_Output("%s :: the constructor's static struct would make self its own static struct\n",
                            code->m_name ? code->m_name : "<unknown>");
        return;
    }
    self->m_prototype = statics;
    GC_WriteBarrier(self, statics);
}

void VM_LeaveConstructor(VMState* st, const VMCallFrame* f)
{
    (void)st;
    ZBObjectBase* self = f->constructed;
    if (self == nullptr) return;
    if (Struct_ChainHolds(f->savedPrototype, self)) {
        // Game code in the call linked self's old chain to self (static_set
        // could: self's chain was the constructor's then). Giving the old
        // one back would close a loop; self keeps the chain it has now.
        ErrorConsole_Output("%s :: self's static struct now leads back to self; self keeps the constructor's\n",
                            f->codeEntry && f->codeEntry->m_name ? f->codeEntry->m_name : "<unknown>");
        return;
    }
    self->m_prototype = f->savedPrototype;
    if (f->savedPrototype) GC_WriteBarrier(self, f->savedPrototype);
}

const char* VM_RunningName(const VMState* st)
{
    return st->callDepth > 0 && st->frame->codeEntry ? st->frame->codeEntry->m_name : st->name;
}

ZBObjectBase* VM_RunningStatics()
{
    const VMState* st = g_pVMCurrent;
    if (st == nullptr || st->frame == nullptr || st->frame->codeEntry == nullptr) return nullptr;
    return st->frame->codeEntry->m_staticStruct;
}

namespace {

// The script an interpreter run is in, when the run's own code called it:
// where a run-time error raised there is placed.
const char* CalledScriptName(const StackTraceNode* node)
{
    const VMState* st = VMState_OfTraceNode(node);
    return st->callDepth > 0 ? VM_RunningName(st) : nullptr;
}

// Installed at load: the error reporter reads it without depending on the
// interpreter's state.
[[maybe_unused]] const bool s_calledScriptNameWired = [] {
    g_StackTraceCalledScriptName = CalledScriptName;
    return true;
}();

}  // namespace

const char* VM_CallerName(const VMState* st, const VMCallFrame* f)
{
    // A call made from the run's own code (its base frame above) has the run's name.
    const VMCallFrame* caller = VM_PreviousFrame(st, f);
    if (caller == nullptr || !VM_IsCallFrame(caller)) return st->name;
    return caller->codeEntry ? caller->codeEntry->m_name : nullptr;
}

void VM_EnterProfiled(VMCallFrame* f, const CCode* code)
{
    f->work |= VM_FRAME_PROFILED;
    Profiler::Push(Profiler::KIND_CODE, code ? code->m_index : 0);
}

void VM_LeaveCallWork(VMState* st, VMCallFrame* f)
{
    // (A frame start empties the profiler's stack: a node open across it is not left.)
    if ((f->work & VM_FRAME_PROFILED) && g_ProfilerSampling) Profiler::Pop();
    if (f->work & VM_FRAME_CONSTRUCTOR) VM_LeaveConstructor(st, f);
    if (f->locals && !f->localsSupplied) VM_FreeLocals(st);  // (f is the current frame)
    if (VM_FrameTryRecord(f)) VM_FreeTryRecords(f);
}

void VM_CorruptFrame()
{
    ErrorConsole_Output("VM_PopFrame: the interpreter stack is corrupt\n");
    abort();
}

uint8_t* VM_WriteBaseFrame(uint8_t* sp, VMState* st, int32_t argCount)
{
    auto* f = reinterpret_cast<VMCallFrame*>(sp - sizeof(VMCallFrame));
    memset(static_cast<void*>(f), 0, sizeof(VMCallFrame));
    f->marker = VM_FRAME_MARKER;
    f->previous = nullptr;
    f->argCount = argCount;
    st->frame = f;
    return reinterpret_cast<uint8_t*>(f);
}

void VM_FreeLocals(VMState* st)
{
    if (st->frame->localsSupplied || st->frame->locals == nullptr) return;
    if (g_GCEnabled) GC_RemoveFromGenerations(st->frame->locals);
    ZBObjectBase::RunDispose(st->frame->locals, false);
    st->frame->locals = nullptr;
}

ZBObjectBase* VM_Locals(VMState* st)
{
    if (st->frame->locals == nullptr && !st->frame->localsSupplied) {
        st->frame->locals = Locals_Create(st->frame->buffer ? st->frame->buffer->m_localCount : 0);
        if (st->frame) st->frame->work |= VM_FRAME_LOCALS;  // the return frees them
    }
    return st->frame->locals;
}

void VM_ReleaseHeldArguments(RValue* args, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        if (!RValue_NeedsRelease(&args[i])) continue;
        RValue_Free(&args[i]);
        args[i].bits = 0;
        args[i].flags = 0;
        args[i].kind = VALUE_UNDEFINED;
    }
}

void VM_FreeTryRecords(VMCallFrame* frame)
{
    VMTryRecord* r = VM_FrameTryRecord(frame);
    while (r) {
        VMTryRecord* previous = r->previous;
        delete r;
        r = previous;
    }
    frame->tryRecord = nullptr;
}

void VM_UnwindBegin(VMState* st)
{
    if (st->unwinding) return;
    st->unwinding = true;
    st->unwindSp = st->sp;
    st->unwindNode = -1;
    const VMVerify* v = st->frame && st->frame->buffer ? st->frame->buffer->m_verify : nullptr;
    if (v == nullptr || st->sp == nullptr || st->frame == nullptr) return;
    const int32_t n = VM_IndexAt(st, st->currentPc);
    const VMCheck* k = n >= 0 ? &v->checks[static_cast<size_t>(n)] : nullptr;
    if (k != nullptr) st->unwindNode = k->entry;
}

void VM_UnwindCall(VMState* st)
{
    const VMVerify* v = st->frame->buffer->m_verify;
    if (v != nullptr && st->unwindNode >= 0)
        VMVerify_Release(v, st->unwindNode, st->unwindSp, reinterpret_cast<uint8_t*>(st->frame));
    const int32_t returnPc = st->frame->returnPc;
    st->unwindSp = VM_LeaveCall(st);
    st->unwindNode = -1;
    // The caller's stack as at its return point, without the value it waits for.
    v = st->frame->buffer->m_verify;
    const int32_t n = v ? VM_IndexAt(st, returnPc) : -1;
    const int32_t shape = n >= 0 ? v->checks[static_cast<size_t>(n)].entry : -1;
    if (shape > 0 && v->nodes[static_cast<size_t>(shape)].kind == VMK_VALUE)
        st->unwindNode = v->nodes[static_cast<size_t>(shape)].parent;
}

void VM_AbandonRun(VMState* st)
{
    if (st->abandoned) return;
    VM_UnwindBegin(st);
    while (st->callDepth > 0) VM_UnwindCall(st);
    const VMVerify* v = st->frame && st->frame->buffer ? st->frame->buffer->m_verify : nullptr;
    if (v != nullptr && st->unwindNode >= 0) VMVerify_Release(v, st->unwindNode, st->unwindSp, st->base);
    st->unwindNode = -1;
    st->abandoned = true;
}

