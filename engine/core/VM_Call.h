// Calls inside one interpreter run: the call frame record on the evaluation
// stack, script calls and returns, and the call handlers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Array.h"
#include "core/VM_Exec.h"
#include "core/VM_Try.h"

class CCode;
class CInstance;
class ZBObjectBase;

constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

// What a call saves of its caller. Links to the caller's frame and arguments
// are offsets from the top end of the stack block, so the block can move.
struct VMCallFrame {
    uint32_t marker;
    int32_t returnPc;
    int32_t returnIndex;  // the prepared loop's instruction number at returnPc
    int32_t argCount;
    int32_t previous;  // -1: none
    int32_t localsSupplied;
    int32_t arguments;
    // Bytes the arguments were moved down so that they and the frame lie on
    // an 8-byte boundary (elements of 4 bytes under them leave the stack 4
    // bytes off it); the return gives them back.
    int32_t pad;
    CInstance* self;
    CInstance* other;
    CCode* codeEntry;
    VMBuffer* buffer;  // null: the base frame of a run
    const char* name;
    void* tryRecord;
    ZBObjectBase* locals;
    ZBObjectBase* savedPrototype;  // self's prototype at the call (a constructor call changes it)
};

// The top end of a run's stack block, which frame links count back from.
inline uint8_t* VM_StackTop(const VMState* st) { return st->stackTop; }
// The frame of f's caller (null for the base frame).
inline VMCallFrame* VM_PreviousFrame(const VMState* st, const VMCallFrame* f)
{
    return f->previous < 0 ? nullptr : reinterpret_cast<VMCallFrame*>(VM_StackTop(st) - f->previous);
}

// Calls extension function id (call ids above 500000, less 500000); filled by
// the extension module. False for an id it does not know.
extern bool (*g_VMExtensionCallHook)(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                                     RValue* result);

// The code entry of a script index (tests and tools may supply their own table).
extern CCode* (*g_VMScriptResolver)(int32_t index);
// The code entry of script index in the script table (null when it has none).
CCode* VM_ScriptTableCode(int32_t index);
// The code entry of script index (null when it has none).
inline CCode* VM_ScriptCode(int32_t index)
{
    return g_VMScriptResolver ? g_VMScriptResolver(index) : VM_ScriptTableCode(index);
}

// A constructor's call: self's prototype becomes the entry's static struct
// (the frame keeps the previous one, its only reader), and back at the return.
void VM_EnterConstructor(VMState* st, CCode* code, VMCallFrame* f);
void VM_LeaveConstructor(VMState* st, const VMCallFrame* f);
// A frame record without its marker: the interpreter stack is corrupt.
[[noreturn]] void VM_CorruptFrame();
// Frees the running code's locals when this run made them.
void VM_FreeLocals(VMState* st);

