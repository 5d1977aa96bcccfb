// The per-frame input step: the raw copy into the frame copy (or a played-back
// frame), the mouse delta and lock, gamepads, virtual keys and the recorders;
// and the start and end of input. The state itself is in IO_State.h.
#pragma once

#include "input/IO_State.h"

// Lifecycle. recordFile / playbackFile: the command line's "-record" and
// "-playback" files (null or empty: none; playback wins over record).
void IO_Init(const char* recordFile, const char* playbackFile);
void IO_StartStep();
void IO_End();
// The first-step copy of the frame state into the raw state runs again.
void IO_ResetFirstStep();
