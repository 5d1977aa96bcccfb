// Where input meets the room draw: pointer positions in room coordinates, the
// window-to-GUI matrix, the application surface's rectangle in the window, the
// window-to-view mapping the gestures use, and the GUI layer's settings. The
// room draw and the view mapping fill these hooks when they register; until
// then the room is the window (no views, no letterboxing, the GUI one to one).
#pragma once

#include <cstdint>

// The GUI layer's settings are the input state record's g_IO.gui.
#include "input/IO_State.h"

struct IOMappingHooks {
    // A device's window position in room coordinates.
    int32_t (*roomX)(int32_t device) = nullptr;
    int32_t (*roomY)(int32_t device) = nullptr;
    // The window rectangle the application surface is shown in.
    void (*appSurfaceRect)(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom) = nullptr;
    // Window pixels -> GUI coordinates (row-vector 4x4).
    void (*guiInverse)(float* m16) = nullptr;
    // A window point in room coordinates, through the views drawn.
    void (*windowToRoom)(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) = nullptr;
    // Through one view; the outputs keep what they held when it is not mapped.
    void (*windowToView)(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) = nullptr;
    // The view drawn at a window point, -1 none.
    int32_t (*viewAtPoint)(int32_t wx, int32_t wy) = nullptr;
};
// A hook is wiring, not state: outside the input state record.
// Filled by scene/Graphics_RoomDraw.cpp (RoomDraw_Register) and window/Graphics_ViewMapping.cpp (View_RegisterMapping).
extern IOMappingHooks g_IOMappingHooks;

int32_t Input_GetMouseRoomX(int32_t device);
int32_t Input_GetMouseRoomY(int32_t device);
// Window pixels -> GUI coordinates (row-vector 4x4), as device_mouse_*_to_gui
// and gestures see it.
void IO_GetGUIInverse(float* m16);
// A window point in GUI coordinates through that matrix.
void IO_WindowToGUI(float x, float y, float* gx, float* gy);
// The view mapping's answers (see the hooks); -1 / the window point without it.
void IO_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
void IO_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
int32_t IO_ViewAtPoint(int32_t wx, int32_t wy);
void IO_GetAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
// display_set_gui_size's values, -1 when unset.
void IO_GetGUISize(int32_t* width, int32_t* height);
