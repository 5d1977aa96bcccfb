// One turn of the main loop, written top to bottom in one function: pace the
// frame to the target rate (spare time goes to queued main-thread jobs, then a
// precise sleep), run the game step (input, the update with its event
// batches, the draw, the collector step), present, and apply a pending room
// change. The clock and the wait sit behind FrameClock so that frames can be
// stepped back to back on a virtual clock.
#pragma once

#include <cstdint>

#include "runner/Run_FrameClock.h"

// The frame's wait budget in microseconds for the time already spent since the
// last frame start: clamped to 0 .. 1,000,000.
int64_t Run_FrameBudget(int64_t elapsed, int32_t targetRate);
// Pacing by the present: when the refresh rate is within 0.1 of a multiple n
// (below 5) of the target rate, the swap interval becomes at least n and true
// is returned (the frame then waits for no budget of its own).
bool Run_MatchSwapInterval(float refreshRate, int32_t targetRate, int32_t* swapInterval);
// Deletes objects waiting on the collector's reuse lists, front to back, until
// the budget (microseconds) is spent; the clock is read every eighth object.
// Returns the budget left, never below 0.
int64_t Run_FreePendingObjects(int64_t budget);
// One frame; the rate that applies after it (the caller ignores it).
int32_t Run_Frame();
// The update part of the step alone (animation advance to the particles);
// returns early once a room change is pending.
void Run_Update();
// The sweep of destroyed instances and the room draw (when drawing is on).
void Run_Draw();
// Hands the rollback frame hook the step's parts it runs in place of the game
// step (the runner record's wiring).
void Run_InstallRollbackSteps();
