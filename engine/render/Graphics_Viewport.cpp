/*
 * Moves the device's viewport and scissor rectangle together, and does nothing while there is no
 * device.
 */
#include "render/Graphics_Viewport.h"

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "sys/gpu/GpuObjects.h"

void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!GR_D3D_Device)
        return;
    // Vertices already batched belong to the old viewport.
    GR_Batch_Flush();
    g_GR_DeviceInfo.viewportX = x;
    g_GR_DeviceInfo.viewportY = y;
    g_GR_DeviceInfo.viewportW = w;
    g_GR_DeviceInfo.viewportH = h;
    GpuViewport vp{float(x), float(y), float(w), float(h), 0.0f, 1.0f};
    // Edges rather than sizes: x 10 with w 100 ends at 110.
    GpuRect scissor{x, y, x + w, y + h};
    GR_D3D_Context->RSSetViewports(1, &vp);
    GR_D3D_Context->RSSetScissorRects(1, &scissor);
}
