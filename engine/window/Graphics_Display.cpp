// The display: device, swap chain, frame texture, present and pacing, display changes.
#include "window/Graphics_Display.h"

#include <algorithm>
#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_DeviceLife.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_States.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/window/SysWindow.h"
#include "window/Display.h"

namespace {

constexpr const char* kDisplayFile = "Graphics_DisplayM";

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
// The call texts need not be the calls made: the swap chain comes from the device.
constexpr GR_ReportSite kCreateDeviceReport = {"", kDisplayFile, 231};
constexpr GR_ReportSite kResizeBuffersReport = {"", kDisplayFile, 374};
constexpr GR_ReportSite kCreateSwapChainReport = {"pDXGIFactory->CreateSwapChain", kDisplayFile, 0};
constexpr GR_ReportSite kGetBackBufferReport = {"g_SwapChain->GetBuffer", kDisplayFile, 0};
constexpr GR_ReportSite kBackBufferViewReport = {"GR_D3D_Device->CreateRenderTargetView", kDisplayFile, 0};
constexpr GR_ReportSite kMultisampleRGBAReport = {"GR_D3D_Device->CheckMultisampleQualityLevels", kDisplayFile, 0};
constexpr GR_ReportSite kMultisampleBGRAReport = {"GR_D3D_Device->CheckMultisampleQualityLevels", kDisplayFile, 0};
constexpr GR_ReportSite kPresentReport = {"", kDisplayFile, 2087};

bool ProviderMakeCurrent(void*)
{
    return SysWindow_MakeGLCurrent();
}

void ProviderSwap(void*)
{
    SysWindow_SwapGL();
}

void ProviderSwapInterval(void*, int interval)
{
    // Not every driver can pace swaps; the engine then paces by sleeping.
    SysWindow_SetSwapInterval(interval);
}

void ProviderDrawableSize(void*, int* w, int* h)
{
    SysWindow_GetDrawableSize(w, h);
}

bool ProviderFullscreen(void*, bool on)
{
    return SysWindow_SetFullscreen(on);
}

void ResetWaitRing()
{
    GR_PacingState& pacing = g_GR_Window.pacing;
    pacing.waitWrite = pacing.waitOldest = pacing.longWaitCount = 0;
    memset(pacing.waitSamples, 0, sizeof pacing.waitSamples);
}

void ClearTargets(uint32_t flags)
{
    GR_Clear(0, 1.0f, int32_t(flags));
}

void FreeFrameTexture()
{
    GRTexture* frame = g_Render.display.frameTexture;
    if (!frame)
        return;
    GR_Target_Forget(frame);
    g_Render.display.frameTexture = nullptr;
    GR_Texture_FreeNative(frame);
}

// The back-end takes the new device and swap chain; then the frame texture is made.
bool AttachDevice()
{
    GR_DisplayState& d = g_Render.display;
    if (!GR_Device_Attach(g_Render.device.gpu, g_Render.device.context, d.backBufferView, nullptr, d.backBufferWidth,
                          d.backBufferHeight))
        return false;
    GR_FrameTexture_Create();
    GR_Frame_ProbeBackBuffer();
    StateManager::pending = SM_ALL;
    d.objectsValid = true;
    return true;
}

// Everything made on the device (the frame texture, every texture's GPU copy, the
// back-end's buffers, shaders and states), then the swap chain and the device: the
// one tear-down for both the rebuild after a lost device and the game's end.
// Surfaces go too: their pixels exist only on the device, so their ids end with
// it (surface_exists turns false) and game code makes them again. So do the GPU
// copies of frozen vertex buffers, which would otherwise outlive their device.
void ReleaseDevice()
{
    GR_DisplayState& d = g_Render.display;
    d.objectsValid = false;
    FreeFrameTexture();
    GpuDevice* device = g_Render.device.gpu;
    if (g_Render.device.gpu && g_Render.device.context) {
        GR_Batch_Flush();
        Surface_FreeAll();
        VertexBuffer_ReleaseAllGPU();
        GR_Texture_FlushAll(true);
        GR_Device_Detach();
    }
    Gpu_SafeRelease(d.backBufferView);
    Gpu_SafeRelease(d.backBuffer);
    Gpu_SafeRelease(d.swapChain);
    if (device)
        device->Release();
    g_Render.device.gpu = nullptr;
    g_Render.device.context = nullptr;
    g_Render.device.info.backBufferView = nullptr;
}

}  // namespace

