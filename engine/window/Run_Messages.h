// The runner's messages that pass through the game window's queue: the input
// and window events the window procedure hands on, and the thread messages of
// a parent runner, into the input state and the window record; and the quit
// that ends the main loop.
#pragma once

#include <cstdint>

// The handler of input and window events; thread messages come here too.
void Run_HandleParentMessage(uint32_t message, uint64_t wParam, int64_t lParam);
// The game's end asked for by closing the window: the end line for a parent
// runner on the release console, then the quit.
void Run_PostGameEnd();
// Posts WM_QUIT: the loop ends after the current frame.
void Run_PostQuit();
