// Device globals, the failure check and the viewport; attaching a device builds what
// the back-end draws with (built-in shaders and layouts, white texture, state).
#include "render/Graphics_Device.h"

#include <cstring>
#include <string>

#include "platform/Console.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_UserShader.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/os/OsServices.h"

GpuDevice* GR_D3D_Device = nullptr;
GpuContext* GR_D3D_Context = nullptr;
GR_DeviceInfo g_GR_DeviceInfo;

void GR_CheckHResult(GpuResult hr, const char* call, const char* file, int line)
{
    GR_D3D_CheckResult(hr, call, file, line);
}

void GR_D3D_CheckResult(GpuResult hr, const char* call, const char* file, int line)
{
    if (!Gpu_Failed(hr) || g_GR_DeviceInfo.deviceLost)
        return;
    const char* name = file ? file : "";
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    char text[1024];
    snprintf(text, sizeof text, "Win32 function failed: HRESULT: 0x%x\n\nCall: %s at line %d in file %s", unsigned(hr),
             call ? call : "", line, name);
    std::string message = text;
    if (hr == GPU_E_DEVICE_REMOVED) {
        g_GR_DeviceInfo.deviceLost = true;
        GpuResult reason = GR_D3D_Device ? GR_D3D_Device->GetDeviceRemovedReason() : GPU_OK;
        snprintf(text, sizeof text, "\nDevice lost - reason: 0x%x\n", unsigned(reason));
        message += text;
        if (reason == GPU_E_DEVICE_REMOVED) {
            ErrorConsole_Output("%s\n", message.c_str());
            return;
        }
    }
    Common_ShowMessage(message.c_str());
}

void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!GR_D3D_Device)
        return;
    GR_Batch_Flush();
    g_GR_DeviceInfo.viewportX = x;
    g_GR_DeviceInfo.viewportY = y;
    g_GR_DeviceInfo.viewportW = w;
    g_GR_DeviceInfo.viewportH = h;
    GpuViewport vp{float(x), float(y), float(w), float(h), 0.0f, 1.0f};
    GpuRect scissor{x, y, x + w, y + h};
    GR_D3D_Context->RSSetViewports(1, &vp);
    GR_D3D_Context->RSSetScissorRects(1, &scissor);
}

bool GR_Device_Attach(GpuDevice* device, GpuContext* context, GpuRenderTargetView* backBuffer,
                      GpuDepthStencilView* backBufferDepth, int32_t width, int32_t height)
{
    if (!device || !context)
        return false;
    GR_D3D_Device = device;
    GR_D3D_Context = context;
    GR_DeviceInfo& info = g_GR_DeviceInfo;
    info.featureLevel = device->GetFeatureLevel();
    info.deviceLost = false;
    ++info.generation;
    info.backBufferView = backBuffer;
    info.backBufferDepthView = backBufferDepth;
    info.backBufferWidth = width;
    info.backBufferHeight = height;
    GR_Matrix_InitIdentity();
    GR_CreateBuiltinInputLayouts();
    GR_Texture_UpdateSizeLimit();
    GR_Texture_CreateWhite();
    GRShader_RecreateAll();
    StateBlock_SetDefaults();
    StateManager::pending = SM_ALL;
    GR_Target_Reset();
    GR_Target_Apply();
    GR_D3D_SetViewPort(0, 0, width, height);
    GR_Texture_BindWhiteToAll();
    return true;
}

void GR_Device_Detach()
{
    if (!GR_D3D_Device)
        return;
    GR_Batch_EndFrame();
    GR_Target_Reset();
    GR_Texture_FreeWhite();
    GR_Texture_ReleaseAllGPU();
    GRShader_ReleaseAll();
    GR_Batch_ReleaseBuffers();
    StateManager::ReleaseAll();
    GR_D3D_Context->ClearState();
    GR_D3D_Device = nullptr;
    GR_D3D_Context = nullptr;
    g_GR_DeviceInfo.backBufferView = nullptr;
    g_GR_DeviceInfo.backBufferDepthView = nullptr;
}
