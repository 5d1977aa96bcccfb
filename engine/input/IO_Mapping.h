// Where input meets the room draw: pointer positions in room coordinates, the
// window-to-GUI matrix, the application surface's rectangle in the window and
// the GUI size. The room draw fills these hooks when it registers; until then
// the room is the window (no views, no letterboxing). The GUI matrix is the
// room draw's GUI transform; the GUI size comes from the display's GUI
// settings (services/Function_OS.h).
#pragma once

#include <cstdint>

struct IOMappingHooks {
    // A device's window position in room coordinates.
    int32_t (*roomX)(int32_t device) = nullptr;
    int32_t (*roomY)(int32_t device) = nullptr;
    // The window rectangle the application surface is shown in.
    void (*appSurfaceRect)(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom) = nullptr;
};
extern IOMappingHooks g_IOMappingHooks;

int32_t Input_GetMouseRoomX(int32_t device);
int32_t Input_GetMouseRoomY(int32_t device);
// Window pixels -> GUI coordinates (row-vector 4x4), as device_mouse_*_to_gui
// and gestures see it.
void IO_GetGUIInverse(float* m16);
void IO_GetAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
// display_set_gui_size's values, -1 when unset.
void IO_GetGUISize(int32_t* width, int32_t* height);
