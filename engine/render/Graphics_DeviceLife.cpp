/*
 * Takes over a device made elsewhere and later lets it go. Attaching first stores the device and
 * context in g_Render.device, then builds the layouts, white texture, shaders and default state,
 * and ends with the targets, viewport and texture bindings. Detaching releases what was built and
 * clears the pointers. s_deviceKeepMatrices links the two: a detach sets it and the next attach
 * uses it up.
 */
#include "render/Graphics_DeviceLife.h"

#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// Set when the device detached was a lost one: the device made in its place
// keeps the transforms, which are the game's state (a world matrix game code
// set stays until it sets another), not the device's.
bool s_deviceKeepMatrices = false;

}  // namespace

bool GR_Device_Attach(GpuDevice* device, GpuContext* context, GpuRenderTargetView* backBuffer,
                      GpuDepthStencilView* backBufferDepth, int32_t width, int32_t height)
{
    if (!device || !context)
        return false;
    g_Render.device.gpu = device;
    g_Render.device.context = context;
    GR_DeviceInfo& info = g_Render.device.info;
    info.featureLevel = device->GetFeatureLevel();
    info.deviceLost = false;
    // Objects stamped with an earlier generation, as the frame texture's GPU copy is, can be told
    // from this device's.
    ++info.generation;
    info.backBufferView = backBuffer;
    info.backBufferDepthView = backBufferDepth;
    info.backBufferWidth = width;
    info.backBufferHeight = height;
    if (!s_deviceKeepMatrices)
        GR_Matrix_InitIdentity();
    s_deviceKeepMatrices = false;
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

void (*g_pGR_DeviceDetaching)() = nullptr;

void GR_Device_Detach()
{
    if (!g_Render.device.gpu)
        return;
    // Asked while the device still exists, so a removal that no failure check has seen yet also
    // keeps the matrices.
    s_deviceKeepMatrices = g_Render.device.info.deviceLost || Gpu_Failed(g_Render.device.gpu->GetDeviceRemovedReason());
    GR_Batch_EndFrame();
    GR_Target_Reset();
    if (g_pGR_DeviceDetaching)
        g_pGR_DeviceDetaching();
    GR_Texture_FreeWhite();
    GR_Texture_ReleaseAllGPU();
    GRShader_ReleaseAll();
    GR_Batch_ReleaseBuffers();
    StateManager::ReleaseAll();
    g_Render.device.context->ClearState();
    // The pointers are dropped without a Release, as attaching took no reference of its own.
    g_Render.device.gpu = nullptr;
    g_Render.device.context = nullptr;
    g_Render.device.info.backBufferView = nullptr;
    g_Render.device.info.backBufferDepthView = nullptr;
}