void GR_ResetPacing()
{
    GR_PacingState& pacing = g_GR_Window.pacing;
    pacing.vsyncTimingFailed = false;
    pacing.lastPresentTime = pacing.prevPresentTime = -1;
    pacing.timingDrift = 0;
    // The monitor the window starts on: only a later move counts as a change.
    pacing.lastMonitor = SysWindow_GetWindowMonitor();
    ResetWaitRing();
}

// ---- creation ------------------------------------------------------------------------------------

bool GR_D3D_CreateDevice()
{
    g_Render.device.info.deviceLost = false;
    GpuContextProvider provider;
    provider.makeCurrent = ProviderMakeCurrent;
    provider.swapBuffers = ProviderSwap;
    provider.setSwapInterval = ProviderSwapInterval;
    provider.getDrawableSize = ProviderDrawableSize;
    provider.setFullscreen = ProviderFullscreen;
    GpuDevice* device = nullptr;
    GpuContext* context = nullptr;
    // One driver here: OpenGL through the window's context (there is no software fallback).
    const GpuResult hr = Gpu_CreateDevice(&provider, &device, &context);
    GR_D3D_CheckResult(hr, kCreateDeviceReport);
    if (Gpu_Failed(hr) || !device)
        return false;
    g_Render.device.gpu = device;
    g_Render.device.context = context;
    ErrorConsole_Output("DirectX11: Using hardware device\n");
    return true;
}

void GR_D3D_ResizeSwapChain(void* window, int32_t width, int32_t height, uint32_t flags)
{
    GR_DisplayState& d = g_Render.display;
    d.window = window;
    d.createFlags = flags;
    d.backBufferWidth = width;
    d.backBufferHeight = height;
    if (!g_Render.device.gpu)
        return;
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    g_Render.device.context->OMSetRenderTargets(0, nullptr, nullptr);
    Gpu_SafeRelease(d.backBufferView);
    Gpu_SafeRelease(d.backBuffer);
    g_Render.device.info.backBufferView = nullptr;
    if (d.swapChain) {
        DebugConsole_Output("Resizing swap chain...\n");
        d.swapChainResizing = true;
        GpuResult hr = d.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), GPU_FORMAT_B8G8R8A8_UNORM, 0);
        if (block.fullscreenWanted) {
            if (Gpu_Failed(d.swapChain->SetFullscreenState(true))) {
                ErrorConsole_Output("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
                block.fullscreenActive = 0;
            } else {
                block.fullscreenActive = 1;
            }
        } else {
            d.swapChain->SetFullscreenState(false);
            block.fullscreenActive = 0;
        }
        if (!Gpu_Failed(hr))
            hr = d.swapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), GPU_FORMAT_B8G8R8A8_UNORM, 0);
        d.swapChainResizing = false;
        if (hr == GPU_E_DEVICE_REMOVED) {
            GR_D3D_ResetDevice();
            return;
        }
        GR_D3D_CheckResult(hr, kResizeBuffersReport);
    } else {
        g_Render.device.context->Flush();
        SysRect monitor;
        // The primary monitor's size: its right and bottom edges only where it
        // stands at the desktop's origin, which not every window system keeps.
        if (SysWindow_GetMonitorRect(0, &monitor)) {
            d.displayWidth = monitor.right - monitor.left;
            d.displayHeight = monitor.bottom - monitor.top;
        }
        GpuSwapChainDesc desc;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.format = GPU_FORMAT_B8G8R8A8_UNORM;
        desc.bufferCount = 1;
        desc.windowed = !block.fullscreenWanted;
        GR_D3D_CheckResult(g_Render.device.gpu->CreateSwapChain(desc, &d.swapChain), kCreateSwapChainReport);
        block.fullscreenActive = (block.fullscreenWanted && d.swapChain) ? 1 : 0;
    }
    if (!d.swapChain)
        return;
    GR_D3D_CheckResult(d.swapChain->GetBuffer(0, &d.backBuffer), kGetBackBufferReport);
    if (d.backBuffer)
        GR_D3D_CheckResult(g_Render.device.gpu->CreateRenderTargetView(d.backBuffer, &d.backBufferView),
                           kBackBufferViewReport);
    GpuSwapChainDesc desc;
    d.swapChain->GetDesc(&desc);
    const GpuViewport vp{0, 0, float(desc.width), float(desc.height), 0, 1};
    g_Render.device.context->RSSetViewports(1, &vp);
    g_Render.device.context->OMSetRenderTargets(1, &d.backBufferView, nullptr);
    const float black[4] = {0, 0, 0, 1};
    if (d.backBufferView)
        g_Render.device.context->ClearRenderTargetView(d.backBufferView, black);
    g_Render.device.info.backBufferView = d.backBufferView;
    g_Render.device.info.backBufferWidth = int32_t(desc.width);
    g_Render.device.info.backBufferHeight = int32_t(desc.height);
    g_WindowState.pendingWidth = g_WindowState.pendingHeight = -1;
}

