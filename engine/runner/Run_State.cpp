// The runner's state record (see Run_State.h).
#include "runner/Run_State.h"

constinit RunState g_RunState;

void Run_ResetState() { g_RunState = RunState(); }
