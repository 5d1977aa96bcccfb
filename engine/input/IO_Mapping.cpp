// Input's view of the room draw's mapping (see IO_Mapping.h).
#include "input/IO_Mapping.h"

#include "input/IO_Main.h"
#include "scene/Graphics_RoomDraw.h"
#include "services/Function_OS.h"
#include "window/Graphics_Display.h"

IOMappingHooks g_IOMappingHooks;

int32_t Input_GetMouseRoomX(int32_t device)
{
    if (g_IOMappingHooks.roomX) return g_IOMappingHooks.roomX(device);
    return device >= 0 && device < IO_DEVICE_COUNT ? g_IOFrame.deviceX[device] : 0;
}

int32_t Input_GetMouseRoomY(int32_t device)
{
    if (g_IOMappingHooks.roomY) return g_IOMappingHooks.roomY(device);
    return device >= 0 && device < IO_DEVICE_COUNT ? g_IOFrame.deviceY[device] : 0;
}

void IO_GetGUIInverse(float* m16) { Display_GetGUIInverse(m16); }

void IO_GetAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom)
{
    if (g_IOMappingHooks.appSurfaceRect) {
        g_IOMappingHooks.appSurfaceRect(x, y, right, bottom);
        return;
    }
    *x = *y = 0;
    *right = g_GR_Display.backBufferWidth;
    *bottom = g_GR_Display.backBufferHeight;
}

void IO_GetGUISize(int32_t* width, int32_t* height)
{
    *width = g_GUISettings.width;
    *height = g_GUISettings.height;
}