bool GR_D3D_CreateDeviceAndSwapChain(void* window, int32_t width, int32_t height, uint32_t flags)
{
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    GR_DisplayState& d = g_Render.display;
    const bool fullscreen = (flags & DISPLAY_FULLSCREEN) != 0;
    if (fullscreen) {
        d.restoreWidth = width;
        d.restoreHeight = height;
        Display_GetMonitorRect(&width, &height);
        block.clientWidth = width;
        block.clientHeight = height;
        block.fullscreenWanted = 1;
    } else {
        block.fullscreenWanted = 0;
        block.fullscreenActive = 0;
        d.windowedWidth = width;
        d.windowedHeight = height;
    }
    d.fullscreenStyleActive = fullscreen;
    d.aaLevel = 0;
    g_GR_Window.pacing.vsyncEnabled = (flags & DISPLAY_VSYNC) != 0;
    // A failed creation is reported and stops here: nothing can be drawn without a device.
    if (!GR_D3D_CreateDevice())
        return false;
    GR_D3D_ResizeSwapChain(window, width, height, flags);
    if (!d.swapChain || !d.backBufferView || !AttachDevice()) {
        GR_ReleaseDeviceObjects();
        return false;
    }
    g_Render.view.interpolate = (flags & DISPLAY_INTERPOLATE) != 0;
    d.keepAspect = (flags & DISPLAY_KEEP_ASPECT) != 0;
    d.supportedAAMask = 0;
    const uint32_t counts[4] = {2, 4, 8, 16};
    for (int i = 0; i < 4; ++i) {
        uint32_t quality = 0;
        GR_D3D_CheckResult(g_Render.device.gpu->CheckMultisampleQualityLevels(GPU_FORMAT_R8G8B8A8_UNORM, counts[i], &quality),
                           kMultisampleRGBAReport);
        if (quality)
            d.supportedAAMask |= 2u << i;
    }
    for (int i = 0; i < 4; ++i) {
        uint32_t quality = 0;
        GR_D3D_CheckResult(g_Render.device.gpu->CheckMultisampleQualityLevels(GPU_FORMAT_B8G8R8A8_UNORM, counts[i], &quality),
                           kMultisampleBGRAReport);
        if (!quality)
            d.supportedAAMask &= ~(2u << i);
    }
    return true;
}

// ---- frame texture ---------------------------------------------------------------------------------

void GR_FrameTexture_Create()
{
    if (g_Render.display.frameTexture)
        return;
    const int32_t w = std::max(g_SharedRunnerBlock.clientWidth, 1), h = std::max(g_SharedRunnerBlock.clientHeight, 1);
    g_Render.display.frameTexture = GR_Texture_CreateNative(w, h, 0, 0x2 | 0x4, 6);
}

void GR_FrameTexture_Recreate()
{
    const bool bound = g_Render.display.frameBegun;
    if (g_Render.display.frameTexture) {
        GR_Batch_Flush();
        FreeFrameTexture();
    }
    GR_FrameTexture_Create();
    if (bound)
        GR_Target_Set(0, GR_Frame_Target());
}

