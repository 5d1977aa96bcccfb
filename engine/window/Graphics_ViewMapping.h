// The view table, which records the views the room draw drew in the current
// frame, and what is read through it: the pointer in room and view
// coordinates, a view as draw_getpixel_ext sees it, and the input hooks the
// mapping fills. The mapping of window points itself is
// window/Input_WindowMapping.h.
#pragma once

#include <cstdint>

#include "window/Graphics_WindowState.h"  // the view table (CViewEntry)

void View_SetPort(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY, float viewW,
                  float viewH, float angle, int32_t surfaceId, int32_t cameraId);
void View_ClearPort(int32_t index);

// What draw_getpixel_ext needs of view v; false when it was not drawn.
struct GR_PixelView;
bool View_PixelQuery(int32_t view, GR_PixelView* out);
// Pointer devices 0-9 in room coordinates; 0 for other devices.
int32_t View_MouseRoomX(int32_t device);
int32_t View_MouseRoomY(int32_t device);
// Pointer device 0 through one view; its window position when the view was not drawn.
int32_t View_MouseViewX(int32_t view);
int32_t View_MouseViewY(int32_t view);

// Fills input's window-to-room, window-to-view and view-at-point hooks (the gestures').
void View_RegisterMapping();
