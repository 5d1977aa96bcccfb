// How much of the calling thread's machine stack is left: deep walks (the
// interpreter's runs, the text of nested values) stop with an error before
// they run out of it.
#pragma once

#include <cstdint>

// Bytes the deep walks keep free below them.
constexpr int32_t MACHINE_STACK_MARGIN = 128 * 1024;

// Half of it, kept by the calls of methods and code entries that check only
// for a recursion nothing else stops: a deep walk that checks for itself (the
// text of nested values calls each struct's toString) meets its own check,
// and its own report, first.
constexpr int32_t MACHINE_STACK_CALL_MARGIN = MACHINE_STACK_MARGIN / 2;

// True while the caller's frame has more than margin bytes of the thread's
// stack below it (or the stack's bounds cannot be had).
bool MachineStack_HasRoom(int32_t margin = MACHINE_STACK_MARGIN);
