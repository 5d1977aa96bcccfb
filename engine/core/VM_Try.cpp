// Try blocks in bytecode: try records on the interpreter's frames, the search
// for a catch when a script exception leaves a handler, and the resume at the
// catch or finally code.
#include "core/VM_Try.h"

#include <cstring>

#include "core/Error.h"
#include "core/Exception.h"
#include "core/GC.h"
#include "core/VM_State.h"
#include "core/VM_Trunc.h"
#include "core/VM_Verify.h"

namespace {

// A record whose catch and finally code have both begun is spent: a throw
// from that code belongs to the try blocks around it.
bool VMTry_Spent(const VMTryRecord* r) { return r->catchOffset == -1 && r->finallyOffset == -1; }

// Whether a frame of this state (the current one, then its callers) holds a
// record that is not spent.
bool VMTry_StateHandles(const VMState* st)
{
    const VMCallFrame* f = st->frame;
    for (int32_t d = 0; f && d <= st->callDepth; d++, f = VM_PreviousFrame(st, f))
        for (const VMTryRecord* r = VM_FrameTryRecord(f); r; r = r->previous)
            if (!VMTry_Spent(r)) return true;
    return false;
}

// Frees the frame's spent records above its newest live one: the throw leaves
// their code, so their unhook never runs.
void VMTry_DropSpent(VMCallFrame* f)
{
    VMTryRecord* r = VM_FrameTryRecord(f);
    while (r && VMTry_Spent(r)) {
        VMTryRecord* previous = r->previous;
        delete r;
        r = previous;
    }
    if (VM_FrameTryRecord(f)) f->tryRecord = r;
}

}  // namespace

bool VM_HasCatch()
{
    for (const VMState* st = g_pVMCurrent; st; st = st->outer)
        if (VMTry_StateHandles(st)) return true;
    return false;
}

// Values thrown by the engine (ReferenceErrors) look for the interpreter's catch too.
[[maybe_unused]] static const bool s_catchHooked = (g_InterpreterCatchHook = VM_HasCatch, true);

namespace {

// Where the stack stands once what was pushed since the try block's hook is
// released: the handler must be a catch or finally code the verifier proved,
// and the stack from the unwinding's place down to the hook's must be the
// shape the handler starts with (the exception value aside). Null when not.
uint8_t* VMTry_HandlerStack(const VMState* st, int32_t handler, uint8_t* hookStack)
{
    const VMVerify* v = st->frame->buffer->m_verify;
    if (v == nullptr || st->unwindNode < 0 || handler < 0 || handler >= VM_CodeSize(st) || (handler & 3) != 0)
        return nullptr;
    const int32_t n = st->frame->buffer->m_indexMap[handler / 4];
    const VMCheck* k = n >= 0 ? &v->checks[static_cast<size_t>(n)] : nullptr;
    if (k == nullptr || (k->flags & VM_CHECK_CATCH) == 0 || k->entry <= 0) return nullptr;
    const int32_t under = v->nodes[static_cast<size_t>(k->entry)].parent;
    auto* base = reinterpret_cast<uint8_t*>(st->frame);
    uint8_t* p = VMVerify_Skip(v, st->unwindNode, under, st->unwindSp, base);
    return p == hookStack ? p : nullptr;
}

}  // namespace

bool VM_CatchException(VMState* st, const RValue* value, uint8_t** sp)
{
    if (!VMTry_StateHandles(st)) return false;
    VM_UnwindBegin(st);
    VMTry_DropSpent(st->frame);
    while (st->callDepth > 0 && VM_FrameTryRecord(st->frame) == nullptr) {
        VM_UnwindCall(st);
        VMTry_DropSpent(st->frame);
    }
    VMTryRecord* r = VM_FrameTryRecord(st->frame);
    if (r == nullptr) return false;
    int32_t handler = r->catchOffset != -1 ? r->catchOffset : r->finallyOffset;
    uint8_t* at = VM_StackTop(st) - r->stackOffset - 16;
    if (VMTry_HandlerStack(st, handler, at + 16) == nullptr) return false;
    // What was pushed since the hook goes.
    const VMVerify* v = st->frame->buffer->m_verify;
    const int32_t under = v->nodes[static_cast<size_t>(v->checks[static_cast<size_t>(VM_IndexAt(st, handler))].entry)].parent;
    VMVerify_Release(v, st->unwindNode, st->unwindSp, at + 16, under);
    st->unwinding = false;
    st->unwindNode = -1;
    r->catchOffset = -1;  // a throw from the catch code goes to the finally code or outward
    if (handler == r->finallyOffset) {
        r->finallyOffset = -1;
        // The finally code runs for this value: a catch inside it (which
        // takes the pending place) must not end its throw.
        RValue_Release(&r->inFlight);
        RValue_CopyConstruct(&r->inFlight, value);
        r->holdsInFlight = true;
        r->nestedFinallyEnds = 0;
    }
    VM_Goto(st, handler);
    // Entries native code pushed after the block opened and left when it
    // raised go (those of frames the throw left are gone already).
    GC_CutContainers(r->containerDepth);
    st->frame->self = r->self;
    st->frame->other = r->other;
    RValue copy;
    RValue_CopyConstruct(&copy, value);
    memcpy(at, static_cast<void*>(&copy), 16);
    RValue_Release(&g_PendingException);
    RValue_CopyConstruct(&g_PendingException, value);
    g_ExceptionPending = true;
    g_ExceptionUnwinding = false;
    *sp = at;
    return true;
}

