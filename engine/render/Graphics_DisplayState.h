// The game window's swap chain and back buffer as the display code keeps
// them, their sizes, the display settings and the frame texture every frame is
// drawn into. The display module (window/Graphics_Display) owns the operations;
// the state sits here so that the lower modules that only read a size or the
// frame texture need not know the window.
#pragma once

#include <cstdint>

struct GRTexture;
class GpuSwapChain;
class GpuTexture2D;
class GpuRenderTargetView;

// The game window's swap chain, its sizes and the display settings.
struct GR_DisplayState {
    void* window = nullptr;
    GpuSwapChain* swapChain = nullptr;
    GpuTexture2D* backBuffer = nullptr;  // buffer 0 of the swap chain
    GpuRenderTargetView* backBufferView = nullptr;
    // False while the device objects are released or rebuilt, true once they exist.
    bool objectsValid = false;
    uint32_t createFlags = 0;            // DISPLAY_* bits
    int32_t backBufferWidth = 0, backBufferHeight = 0;
    int32_t displayWidth = 0, displayHeight = 0;    // the monitor's size
    int32_t windowedWidth = 0, windowedHeight = 0;  // last windowed client size
    int32_t restoreWidth = -1, restoreHeight = -1;  // windowed size kept while full screen; -1 none
    bool keepWindowPosition = false;     // the next display change does not centre the window
    bool swapChainResizing = false;
    bool fullscreenStyleActive = false;
    bool windowNotShown = true;          // the first present shows the window
    uint32_t supportedAAMask = 0;        // bit 1: 2 samples, bit 2: 4, bit 3: 8, bit 4: 16
    int32_t aaLevel = 0;
    bool keepAspect = false;
    // The texture every frame is drawn into (client size, RGBA8, with depth).
    GRTexture* frameTexture = nullptr;
    bool frameBegun = false;
};
extern GR_DisplayState g_GR_Display;

// Creation flag bits (the header's window flags).
enum : uint32_t {
    DISPLAY_FULLSCREEN = 0x1, DISPLAY_VSYNC = 0x2, DISPLAY_INTERPOLATE = 0x8, DISPLAY_KEEP_ASPECT = 0x10,
    DISPLAY_SHOW_ONCE = 0x4000,
};
