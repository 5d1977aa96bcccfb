// Where the application surface is shown in the game window: letterboxed
// when its aspect differs from the back buffer's and the display keeps the
// aspect, else over the whole back buffer.
#pragma once

#include <cstdint>

// The letterbox offsets of the application surface in the window.
void AppSurface_GetOffsets(int32_t* ox, int32_t* oy);
// The window rectangle the application surface is shown in.
void AppSurface_GetPosition(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
