// The breakpoint table and the words it keeps.
#include "core/VM_Breakpoints.h"

#include <cstring>

VMBreakpoint g_VMBreakpoints[VM_BREAKPOINT_TABLE];
bool g_VMBreakpointsArmed = false;

void VM_ResetBreakpoints()
{
    for (VMBreakpoint& b : g_VMBreakpoints) b = VMBreakpoint{};
}

void VM_AddBreakpoint(uint32_t* address, int32_t conditionSize, const uint8_t* condition)
{
    // The whole range is searched before a free entry is taken, because a removal can leave a gap
    // ahead of the same address. A repeated add keeps the first condition, and a full table drops
    // the request silently.
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; i++)
        if (g_VMBreakpoints[i].address == address) return;
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; i++) {
        VMBreakpoint& b = g_VMBreakpoints[i];
        if (b.address != nullptr) continue;
        b.address = address;
        b.savedWord = *address;
        b.conditionSize = conditionSize;
        b.condition = condition;
        return;
    }
}

void VM_RemoveBreakpoint(uint32_t* address)
{
    // Only the entry is emptied, the code word stays as it is: while armed, call
    // VM_ClearBreakpoints first or the saved word is lost.
    for (int32_t i = 0; i < VM_BREAKPOINT_SLOTS; i++)
        if (g_VMBreakpoints[i].address == address) g_VMBreakpoints[i] = VMBreakpoint{};
}

void VM_ClearBreakpoints()
{
    for (int32_t i = VM_BREAKPOINT_TABLE - 1; i >= 0; i--)
        if (g_VMBreakpoints[i].address) *g_VMBreakpoints[i].address = g_VMBreakpoints[i].savedWord;
    g_VMBreakpointsArmed = false;
}

void VM_ArmBreakpoints()
{
    for (VMBreakpoint& b : g_VMBreakpoints) {
        if (b.address == nullptr) continue;
        *b.address = VM_BREAKPOINT_WORD;
        // Set only when a word was patched, so arming an empty table leaves the flag unchanged.
        g_VMBreakpointsArmed = true;
    }
}

bool VM_BreakpointSavedWord(const void* address, uint32_t* saved)
{
    for (const VMBreakpoint& b : g_VMBreakpoints) {
        if (b.address != address) continue;
        // A saved break word would only lead back to a breakpoint, so it counts as none.
        if (VM_IsBreakpointWord(b.savedWord)) return false;
        *saved = b.savedWord;
        return true;
    }
    return false;
}

uint32_t VM_CodeWord(const uint8_t* p)
{
    uint32_t w;
    memcpy(&w, p, 4);
    uint32_t saved;
    if (VM_IsBreakpointWord(w) && VM_BreakpointSavedWord(p, &saved)) return saved;
    return w;
}
