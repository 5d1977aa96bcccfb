// Calls inside one interpreter run: the call frame record on the evaluation
// stack, script calls and returns, and the call handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/VM_Exec.h"

class CCode;
class CInstance;
class ZBObjectBase;

constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

// What a call saves of its caller. Links to the caller's frame and arguments
// are offsets from the top end of the stack block, so the block can move.
struct VMCallFrame {
    uint32_t marker;
    int32_t returnPc;
    int32_t argCount;
    int32_t previous;  // -1: none
    int32_t localsSupplied;
    int32_t arguments;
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
inline uint8_t* VM_StackTop(const VMState* st) { return st->stackBlock + st->stackSize; }
// The frame of f's caller (null for the base frame).
inline VMCallFrame* VM_PreviousFrame(const VMState* st, const VMCallFrame* f)
{
    return f->previous < 0 ? nullptr : reinterpret_cast<VMCallFrame*>(VM_StackTop(st) - f->previous);
}

// The code entry of a script index (tests and tools may supply their own table).
extern CCode* (*g_VMScriptResolver)(int32_t index);
// Calls extension function id (call ids above 500000, less 500000); filled by
// the extension module. False for an id it does not know.
extern bool (*g_VMExtensionCallHook)(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                                     RValue* result);

// Writes a run's base frame below sp and makes it current; returns its address.
uint8_t* VM_WriteBaseFrame(uint8_t* sp, VMState* st);
// Calls the code entry with the argc arguments at sp (with callSelf as self
// when given); returns the new stack pointer.
uint8_t* VM_CallScript(CCode* code, int32_t argc, uint8_t* sp, VMState* st, ZBObjectBase* locals,
                       CInstance* callSelf = nullptr);
// Frees the running code's locals when this run made them.
void VM_FreeLocals(VMState* st);
// Returns from the current call: the address past its frame and arguments.
uint8_t* VM_PopFrame(uint8_t* sp, VMState* st);
// The end of a called entry's code: pops the frame and pushes the number 0.
uint8_t* VM_EndOfCall(uint8_t* sp, VMState* st);

uint8_t* VM_Return(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallScriptById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallBuiltinById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* DoCall(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);

// debug_get_callstack([maximum]).
void F_DebugGetCallstack(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
