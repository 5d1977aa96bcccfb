// The debugger link's code services for its other files: stepping, source
// lines of running code, and debugger code (watches and breakpoint
// conditions).
#pragma once

#include <cstdint>
#include <vector>

struct DebugReader;
struct DebugWriter;

// Command 6: records where the step starts (the running code's line and
// call depth), lets the game run on and sets the step mode (0 into, 1 over,
// 2 out); another mode is logged and ignored.
void Debug_StartStep(uint32_t mode);
// A breakpoint's condition bytes (u32 length, the bytes), kept as read; they
// are checked when the condition runs.
bool Debug_ReadCondition(DebugReader& in, std::vector<uint8_t>& condition);
// Command 10: per watch its id and value ("Unable to evaluate" when the code
// is refused, fails or runs too long).
void Debug_WriteWatches(DebugReader& in, DebugWriter& out);
// Fills the interpreter's condition hook.
void Debug_WireEvaluation();
