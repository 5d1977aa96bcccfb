// The instruction handlers of the handler table.
#pragma once

#include <cstdint>

struct VMState;

// Every handler: (word, stack pointer, address after the word, state) -> new stack pointer.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state)
VM_HANDLER(DoConv);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);
VM_HANDLER(Push);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(Pop);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoDup);
VM_HANDLER(DoSet);
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);
// The return and call instructions (VM_Call.cpp).
uint8_t* VM_Return(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallScriptById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* VM_CallBuiltinById(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
uint8_t* DoCall(uint32_t word, uint8_t* sp, uint8_t* next, VMState* state);
