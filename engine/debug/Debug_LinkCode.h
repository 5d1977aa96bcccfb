// The debugger link's code services for its other files: stepping, source
// lines of running code, and debugger code (watches and breakpoint
// conditions).
#pragma once

#include <cstdint>

struct DebugReader;
struct DebugWriter;

// Command 6: records where the step starts (the running code's line and
// call depth), lets the game run on and sets the step mode (0 into, 1 over,
// 2 out); another mode is logged and ignored.
void Debug_StartStep(uint32_t mode);
// Command 10: per watch its id and value ("Unable to evaluate" when the code
// is refused, fails or runs too long).
void Debug_WriteWatches(DebugReader& in, DebugWriter& out);
// Starts a request's allowance for the watches it holds (a batch's too):
// together they run at most a few times what one watch may.
void Debug_BeginRequestEvaluations();
