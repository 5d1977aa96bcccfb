// Where input meets the room draw: pointer positions in room coordinates, the
// GUI inverse transform, the application surface's rectangle in the window and
// the GUI size. The room draw fills these hooks when it registers; until then
// the room is the window (no views, no letterboxing, GUI = window pixels).
#pragma once

#include <cstdint>

struct IOMappingHooks {
    // A device's window position in room coordinates.
    int32_t (*roomX)(int32_t device) = nullptr;
    int32_t (*roomY)(int32_t device) = nullptr;
    // Window pixels -> GUI coordinates (row-vector 4x4).
    void (*guiInverse)(float* m16) = nullptr;
    // The window rectangle the application surface is shown in.
    void (*appSurfaceRect)(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom) = nullptr;
    // display_set_gui_size's values, -1 when unset.
    void (*guiSize)(int32_t* width, int32_t* height) = nullptr;
};
extern IOMappingHooks g_IOMappingHooks;

int32_t Input_GetMouseRoomX(int32_t device);
int32_t Input_GetMouseRoomY(int32_t device);
void IO_GetGUIInverse(float* m16);
void IO_GetAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom);
void IO_GetGUISize(int32_t* width, int32_t* height);
