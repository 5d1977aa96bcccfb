// The display: the GPU device of the game window, its swap chain and back
// buffer, the off-screen frame texture every frame is drawn into, and the
// present that copies that texture onto the back buffer with one quad. Also
// the pacing of presents, display changes (window size, full screen) and the
// release of everything at game end.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

struct GRTexture;

extern GpuSwapChain* g_SwapChain;
extern GpuTexture2D* GR_D3D_BackBuffer;
extern GpuRenderTargetView* GR_D3D_BackBufferView;
extern uint32_t GR_D3D_FeatureLevel;
extern bool GR_D3D_ObjectsValid;
extern uint32_t DisplayCreateFlags;
extern int32_t BackBufferWidth, BackBufferHeight;
extern int32_t DisplayWidth, DisplayHeight;
extern int32_t WindowedWidth, WindowedHeight;
extern int32_t RestoreWidth, RestoreHeight;
extern bool KeepWindowPosition, SwapChainResizing, FullscreenStyleActive, WindowNotShown;
extern uint32_t SupportedAAMask;
extern int32_t AALevel;
extern bool VsyncEnabled, SleepTiming, VsyncTimingFailed;
extern int32_t VBlanksPerFrame;
extern float RefreshRate, CompositionRate;
extern int64_t PresentWaitTime, LastPresentTime, PrevPresentTime, TimingDrift;
extern int64_t PresentCost;
extern bool KeepAspect;
// Frames per second of the frame loop, for the vertical-blank pacing.
extern float GR_Display_FramesPerSecond;
// The texture every frame is drawn into (client size, RGBA8, with depth).
extern GRTexture* GR_FrameTexture;

// Creation flag bits (the header's window flags).
enum : uint32_t {
    DISPLAY_FULLSCREEN = 0x1, DISPLAY_VSYNC = 0x2, DISPLAY_INTERPOLATE = 0x8, DISPLAY_KEEP_ASPECT = 0x10,
    DISPLAY_SHOW_ONCE = 0x4000,
};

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
bool Graphics_ApplyDisplayChange();
bool GR_Display_ApplyWindowChange();
void Window_UpdateSize();
void Window_ResizeToClient();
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
void GR_Display_Prepare();
void Graphics_End();

void GR_FrameTexture_Create();
void GR_FrameTexture_Recreate();

// Reads the frame texture back as packed pixels (red in bits 0-7), rows from the
// top; empty when there is none.
bool GR_FrameTexture_Read(uint32_t* out, int32_t width, int32_t height);
