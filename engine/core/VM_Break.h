// Break instructions (opcode 0xFF) and the breakpoint table: breakpoints are
// code words overwritten with 0xFFFF0000 while armed; the table keeps the
// words they replaced.
#pragma once

#include <cstdint>

struct VMState;
class GCArrayThing;

constexpr int32_t VM_BREAKPOINT_TABLE = 256;
constexpr int32_t VM_BREAKPOINT_SLOTS = 255;  // add and remove use the first 255

struct VMBreakpoint {
    uint32_t savedWord = 0;
    uint32_t* address = nullptr;  // null: an empty entry
    int32_t conditionSize = 0;
    const uint8_t* condition = nullptr;
};

// What a breakpoint asks of the debugger link (each may stay null: then a
// breakpoint holds, does not wait and re-arms).
struct VMBreakHooks {
    bool (*conditionsEnabled)() = nullptr;  // the game data allows conditions
    // Evaluates condition bytecode into value; false when it could not.
    bool (*evaluate)(const uint8_t* code, int32_t size, double* value) = nullptr;
    void (*suspendProfiler)() = nullptr;
    void (*waitWhilePaused)() = nullptr;
    bool (*breakpointsOff)() = nullptr;
};

extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_TABLE];
extern VMBreakHooks g_VMBreakHooks;
extern GCArrayThing* g_VMSavedWrittenArray;

// Runs a break word (sub-code in the immediate); fromDispatch: the word was
// fetched by the loop (pc is past it).
uint8_t* VM_Break(uint32_t word, uint8_t* sp, uint8_t* next, VMState* st, bool fromDispatch);
void VM_InitBreakpoints();
void VM_ResetBreakpoints();
void VM_AddBreakpoint(uint32_t* address, int32_t conditionSize, const uint8_t* condition);
void VM_RemoveBreakpoint(uint32_t* address);
void VM_ClearBreakpoints();
void VM_ArmBreakpoints();
