// Graphics on the game window: the start (the display's device and swap chain,
// then the default state, the white texture, the chunk readers of textures and
// the splash renderer), the display change the window's requests lead to, and
// the end that releases it all (window/Graphics_Display.h does the work).
#pragma once

#include <cstdint>

// Starts graphics on the window: device, swap chain, frame texture, default state,
// the white texture, the chunk readers of textures and the splash renderer.
// False (after an error line) when no device could be made.
bool Graphics_Init(void* window, int32_t width, int32_t height, uint32_t flags);
// Applies a pending window or full-screen change, then (windowed) moves a
// window that is off every monitor back onto the nearest one.
bool Graphics_ApplyDisplayChange();
// That move: the window module fills it when it registers; unset, the window
// stays where it is.
// Same-folder: breaks the include cycle Graphics <-> Graphics_Window; filled by
// Window_RegisterBuiltins (Function_Window.cpp) with Window_KeepOnScreen.
// A hook, wiring rather than state: it stays out of g_GR_Window.
extern void (*g_pDisplayKeepWindowOnScreen)();
void Graphics_End();
