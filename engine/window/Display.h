// The displays the game window is shown on: the display size the game sees,
// the monitors (their rectangles, the one a rectangle lies on), the pointer on
// the desktop and the refresh rate.
#pragma once

#include <cstdint>
#include <vector>

struct SysRect;

int32_t Display_GetWidth();
int32_t Display_GetHeight();
void Display_GetMonitorRect(int32_t* width, int32_t* height);
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
// The rectangle around every monitor of the desktop; false when no monitor
// has a size.
bool Display_GetDesktopRect(SysRect* out);
// Moves the pointer to the desktop place, held on the desktop (only while the
// game has the focus).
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
