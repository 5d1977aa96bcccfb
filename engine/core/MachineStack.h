// How much of the calling thread's machine stack is left: deep walks (the
// interpreter's runs, the text of nested values) stop with an error before
// they run out of it.
#pragma once

#include <cstdint>

// Bytes the deep walks keep free below them.
constexpr int32_t MACHINE_STACK_MARGIN = 128 * 1024;

// True while the caller's frame has more than MACHINE_STACK_MARGIN of the
// thread's stack below it (or the stack's bounds cannot be had).
bool MachineStack_HasRoom();
