// The run state the outer loop reads: whether the game runs, and whether the
// window asked to quit.
#pragma once

#include <cstdint>

struct RunState {
    int32_t running = 0;  // 1 while the game runs
    bool quitReceived = false;
};
inline RunState g_RunState;
