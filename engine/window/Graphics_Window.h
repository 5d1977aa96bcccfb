// The game window's operations behind the window built-ins: caption, size,
// position, border, full screen, cursor, mouse lock, colour, size limits and
// keeping the window on a monitor. Size, full-screen and border requests
// start the display-reset countdown; the display code applies them when it
// runs out (window/Graphics_Display.h).
#pragma once

#include <cstdint>

// Queries.
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
int32_t Window_GetX();  // screen position of the client area
int32_t Window_GetY();
bool Window_GetFullscreen();  // the requested state
bool Window_GetShowBorder();
int32_t Window_GetCursor();
const char* Window_GetCaption();  // null until set
uint32_t Window_GetColour();      // alpha byte cleared
bool Window_GetMouseLocked();
int32_t Window_GetMouseX();  // window-client position of pointer device 0
int32_t Window_GetMouseY();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
// The client size last applied to the window in windowed mode.
int32_t Window_GetWindowedWidth();
int32_t Window_GetWindowedHeight();
bool Window_HasFocus();

// Changes.
void Window_SetCaption(const char* text);
void Window_SetColour(uint32_t colour);
void Window_SetFullscreen(bool on);
// Each side held within what a texture can have (the frame is drawn into one).
void Window_SetSize(int32_t width, int32_t height);
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetShowBorder(bool show);
void Window_SetMinWidth(int32_t value);
void Window_SetMaxWidth(int32_t value);
void Window_SetMinHeight(int32_t value);
void Window_SetMaxHeight(int32_t value);
void Window_SetCursor(int32_t kind);
void Window_SetMouseLocked(bool locked);
void Window_SetMousePosition(int32_t x, int32_t y);
// The frame loop's display-reset countdown, once a frame: above 1 the pending
// window size is applied and the countdown drops; at 1 the pending window or
// full-screen change is applied to the display and the countdown ends.
void Window_StepDisplayChange();
// Hands the stored size limits to the window (they bound the user's resizing).
void Window_ApplyTrackingLimits();
// After a display change: a window off every monitor moves back onto the nearest.
void Window_KeepOnScreen();
// Applies the pending client size to the window (windowed mode only).
void Window_UpdateSize();
void Window_ResizeToClient();

// The display size the window is centred in (display_get_width/height): the
// display code's, or the monitor's own before graphics knows it.
void Window_GetDisplaySize(int32_t* width, int32_t* height);

// The rectangle (left, top, right, bottom, window-client pixels) in which the
// application surface is shown; the room draw fills it in. Without it the
// whole client area.
// Filled by scene/Graphics_RoomDraw.cpp (RoomDraw_Register).
// A hook, wiring rather than state: it stays out of g_GR_Window.
extern bool (*g_pAppSurfacePosition)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);

// The cursor table slot a cursor kind shows, -1 for kinds without one.
int32_t Window_CursorSlot(int32_t kind);