bool GR_FrameTexture_Read(uint32_t* out, int32_t width, int32_t height)
{
    GRTexture* frame = g_Render.display.frameTexture;
    if (!g_Render.device.gpu || !frame || !out)
        return false;
    GR_Batch_Flush();
    if (GR_Frame_InBackBuffer()) {
        uint8_t* block = frame->width == width && frame->height == height ? GR_Frame_ReadBackBuffer(0, 0, width, height) : nullptr;
        if (block)
            memcpy(out, block, size_t(width) * size_t(height) * 4);
        MEM_FREE(block);
        return block != nullptr;
    }
    if (!GR_Texture_EnsureGPU(frame, true, -1) || !frame->gpu->texture)
        return false;
    GpuTexture2DDesc d = frame->gpu->desc;
    if (int32_t(d.width) != width || int32_t(d.height) != height)
        return false;
    d.usage = GPU_USAGE_STAGING;
    d.bindFlags = 0;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    d.sampleCount = 1;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(g_Render.device.gpu->CreateTexture2D(d, nullptr, &staging)))
        return false;
    g_Render.device.context->CopyResource(staging, frame->gpu->texture);
    GpuMapped m;
    bool ok = !Gpu_Failed(g_Render.device.context->Map(staging, 0, GPU_MAP_READ, 0, &m));
    if (ok) {
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(out + size_t(y) * d.width, static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, d.width * 4);
        g_Render.device.context->Unmap(staging, 0);
    }
    staging->Release();
    return ok;
}

// ---- frames ---------------------------------------------------------------------------------------

void GR_D3D_FrameBegin()
{
    if (g_Render.display.frameBegun || !g_Render.device.gpu)
        return;
    if (g_Render.display.frameTexture)
        GR_Texture_EnsureGPU(g_Render.display.frameTexture, false, -1);
    GR_Target_Set(0, GR_Frame_Begin());
    g_Render.display.frameBegun = true;
}

void GR_D3D_FrameEnd()
{
    if (!g_Render.display.frameBegun)
        return;
    if (g_Render.device.gpu) {
        GR_Batch_Flush();
        GR_Batch_EndFrame();
    }
    g_Render.display.frameBegun = false;
}

bool Start_Frame()
{
    if (!g_Render.device.gpu)
        return false;
    // The engine's own saves never span frames: one a pass left open (a
    // filter pass whose layer never closed it) would otherwise hold a set of
    // the engine's stack from frame to frame until it ran out.
    g_RenderStateManager.engineDepth = 0;
    GR_D3D_FrameBegin();
    return true;
}

bool End_Frame(bool present)
{
    if (!g_Render.device.gpu)
        return false;
    GR_D3D_FrameEnd();
    if (present) {
        const int64_t start = Timing_Time();
        GR_D3D_Present();
        g_GR_Window.pacing.presentCost = Timing_Time() - start - g_GR_Window.pacing.presentWaitTime;
    } else {
        GR_D3D_WaitForVSync();
        g_GR_Window.pacing.presentCost = 0;
    }
    return true;
}

