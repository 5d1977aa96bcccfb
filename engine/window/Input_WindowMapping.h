// Window positions (mouse and touch pointers, window-client pixels) to room
// coordinates: through the letterboxing of the application surface, the view
// ports drawn in the current frame (the view table, window/Graphics_WindowState.h)
// and each view's camera (or, with data of the old format, its rectangle and
// angle).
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

// Through one view; the outputs keep what they held when the view is not mapped.
void Input_WindowToViewCoords(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
void Input_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
int32_t Input_FindViewAtPoint(int32_t wx, int32_t wy);
