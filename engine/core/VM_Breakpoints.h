// The breakpoint table: code words a debugger overwrote with the break word
// 0xFFFF0000 while armed, each with the word it replaced (and a condition).
// Kept apart from the break instructions so that preparation and the
// verifier can read the saved words without the interpreter's loop.
#pragma once

#include <cstdint>

constexpr int32_t VM_BREAKPOINT_TABLE = 256;
constexpr int32_t VM_BREAKPOINT_SLOTS = 255;  // add and remove use the first 255
constexpr uint32_t VM_BREAKPOINT_WORD = 0xFFFF0000u;

struct VMBreakpoint {
    uint32_t savedWord = 0;
    uint32_t* address = nullptr;  // null: an empty entry
    int32_t conditionSize = 0;
    const uint8_t* condition = nullptr;
};

extern VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_TABLE];
// Breakpoint words are patched into code (the breakpoint table is armed): a
// run then goes on in the checking loop.
extern bool g_VMBreakpointsArmed;

// A break word with sub-code 0 (a breakpoint), whatever its type bits.
inline bool VM_IsBreakpointWord(uint32_t w) { return (w >> 24) == 0xFF && (w & 0xFFFF) == 0; }

void VM_ResetBreakpoints();
void VM_AddBreakpoint(uint32_t* address, int32_t conditionSize, const uint8_t* condition);
void VM_RemoveBreakpoint(uint32_t* address);
void VM_ClearBreakpoints();
void VM_ArmBreakpoints();
// The word a breakpoint at address replaced; false when the table has none
// for it (or only another break word).
bool VM_BreakpointSavedWord(const void* address, uint32_t* saved);
// The code word at p as the code holds it without breakpoints: an armed
// breakpoint's saved word in place of the break word.
uint32_t VM_CodeWord(const uint8_t* p);
