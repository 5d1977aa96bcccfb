// Window positions (mouse and touch pointers, window-client pixels) to room
// coordinates: through the letterboxing of the application surface, the view
// ports drawn in the current frame and each view's camera (or, with data of
// the old format, its rectangle and angle). The view table records what the
// room draw drew.
#pragma once

#include <cstdint>

#include "window/Graphics_WindowState.h"  // the view table (CViewEntry)

// What the mapping asks of the cameras; the camera module fills these. Unset,
// views are mapped by their rectangles (data of the old format).
struct ViewCameraHooks {
    // Whether views are drawn through cameras.
    bool (*systemOn)() = nullptr;
    // A camera's inverse view-projection and view-projection matrices (either
    // may be null), rebuilt first when dirty; false when there is no such camera.
    bool (*matrices)(int32_t camera, float* invViewProj, float* viewProj) = nullptr;
};
// Filled by scene/Graphics_Camera.cpp at start-up (Camera_SystemOn, CameraViewMatrices).
// Hooks, wiring rather than state: they stay out of g_GR_Window.
extern ViewCameraHooks g_ViewCameraHooks;

void View_SetPort(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY, float viewW,
                  float viewH, float angle, int32_t surfaceId, int32_t cameraId);
void View_ClearPort(int32_t index);

// The letterbox offsets of the application surface in the window.
void AppSurface_GetOffsets(int32_t* ox, int32_t* oy);
// The window rectangle the application surface is shown in.
void AppSurface_GetPosition(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);

// Through one view; the outputs keep what they held when the view is not mapped.
void Input_WindowToViewCoords(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
void Input_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
int32_t Input_FindViewAtPoint(int32_t wx, int32_t wy);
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
void ViewMapping_Register();
