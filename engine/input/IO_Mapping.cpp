// Input's view of the room draw's mapping (see IO_Mapping.h).
#include "input/IO_Mapping.h"

#include "input/IO_State.h"
#include "render/Render_State.h"

IOMappingHooks g_IOMappingHooks;

int32_t Input_GetMouseRoomX(int32_t device)
{
    // The hook gets the device number unchecked; the range test guards only the fallback's array
    // read, where a bad device gives 0.
    if (g_IOMappingHooks.roomX) return g_IOMappingHooks.roomX(device);
    return device >= 0 && device < IO_DEVICE_COUNT ? IO_Frame().deviceX[device] : 0;
}

int32_t Input_GetMouseRoomY(int32_t device)
{
    if (g_IOMappingHooks.roomY) return g_IOMappingHooks.roomY(device);
    return device >= 0 && device < IO_DEVICE_COUNT ? IO_Frame().deviceY[device] : 0;
}

void IO_GetGUIInverse(float* m16)
{
    if (g_IOMappingHooks.guiInverse) {
        g_IOMappingHooks.guiInverse(m16);
        return;
    }
    // One to one, with the depth the GUI view is drawn at.
    for (int32_t i = 0; i < 16; ++i) m16[i] = i % 5 == 0 ? 1.0f : 0.0f;
    // The loop sets elements 0, 5, 10 and 15, the diagonal; element 14 is the translation row's z,
    // so x and y still pass unchanged.
    m16[14] = -1.0f;
}

void IO_WindowToGUI(float x, float y, float* gx, float* gy)
{
    float m[16];
    // The point counts as z = 0, w = 1 with no divide by w, so the matrix must be affine: m[0] =
    // 0.5, m[4] = 0 and m[12] = -10 turn x = 100 into 40.
    IO_GetGUIInverse(m);
    *gx = x * m[0] + y * m[4] + m[12];
    *gy = x * m[1] + y * m[5] + m[13];
}

void IO_GetAppSurfaceRect(int32_t* x, int32_t* y, int32_t* right, int32_t* bottom)
{
    if (g_IOMappingHooks.appSurfaceRect) {
        g_IOMappingHooks.appSurfaceRect(x, y, right, bottom);
        return;
    }
    *x = *y = 0;
    *right = g_Render.display.backBufferWidth;
    *bottom = g_Render.display.backBufferHeight;
}

void IO_GetGUISize(int32_t* width, int32_t* height)
{
    *width = g_IO.gui.width;
    *height = g_IO.gui.height;
}

void IO_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry)
{
    if (g_IOMappingHooks.windowToRoom) {
        g_IOMappingHooks.windowToRoom(wx, wy, rx, ry);
        return;
    }
    *rx = wx;
    *ry = wy;
}

void IO_WindowToView(int32_t view, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry)
{
    // With no hook the outputs are not written at all, so the caller must give them values first.
    if (g_IOMappingHooks.windowToView) g_IOMappingHooks.windowToView(view, wx, wy, rx, ry);
}

int32_t IO_ViewAtPoint(int32_t wx, int32_t wy)
{
    return g_IOMappingHooks.viewAtPoint ? g_IOMappingHooks.viewAtPoint(wx, wy) : -1;
}
