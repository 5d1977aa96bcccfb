// The display: the GPU device of the game window, its swap chain and back
// buffer, the off-screen frame texture every frame is drawn into, and the
// present that copies that texture onto the back buffer with one quad. Also
// the pacing of presents, display changes (window size, full screen), the
// monitors the window may sit on and the release of everything at game end.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Render_State.h"
#include "window/Graphics_WindowState.h"  // the pacing (GR_PacingState)

// Starts graphics on the window: device, swap chain, frame texture, default state,
// the white texture, the chunk readers of textures and the splash renderer.
// False (after an error line) when no device could be made.
bool Graphics_Init(void* window, int32_t width, int32_t height, uint32_t flags);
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
// Applies a pending window or full-screen change, then (windowed) moves a
// window that is off every monitor back onto the nearest one.
bool Graphics_ApplyDisplayChange();
// That move: the window module fills it when it registers; unset, the window
// stays where it is.
// Same-folder: breaks the include cycle Graphics_Display <-> Graphics_Window; filled by
// Window_RegisterBuiltins (Function_Window.cpp) with Window_KeepOnScreen.
// A hook, wiring rather than state: it stays out of g_GR_Window.
extern void (*g_pDisplayKeepWindowOnScreen)();
bool GR_Display_ApplyWindowChange();
void GR_SetAALevel(int32_t level);
void GR_SetVsync(bool on);
int32_t Display_GetWidth();
int32_t Display_GetHeight();
int32_t WindowState_GetWidth();
int32_t WindowState_GetHeight();
void Display_GetMonitorRect(int32_t* width, int32_t* height);
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);
// Refresh rate of the window's display mode, 0 when unknown.
double Display_GetFrequency();
// Eight numbers per monitor attached to the desktop, in the system's order:
// the part of the rectangle on that monitor (left, top, right, bottom; all 0
// without overlap), then the monitor's rectangle. Returns the monitor count.
int32_t Display_GetVisibleRects(double left, double top, double right, double bottom, std::vector<double>& out);
// The monitor (index into records of eight numbers) covering most of the
// rectangle; without overlap the nearest one when allowed, else -1.
int32_t Display_ChooseForRect(double x, double y, double width, double height, int32_t count, const double* records,
                              bool nearestAllowed);
void GR_Display_Prepare();
void Graphics_End();

void GR_FrameTexture_Create();
void GR_FrameTexture_Recreate();

// Reads the frame texture back as packed pixels (red in bits 0-7), rows from the
// top; empty when there is none.
bool GR_FrameTexture_Read(uint32_t* out, int32_t width, int32_t height);
