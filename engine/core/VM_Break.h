// Break instructions (opcode 0xFF): the array, static, owner, nullish and
// reference instructions, and breakpoints (code words overwritten with
// 0xFFFF0000 while armed; the table of the words they replaced is in
// core/VM_Breakpoints.h).
#pragma once

#include <cstdint>

#include "core/VM_Breakpoints.h"

struct VMState;

// The largest array index code may name (chkindex's bound): element writes
// at or past it are refused as index errors, so that no index from the
// stack grows an array past what the interpreter checks.
constexpr int32_t VM_ARRAY_INDEX_LIMIT = 32000;

// What a breakpoint asks of the debugger link (each may stay null: then a
// breakpoint holds, does not wait and re-arms).
struct VMBreakHooks {
    bool (*conditionsEnabled)() = nullptr;  // the game data allows conditions
    // Evaluates condition bytecode into value; false when it could not.
    bool (*evaluate)(const uint8_t* code, int32_t size, double* value) = nullptr;
    void (*suspendProfiler)() = nullptr;
    void (*waitWhilePaused)() = nullptr;
    bool (*breakpointsOff)() = nullptr;
    // A breakpoint that did not stop (its condition false, or taken out):
    // the checks the loop makes before an instruction (a pause asked for, a
    // step's end), which the break word went past.
    void (*passed)(VMState* st) = nullptr;
};

// Filled by debug/Debug_LinkCode.cpp (Debug_WireBreakHooks).
extern VMBreakHooks g_VMBreakHooks;

// Runs a break word (sub-code in the immediate); fromDispatch: the word was
// fetched by the loop (pc is past it).
uint8_t* VM_Break(uint32_t word, uint8_t* sp, uint8_t* next, VMState* st, bool fromDispatch);
// Empties the table and zeroes the debug loop's instruction count (start-up).
void VM_InitBreakpoints();