void GR_D3D_CopyFrameToBackBuffer()
{
    // A frame drawn straight into the back buffer is there already.
    if (!g_Render.device.gpu || !g_Render.display.frameTexture || GR_Frame_InBackBuffer())
        return;
    GR_Frame_NoteCopiedIn();
    // A frame of the window's size goes in as a copy (the draw below, with
    // blending off and every channel written, gives the same pixels).
    GRTexture* frame = g_Render.display.frameTexture;
    GpuSwapChainDesc chain{};
    if (g_Render.display.swapChain)
        g_Render.display.swapChain->GetDesc(&chain);
    if (g_Render.display.backBufferView && GR_Texture_EnsureGPU(frame, false, -1) && frame->gpu->texture &&
        !frame->gpu->multisample && int32_t(chain.width) == frame->width && int32_t(chain.height) == frame->height) {
        GR_Batch_Flush();
        g_Render.device.context->CopySubresourceRegion(g_Render.display.backBufferView->Texture(), 0, 0, 0, 0, frame->gpu->texture, 0,
                                              nullptr);
        return;
    }
    GR_Target_Push();
    for (int32_t slot = 0; slot < 4; ++slot)
        GR_Target_Set(slot, nullptr);
    float saved[3][16], identity[16];
    Matrix_Identity(identity);
    const int order[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    for (int i = 0; i < 3; ++i)
        GR_Matrix_Get(order[i], saved[i]);
    GR_Matrix_SetViewProj(identity, identity, identity);
    const GR_UserShader* shader = g_Render.shaders.current;
    GR_Batch_SetShader(nullptr);
    StateBlock_SetRenderState(RS_BLEND_ENABLE, 0);
    StateBlock_Save();
    StateBlock_SetRenderState(RS_COLOUR_WRITE, 15);
    StateBlock_SetRenderState(RS_ALPHATEST_ENABLE, 0);
    StateBlock_SetRenderState(RS_CULL_MODE, 0);
    StateBlock_SetRenderState(RS_ZTEST_ENABLE, 0);
    // The built-in shaders fog what they draw: the frame goes out as it was
    // drawn, whatever fog game code left on (the restore below brings it back).
    StateBlock_SetRenderState(RS_FOG_ENABLE, 0);
    GpuSwapChainDesc desc{};
    if (g_Render.display.swapChain)
        g_Render.display.swapChain->GetDesc(&desc);
    GR_D3D_SetViewPort(0, 0, int32_t(desc.width), int32_t(desc.height));
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLESTRIP, g_Render.display.frameTexture, 4);
    if (v) {
        v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
        v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
        v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
    }
    GR_Batch_Flush();
    GR_Matrix_SetViewProj(saved[0], saved[1], saved[2]);
    StateBlock_Restore();
    StateBlock_SetRenderState(12, 1);
    GR_Batch_SetShader(shader);
    GR_D3D_SetViewPort(0, 0, g_Render.display.backBufferWidth, g_Render.display.backBufferHeight);
    GR_Target_Pop();
}

bool GR_D3D_Present()
{
    GR_DisplayState& d = g_Render.display;
    GR_PacingState& pacing = g_GR_Window.pacing;
    if (!g_Render.device.gpu || !d.swapChain)
        return true;
    if (d.windowNotShown) {
        SysWindow_Show();
        const int times = (d.createFlags & DISPLAY_SHOW_ONCE) ? 1 : 10;
        for (int i = 0; i < times; ++i)
            WindowState_PumpMessages();
        d.windowNotShown = false;
    }
    GR_D3D_CopyFrameToBackBuffer();
    pacing.presentWaitTime = 0;
    if (DisplayChangeCountdown != 1) {
        uint32_t interval;
        // While sleeps pace the frames, a frame that changed no pixel of the
        // back buffer is not shown again (unless the window was exposed).
        uint32_t presentFlags = 0;
        if (pacing.sleepTiming || pacing.vsyncTimingFailed) {
            interval = pacing.vsyncEnabled ? 1 : 0;
            presentFlags = SysWindow_TakeExposed() ? 0u : uint32_t(GPU_PRESENT_SKIP_UNCHANGED);
        } else {
            const int64_t start = Timing_Time();
            const bool selfPaced = GR_D3D_WaitForVSync();
            pacing.presentWaitTime = Timing_Time() - start;
            interval = (!selfPaced || pacing.vblanksPerFrame != 0) ? 1 : 0;
        }
        const GpuResult hr = d.swapChain->Present(interval, presentFlags);
        if (hr == GPU_E_DEVICE_REMOVED)
            GR_D3D_ResetDevice();
        else
            GR_D3D_CheckResult(hr, kPresentReport);
    }
    // Refresh tracking: a change of monitor re-enables the vertical-blank pacing.
    const int32_t monitor = SysWindow_GetWindowMonitor();
    if (monitor != pacing.lastMonitor) {
        pacing.lastMonitor = monitor;
        pacing.vsyncTimingFailed = false;
        ResetWaitRing();
    }
    SysDisplayMode mode;
    if (SysWindow_GetCurrentDisplayMode(monitor, &mode) && mode.refreshRate > 0) {
        const float rate = float(mode.refreshRate);
        const float ratio = rate > pacing.refreshRate ? rate / pacing.refreshRate : pacing.refreshRate / rate;
        if (ratio > 1.01f)
            pacing.refreshRate = rate;
    }
    pacing.compositionRate = pacing.refreshRate;
    return true;
}

