// The debug overlay's frame: the widget frame begun at the renderer's frame
// start and drawn at its end, the main menu bar and the tool windows, the
// screen-space displays, and the drawn-frame counter counted every frame,
// shown or not.
#pragma once

#include <cstdint>
#include <string>

// The frame-time samples the main loop records, whose frame begins here too.
#include "debug/Debug_Timing.h"

// Frees the widget library's context and font texture (before the GPU goes),
// and the debug views and references of the pass.
void DebugOverlay_Shutdown();

// Ends the frame's samples, draws the overlay when any switch is on, and the
// screen-space debug displays.
void DebugOverlay_Draw();

// The game's part of the menu bar's version line: " - v" major.minor.revision.build
// and the game's name; empty while no game data is loaded.
std::string DebugOverlay_GameVersionText();

// Frames that reached DebugOverlay_Draw.
int32_t DebugOverlay_DrawnFrames();
