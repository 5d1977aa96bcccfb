// Input's view of the room draw's mapping (see IO_Mapping.h).
#include "input/IO_Mapping.h"

#include "graphics/Graphics_Display.h"
#include "input/IO_Main.h"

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

void IO_GetGUIInverse(float* m16)
{
    if (g_IOMappingHooks.guiInverse) {
        g_IOMappingHooks.guiInverse(m16);
        return;
    }
    for (int32_t i = 0; i < 16; ++i) m16[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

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
    if (g_IOMappingHooks.guiSize) {
        g_IOMappingHooks.guiSize(width, height);
        return;
    }
    *width = *height = -1;
}
