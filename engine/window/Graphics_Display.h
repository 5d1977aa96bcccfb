// The display: the GPU device of the game window, its swap chain and back
// buffer, the off-screen frame texture every frame is drawn into, and the
// present that copies that texture onto the back buffer with one quad. Also
// the pacing of presents, the display's part of a window change (window size,
// full screen) and the release of the device (window/Graphics.h starts and
// ends it all).
#pragma once

#include <cstdint>

#include "render/Render_State.h"
#include "window/Graphics_WindowState.h"  // the pacing (GR_PacingState)

// Pacing starts over: vertical-blank pacing allowed again, no present timed,
// the window's monitor taken as the last one and the wait ring emptied.
void GR_ResetPacing();
bool GR_D3D_CreateDeviceAndSwapChain(void* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_CreateDevice();
void GR_D3D_ResizeSwapChain(void* window, int32_t width, int32_t height, uint32_t flags);
bool GR_D3D_Present();
// True when it did not wait for the vertical blank itself. This platform has no
// vertical-blank query: the first wait reports it and sleep pacing takes over.
bool GR_D3D_WaitForVSync();
void GR_D3D_CopyFrameToBackBuffer();
void GR_D3D_ResetDevice();
void GR_ReleaseDeviceObjects();
void GR_D3D_FrameBegin();
void GR_D3D_FrameEnd();
bool Start_Frame();
bool End_Frame(bool present);
bool GR_Display_ApplyWindowChange();
// Sets the window's client size; the size it got (its limits may give it
// another) in takenWidth and takenHeight. Only a size that changed sends a
// size message, and only then is that message marked as the engine's own;
// true when it changed. A window of that size already is not touched.
bool GR_Display_SetWindowClientSize(int32_t width, int32_t height, int32_t* takenWidth, int32_t* takenHeight);
void GR_SetAALevel(int32_t level);
void GR_SetVsync(bool on);
void GR_Display_Prepare();

void GR_FrameTexture_Create();
void GR_FrameTexture_Recreate();

// Reads the frame texture back as packed pixels (red in bits 0-7), rows from the
// top; empty when there is none.
bool GR_FrameTexture_Read(uint32_t* out, int32_t width, int32_t height);