bool VM_FindInFlight(RValue* out)
{
    for (const VMState* st = g_pVMCurrent; st; st = st->outer) {
        const VMCallFrame* f = st->frame;
        for (int32_t d = 0; f && d <= st->callDepth; d++, f = VM_PreviousFrame(st, f))
            for (const VMTryRecord* r = VM_FrameTryRecord(f); r; r = r->previous)
                if (r->holdsInFlight) {
                    RValue_CopyConstruct(out, &r->inFlight);
                    return true;
                }
    }
    return false;
}

void VM_PushTryRecord(int32_t argc, const RValue* args)
{
    VMState* st = g_pVMCurrent;
    if (st == nullptr || st->frame == nullptr || st->frame->marker != VM_FRAME_MARKER) return;
    // Converted before the record exists: an offset that is no number reports
    // (and throws) with nothing allocated.
    const int32_t catchOffset = argc > 0 ? VM_Trunc32(RValue_AsReal(&args[0])) : -1;
    const int32_t finallyOffset = argc > 1 ? VM_Trunc32(RValue_AsReal(&args[1])) : -1;
    auto* r = new VMTryRecord{};
    r->previous = VM_FrameTryRecord(st->frame);
    r->self = st->frame->self;
    r->other = st->frame->other;
    // Above the hook's arguments where they lie on the stack (the call may
    // hand the hook aligned copies).
    const uint8_t* at = st->callArgs ? st->callArgs : reinterpret_cast<const uint8_t*>(args);
    r->stackOffset = static_cast<int32_t>(VM_StackTop(st) - (at + 16 * argc));
    r->catchOffset = catchOffset;
    r->finallyOffset = finallyOffset;
    r->containerDepth = GC_ContainerDepth();
    st->frame->tryRecord = r;
    st->frame->work |= VM_FRAME_TRY;
}

void VM_PopTryRecord()
{
    VMState* st = g_pVMCurrent;
    if (st == nullptr || st->frame == nullptr) return;
    VMTryRecord* r = VM_FrameTryRecord(st->frame);
    if (r == nullptr) return;
    st->frame->tryRecord = r->previous;
    st->frame->self = r->self;
    st->frame->other = r->other;
    // A finally no throw entered: its code follows, inside the code of a
    // finally that runs for a thrown value when the record below holds one.
    if (!r->finallyEndedInPlace && r->finallyOffset != -1 && r->previous && r->previous->holdsInFlight)
        ++r->previous->nestedFinallyEnds;
    delete r;
}

bool VM_EndNestedFinally()
{
    const VMState* st = g_pVMCurrent;
    if (st == nullptr || st->frame == nullptr || st->frame->marker != VM_FRAME_MARKER) return false;
    VMTryRecord* r = VM_FrameTryRecord(st->frame);
    if (r == nullptr) return false;
    if (!r->holdsInFlight) {
        // A nested block's finally code ending before its unhook.
        if (r->finallyOffset != -1 && r->previous && r->previous->holdsInFlight) r->finallyEndedInPlace = true;
        return false;
    }
    if (r->nestedFinallyEnds <= 0) return false;
    --r->nestedFinallyEnds;
    return true;
}

bool VM_FinallyRunsForThrow()
{
    const VMState* st = g_pVMCurrent;
    if (st == nullptr || st->frame == nullptr || st->frame->marker != VM_FRAME_MARKER) return true;
    const VMTryRecord* r = VM_FrameTryRecord(st->frame);
    return r != nullptr && r->holdsInFlight;
}