// A call of code (whose buffer is prepared and its entry checked,
// VMBuffer_CheckEntry) with the argc arguments at sp, at least its declared
// count, on an 8-byte boundary, and room for the frame below them: the frame
// is written below the arguments and the state switched to the callee.
// Returns the frame's address, the callee's empty stack. returnPc,
// returnIndex: where the caller goes on (its byte offset and instruction
// number); pad: the bytes the arguments were moved down by to lie on the
// boundary (the return gives them back); locals: the callee's locals (null:
// made on first use); callSelf: the callee's self (null: the caller's).
// (Always inlined: the fast loop's calls and returns run through these. The
// fast loop calls only with the arguments on the boundary, so that moving
// them, a call out, costs its calls nothing.)
[[gnu::always_inline]] inline uint8_t* VM_EnterCall(VMState* st, int32_t returnPc, int32_t returnIndex, CCode* code,
                                                    const char* name, VMBuffer* buffer, int32_t argc, uint8_t* sp,
                                                    int32_t pad, ZBObjectBase* locals, CInstance* callSelf)
{
    uint8_t* top = VM_StackTop(st);
    auto* f = reinterpret_cast<VMCallFrame*>(sp - sizeof(VMCallFrame));
    f->marker = VM_FRAME_MARKER;
    f->pad = pad;
    f->returnPc = returnPc;
    f->returnIndex = returnIndex;
    f->argCount = st->argumentCount;
    f->previous = static_cast<int32_t>(top - reinterpret_cast<uint8_t*>(st->frame));  // a run has its base frame
    f->localsSupplied = st->localsSupplied;
    f->arguments = static_cast<int32_t>(top - reinterpret_cast<uint8_t*>(st->arguments));
    f->self = st->self;
    f->other = st->other;
    f->codeEntry = st->codeEntry;
    f->buffer = st->buffer;
    f->name = st->name;
    f->tryRecord = nullptr;
    f->locals = st->locals;
    if (callSelf) st->self = callSelf;
    st->codeEntry = code;
    st->name = name;
    st->frame = f;
    st->arguments = reinterpret_cast<RValue*>(sp);
    st->argumentCount = argc;
    VM_RunBufferAt(st, buffer, buffer->m_entryOffset, buffer->m_entryIndex);
    if (buffer->m_constructor) VM_EnterConstructor(st, code, f);
    g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(st->self);
    if (buffer->m_flags & VM_CODE_NO_LOCALS) {
        st->locals = nullptr;  // the code runs without a locals struct
        st->localsSupplied = 1;
    } else {
        st->locals = locals;  // none given: made on first use
        st->localsSupplied = locals ? 1 : 0;
    }
    st->callDepth++;
    return reinterpret_cast<uint8_t*>(f);
}

// Returns from the current call (the base frame of a run restores nothing):
// the caller's state back, the callee's locals (when the call made them) and
// arguments released. Gives the address past the frame and the arguments.
[[gnu::always_inline]] inline uint8_t* VM_LeaveCall(VMState* st)
{
    VMCallFrame* f = st->frame;
    if (f == nullptr || f->marker != VM_FRAME_MARKER) VM_CorruptFrame();
    st->callDepth--;
    auto* past = reinterpret_cast<uint8_t*>(f) + sizeof(VMCallFrame);
    if (f->buffer == nullptr) return past;
    if (st->buffer->m_constructor) VM_LeaveConstructor(st, f);
    if (st->locals && !st->localsSupplied) VM_FreeLocals(st);
    RValue* calleeArgs = st->arguments;
    int32_t calleeCount = st->argumentCount;
    uint8_t* top = VM_StackTop(st);
    st->self = f->self;
    st->other = f->other;
    st->codeEntry = f->codeEntry;
    st->name = f->name;
    st->frame = VM_PreviousFrame(st, f);
    st->locals = f->locals;
    st->localsSupplied = f->localsSupplied;
    VM_RunBufferAt(st, f->buffer, f->returnPc, f->returnIndex);
    for (int32_t i = 0; i < calleeCount; i++) {
        RValue_Release(&calleeArgs[i]);
        calleeArgs[i].bits = 0;
        calleeArgs[i].flags = 0;
        calleeArgs[i].kind = VALUE_UNDEFINED;
    }
    st->arguments = reinterpret_cast<RValue*>(top - f->arguments);
    st->argumentCount = f->argCount;
    if (f->tryRecord) VM_FreeTryRecords(f);
    g_CurrentArrayOwner = reinterpret_cast<ZBObjectBase*>(st->self);
    return past + 16 * calleeCount + f->pad;
}

// Writes a run's base frame below sp and makes it current; returns its address.
uint8_t* VM_WriteBaseFrame(uint8_t* sp, VMState* st);
// Calls the code entry with the argc arguments at sp (with callSelf as self
// when given); returns the new stack pointer.
uint8_t* VM_CallScript(CCode* code, int32_t argc, uint8_t* sp, VMState* st, ZBObjectBase* locals,
                       CInstance* callSelf = nullptr);
// Returns from the current call: the address past its frame and arguments.
uint8_t* VM_PopFrame(uint8_t* sp, VMState* st);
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
// The end of a called entry's code: pops the frame and pushes the number 0.
uint8_t* VM_EndOfCall(uint8_t* sp, VMState* st);

uint8_t* VM_Return(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallScriptById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallBuiltinById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* DoCall(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