bool GR_D3D_WaitForVSync()
{
    GR_PacingState& pacing = g_GR_Window.pacing;
    pacing.prevPresentTime = pacing.lastPresentTime;
    const int64_t now = Timing_Time();
    if (pacing.lastPresentTime == -1)
        pacing.lastPresentTime = now;
    const int64_t frame = int64_t(1000000.0f / std::max(pacing.framesPerSecond, 1.0f));
    const int64_t refresh = int64_t(1000000.0f / std::max(pacing.refreshRate, 1.0f));
    bool result;
    if (DisplayChangeCountdown == 1) {
        result = false;
    } else if (pacing.vblanksPerFrame < 1) {
        result = true;
    } else if (now - pacing.lastPresentTime - pacing.timingDrift >= frame) {
        result = true;
    } else {
        // No output can be asked for its vertical blank here.
        ErrorConsole_Output("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        pacing.vsyncTimingFailed = true;
        ResetWaitRing();
        result = false;
    }
    pacing.lastPresentTime = Timing_Time();
    if (pacing.prevPresentTime != -1)
        pacing.timingDrift =
            std::clamp(pacing.prevPresentTime + pacing.timingDrift + frame - pacing.lastPresentTime, -refresh, refresh);
    return result;
}

// ---- display changes ---------------------------------------------------------------------------------

bool GR_Display_SetWindowClientSize(int32_t width, int32_t height, int32_t* takenWidth, int32_t* takenHeight)
{
    int32_t wasW = 0, wasH = 0;
    SysWindow_GetClientSize(&wasW, &wasH);
    // A window of that size already is left as it is: a window manager may
    // take even a request for the size it has as a move to make, of a window
    // it has minimised or is bringing back (to the place it has on the way).
    if (wasW != width || wasH != height)
        SysWindow_SetClientSize(width, height);
    SysWindow_GetClientSize(takenWidth, takenHeight);
    const bool resized = *takenWidth != wasW || *takenHeight != wasH;
    if (resized)
        g_WindowState.ignoreNextSize = true;
    return resized;
}

bool GR_Display_ApplyWindowChange()
{
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    WindowState& ws = g_WindowState;
    GR_DisplayState& d = g_Render.display;
    g_GR_Window.pacing.vsyncTimingFailed = false;
    const bool wanted = block.fullscreenWanted != 0;
    bool leaving = false;
    if (!wanted && d.restoreWidth >= 0) {
        if (ws.pendingWidth < 0) {
            ws.pendingWidth = d.restoreWidth;
            ws.pendingHeight = d.restoreHeight;
        }
        d.restoreWidth = d.restoreHeight = -1;
        leaving = true;
    } else {
        leaving = !wanted && block.fullscreenActive;
    }
    const bool stays = wanted && block.fullscreenActive;
    const int32_t pendingW = ws.pendingWidth >= 0 ? ws.pendingWidth : d.backBufferWidth;
    const int32_t pendingH = ws.pendingHeight >= 0 ? ws.pendingHeight : d.backBufferHeight;
    const bool unchanged = stays || (pendingW == d.backBufferWidth && pendingH == d.backBufferHeight);
    // A size the player gave the window with its frame: the window stays
    // where the player has it.
    if (unchanged || (ws.sizeChangedByUser && !wanted && !leaving))
        d.keepWindowPosition = true;
    ws.sizeChangedByUser = false;
    g_GR_Window.playerResize = GR_PlayerResize{};
    int32_t width = d.backBufferWidth, height = d.backBufferHeight;
    if (wanted) {
        if (!stays) {
            d.fullscreenStyleActive = true;
            d.restoreWidth = ws.pendingWidth >= 0 ? ws.pendingWidth : d.windowedWidth;
            d.restoreHeight = ws.pendingHeight >= 0 ? ws.pendingHeight : d.windowedHeight;
            SysWindow_SetFullscreen(true);
            Display_GetMonitorRect(&width, &height);
            d.displayWidth = width;
            d.displayHeight = height;
            DebugConsole_Output("Resizing fullscreen window...\n");
        }
    } else {
        if (leaving) {
            SysWindow_SetFullscreen(false);
            // The frame asked for while in full screen (where none is shown)
            // is the window's from now on.
            SysWindow_SetBordered(!g_WindowState.borderless);
            d.fullscreenStyleActive = false;
        }
        if (!unchanged) {
            width = ws.pendingWidth >= 0 ? ws.pendingWidth : d.windowedWidth;
            height = ws.pendingHeight >= 0 ? ws.pendingHeight : d.windowedHeight;
        } else if (leaving) {
            width = d.windowedWidth;
            height = d.windowedHeight;
        }
        int32_t x = 0, y = 0;
        SysWindow_GetPosition(&x, &y);
        // The window's size limits may have given it another size: the display
        // follows the window, or its frames would not fit the client area.
        int32_t takenW = 0, takenH = 0;
        const bool resized = GR_Display_SetWindowClientSize(width, height, &takenW, &takenH);
        if (takenW > 0 && takenH > 0) {
            width = takenW;
            height = takenH;
        }
        d.windowedWidth = width;
        d.windowedHeight = height;
        if (d.keepWindowPosition) {
            // Only a window that changed size is put back: the place read from
            // one minimised, or on its way back, is no place to hold it at.
            if (resized)
                SysWindow_SetPosition(x, y);
        } else {
            DebugConsole_Output("Resizing window...\n");
            SysWindow_Centre(g_WindowState.borderless ? 0 : WINDOW_FRAME_ALLOWANCE);
        }
    }
    block.clientWidth = width;
    block.clientHeight = height;
    // A size asked for while in full screen is the window's on the way back:
    // the swap chain's resize forgets it, so a change that stays in full
    // screen (display_reset, say) keeps it here.
    const int32_t keptW = ws.pendingWidth, keptH = ws.pendingHeight;
    GR_D3D_ResizeSwapChain(d.window, width, height, d.createFlags);
    if (stays) {
        ws.pendingWidth = keptW;
        ws.pendingHeight = keptH;
    }
    // The window procedure follows a player's resize only while the state
    // asked for is the one in effect: this is the one in effect now.
    ws.fullscreenApplied = block.fullscreenActive != 0;
    d.keepWindowPosition = false;
    GR_FrameTexture_Recreate();
    GR_SetDisplaySize(width, height);
    ClearTargets(1 | 2);
    if (!stays)
        ws.pendingWidth = ws.pendingHeight = -1;
    return true;
}

void GR_SetAALevel(int32_t level)
{
    int32_t bit = 0;
    switch (level) {
    case 2: bit = 2; break;
    case 4: bit = 4; break;
    case 8: bit = 8; break;
    case 16: bit = 16; break;
    default: break;
    }
    g_Render.display.aaLevel = (bit && (g_Render.display.supportedAAMask & uint32_t(bit))) ? level : 0;
    g_Render.device.info.multisampleCount = g_Render.display.aaLevel;
    DisplayChangeCountdown = 1;
}

void GR_SetVsync(bool on)
{
    g_GR_Window.pacing.vsyncEnabled = on;
    DisplayChangeCountdown = 1;
}

void GR_Display_Prepare() {}

// ---- loss and release ------------------------------------------------------------------------------

void GR_D3D_ResetDevice()
{
    ReleaseDevice();
    if (!GR_D3D_CreateDevice())
        return;
    const GR_DisplayState& d = g_Render.display;
    GR_D3D_ResizeSwapChain(d.window, d.backBufferWidth, d.backBufferHeight, d.createFlags);
    if (!AttachDevice())
        return;
    // The new device starts from the default states: the game's render and
    // sampler states, which the manager holds as applied, go to it again.
    g_RenderStateManager.DirtyAll();
}

void GR_ReleaseDeviceObjects()
{
    g_Render.display.frameBegun = false;
    ReleaseDevice();
}

