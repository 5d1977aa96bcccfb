// The display: device, swap chain, frame texture, present and display changes.
#include "graphics/Graphics_Display.h"

#include <algorithm>
#include <cstring>

#include "graphics/Graphics_Batch.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Matrix.h"
#include "graphics/Graphics_RenderState.h"
#include "graphics/Graphics_RenderTarget.h"
#include "graphics/Graphics_States.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_TextureDecode.h"
#include "graphics/Graphics_TextureTable.h"
#include "platform/Timing.h"
#include "runner/Console.h"
#include "runner/Runner_Splash.h"
#include "runner/Runner_Window.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/window/SysWindow.h"

// Null until GR_D3D_ResizeSwapChain first creates it; a device reset or release drops it again.
GpuSwapChain* g_SwapChain = nullptr;
// This reference and the view below keep the swap chain's buffer in use, so both are released
// before each resize and fetched again afterwards.
GpuTexture2D* GR_D3D_BackBuffer = nullptr;
GpuRenderTargetView* GR_D3D_BackBufferView = nullptr;
uint32_t GR_D3D_FeatureLevel = 0;
// True from the end of a successful creation or reset until the next loss or release.
bool GR_D3D_ObjectsValid = false;
uint32_t DisplayCreateFlags = 0;
// The size last asked of GR_D3D_ResizeSwapChain, recorded even when there is no device, so that a
// reset can build the chain again.
int32_t BackBufferWidth = 0, BackBufferHeight = 0;
int32_t DisplayWidth = 0, DisplayHeight = 0;
int32_t WindowedWidth = 0, WindowedHeight = 0;
// The windowed size to return to from fullscreen; -1 means none is saved, which
// GR_Display_ApplyWindowChange relies on to notice that fullscreen is being left.
int32_t RestoreWidth = -1, RestoreHeight = -1;
bool KeepWindowPosition = false, SwapChainResizing = false, FullscreenStyleActive = false, WindowNotShown = true;
// Each supported sample count is its own bit: support for 2 and 4 samples gives 2 | 4 = 6.
uint32_t SupportedAAMask = 0;
int32_t AALevel = 0;
// VsyncTimingFailed makes GR_D3D_Present choose its interval from VsyncEnabled alone; it is
// cleared at init, on a window change and when the window moves to another monitor.
bool VsyncEnabled = false, SleepTiming = false, VsyncTimingFailed = false;
int32_t VBlanksPerFrame = 1;
float RefreshRate = 60.0f, CompositionRate = 60.0f;
// The present times are -1 until GR_D3D_WaitForVSync has run, so that no drift is worked out from
// a present that never happened.
int64_t PresentWaitTime = 0, LastPresentTime = -1, PrevPresentTime = -1, TimingDrift = 0;
int64_t PresentCost = 0;
bool KeepAspect = false;
float GR_Display_FramesPerSecond = 60.0f;
GRTexture* GR_FrameTexture = nullptr;

namespace {

constexpr const char* kFile = "Graphics_DisplayM";

// Makes repeated begin and end calls harmless, and tells GR_FrameTexture_Recreate whether the new
// texture has to be bound at once.
bool g_frameBegun = false;
void* g_window = nullptr;
int32_t g_lastMonitor = -1;
int64_t g_waitSamples[60];
int32_t g_waitWrite = 0, g_waitOldest = 0, g_longWaitCount = 0;

// The Provider functions are how the GPU layer reaches the window. They ignore the context
// pointer, as SysWindow is called without a window handle.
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
    g_waitWrite = g_waitOldest = g_longWaitCount = 0;
    memset(g_waitSamples, 0, sizeof g_waitSamples);
}

void ClearTargets(uint32_t flags)
{
    GR_Clear(0, 1.0f, int32_t(flags));
}

// ---- splash renderer ---------------------------------------------------------------------------

void* SplashCreateTexture(const uint8_t* data, size_t size, int32_t* width, int32_t* height)
{
    return GR_Texture_CreateFromBlob(data, size, width, height);
}

void SplashFreeTexture(void* texture)
{
    // Vertices already batched may still refer to the texture, so they are drawn before it is
    // freed.
    GR_Batch_Flush();
    GR_Texture_FreeNative(static_cast<GRTexture*>(texture));
}

void SplashDraw(void* texture, const SplashVertex vertices[4], int32_t windowWidth, int32_t windowHeight)
{
    // The fan is in window-centred coordinates: no view or world transform.
    float identity[16], projection[16];
    Matrix_Identity(identity);
    // The negated height turns the y axis over compared with a positive one.
    Matrix_BuildOrtho(projection, float(windowWidth), -float(windowHeight), 1.0f, 32000.0f);
    GR_Matrix_SetViewProj(identity, identity, projection);
    // Room for 4 vertices of 24 bytes is asked for, so SplashVertex must stay 24 bytes or the copy
    // below would not match. Without room the picture is skipped.
    void* v = GR_Batch_AllocVertices(PR_TRIANGLEFAN, static_cast<GRTexture*>(texture), 24, 4);
    if (v)
        memcpy(v, vertices, sizeof(SplashVertex) * 4);
}

const SplashRenderer kSplashRenderer = {SplashCreateTexture, SplashFreeTexture, SplashDraw};

}  // namespace

// ---- creation ------------------------------------------------------------------------------------

bool GR_D3D_CreateDevice()
{
    g_GR_DeviceInfo.deviceLost = false;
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
    GR_D3D_CheckResult(hr, "", kFile, 231);
    // The result has already gone to GR_D3D_CheckResult, since the caller learns only that
    // creation failed. The globals are set further down, so a failed call leaves them as they
    // were.
    if (Gpu_Failed(hr) || !device)
        return false;
    GR_D3D_Device = device;
    GR_D3D_Context = context;
    GR_D3D_FeatureLevel = device->GetFeatureLevel();
    ErrorConsole_Output("DirectX11: Using hardware device\n");
    return true;
}

// Builds the swap chain on the first call and resizes it on later ones; both ways then fetch the
// back buffer, bind it and clear it to black. Window, size and flags are recorded before the
// device check because GR_D3D_ResetDevice passes them in again. Nothing is returned, so callers
// judge success by g_SwapChain and GR_D3D_BackBufferView.
void GR_D3D_ResizeSwapChain(void* window, int32_t width, int32_t height, uint32_t flags)
{
    g_window = window;
    DisplayCreateFlags = flags;
    BackBufferWidth = width;
    BackBufferHeight = height;
    if (!GR_D3D_Device)
        return;
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    // A swap chain cannot resize while its buffers are referenced, so the target is unbound and
    // both references are dropped first.
    GR_D3D_Context->OMSetRenderTargets(0, nullptr, nullptr);
    Gpu_SafeRelease(GR_D3D_BackBufferView);
    Gpu_SafeRelease(GR_D3D_BackBuffer);
    g_GR_DeviceInfo.backBufferView = nullptr;
    if (g_SwapChain) {
        DebugConsole_Output("Resizing swap chain...\n");
        SwapChainResizing = true;
        GpuResult hr = g_SwapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), GPU_FORMAT_B8G8R8A8_UNORM, 0);
        if (block.fullscreenWanted) {
            // A refused switch to fullscreen is not fatal: fullscreenWanted stays set and only
            // fullscreenActive tells that it did not happen.
            if (Gpu_Failed(g_SwapChain->SetFullscreenState(true))) {
                ErrorConsole_Output("Couldn't set app to fullscreen as it's occluded by something. Will try again later...\n");
                block.fullscreenActive = 0;
            } else {
                block.fullscreenActive = 1;
            }
        } else {
            g_SwapChain->SetFullscreenState(false);
            block.fullscreenActive = 0;
        }
        // The fullscreen switch may have changed the buffers, so the asked size is applied again.
        // After a failed first resize this is skipped, which keeps the first error for the checks
        // below.
        if (!Gpu_Failed(hr))
            hr = g_SwapChain->ResizeBuffers(2, uint32_t(width), uint32_t(height), GPU_FORMAT_B8G8R8A8_UNORM, 0);
        SwapChainResizing = false;
        // The reset drops the chain and calls this method again with the values recorded above,
        // which then takes the creation branch. The nested call has done the binding, so there is
        // nothing left to do here.
        if (hr == GPU_E_DEVICE_REMOVED) {
            GR_D3D_ResetDevice();
            return;
        }
        GR_D3D_CheckResult(hr, "", kFile, 374);
    } else {
        GR_D3D_Context->Flush();
        SysRect monitor;
        if (SysWindow_GetMonitorRect(0, &monitor)) {
            DisplayWidth = monitor.right;
            DisplayHeight = monitor.bottom;
        }
        GpuSwapChainDesc desc;
        desc.width = uint32_t(width);
        desc.height = uint32_t(height);
        desc.format = GPU_FORMAT_B8G8R8A8_UNORM;
        desc.bufferCount = 1;
        desc.windowed = !block.fullscreenWanted;
        GR_D3D_CheckResult(GR_D3D_Device->CreateSwapChain(desc, &g_SwapChain), "pDXGIFactory->CreateSwapChain", kFile, 0);
        // Fullscreen counts as active only if it was wanted and the chain really exists.
        block.fullscreenActive = (block.fullscreenWanted && g_SwapChain) ? 1 : 0;
    }
    if (!g_SwapChain)
        return;
    GR_D3D_CheckResult(g_SwapChain->GetBuffer(0, &GR_D3D_BackBuffer), "g_SwapChain->GetBuffer", kFile, 0);
    if (GR_D3D_BackBuffer)
        GR_D3D_CheckResult(GR_D3D_Device->CreateRenderTargetView(GR_D3D_BackBuffer, &GR_D3D_BackBufferView),
                           "GR_D3D_Device->CreateRenderTargetView", kFile, 0);
    // The description is read back because the viewport and the device info follow the size the
    // chain really has, not the size asked for.
    GpuSwapChainDesc desc;
    g_SwapChain->GetDesc(&desc);
    const GpuViewport vp{0, 0, float(desc.width), float(desc.height), 0, 1};
    GR_D3D_Context->RSSetViewports(1, &vp);
    GR_D3D_Context->OMSetRenderTargets(1, &GR_D3D_BackBufferView, nullptr);
    const float black[4] = {0, 0, 0, 1};
    if (GR_D3D_BackBufferView)
        GR_D3D_Context->ClearRenderTargetView(GR_D3D_BackBufferView, black);
    g_GR_DeviceInfo.backBufferView = GR_D3D_BackBufferView;
    g_GR_DeviceInfo.backBufferWidth = int32_t(desc.width);
    g_GR_DeviceInfo.backBufferHeight = int32_t(desc.height);
    // Marks that no window size is waiting any more; -1 stands for none.
    g_WindowState.pendingWidth = g_WindowState.pendingHeight = -1;
}

bool GR_D3D_CreateDeviceAndSwapChain(void* window, int32_t width, int32_t height, uint32_t flags)
{
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    const bool fullscreen = (flags & DISPLAY_FULLSCREEN) != 0;
    // In fullscreen the given size is kept only for the way back: asked for 1280 by 720 on a 1920
    // by 1080 monitor, RestoreWidth and RestoreHeight hold 1280 and 720, while the client area and
    // swap chain become 1920 by 1080.
    if (fullscreen) {
        RestoreWidth = width;
        RestoreHeight = height;
        Display_GetMonitorRect(&width, &height);
        block.clientWidth = width;
        block.clientHeight = height;
        block.fullscreenWanted = 1;
    } else {
        block.fullscreenWanted = 0;
        block.fullscreenActive = 0;
        WindowedWidth = width;
        WindowedHeight = height;
    }
    FullscreenStyleActive = fullscreen;
    AALevel = 0;
    VsyncEnabled = (flags & DISPLAY_VSYNC) != 0;
    // A failed creation is reported and stops here: nothing can be drawn without a device.
    if (!GR_D3D_CreateDevice())
        return false;
    GR_D3D_ResizeSwapChain(window, width, height, flags);
    // The resize reports no result, so the two objects it should have made are tested. A
    // half-built device is released before giving up.
    if (!g_SwapChain || !GR_D3D_BackBufferView) {
        GR_ReleaseDeviceObjects();
        return false;
    }
    if (!GR_Device_Attach(GR_D3D_Device, GR_D3D_Context, GR_D3D_BackBufferView, nullptr, width, height)) {
        GR_ReleaseDeviceObjects();
        return false;
    }
    // Comes after the attach because the texture needs a working device, and after the client size
    // was stored above because it is sized from that.
    GR_FrameTexture_Create();
    // A new device holds none of the engine's states, so all of them are marked to be sent again.
    StateManager::pending = SM_ALL;
    GR_D3D_ObjectsValid = true;
    Interpolate = (flags & DISPLAY_INTERPOLATE) != 0;
    KeepAspect = (flags & DISPLAY_KEEP_ASPECT) != 0;
    SupportedAAMask = 0;
    // A sample count is kept only when both pixel formats support it: the first loop sets bits and
    // the second removes them. Index 1 stands for 4 samples and sets 2 << 1 = 4; if only the first
    // format takes 8 samples, bit 8 is set and then cleared.
    const uint32_t counts[4] = {2, 4, 8, 16};
    for (int i = 0; i < 4; ++i) {
        uint32_t quality = 0;
        GR_D3D_CheckResult(GR_D3D_Device->CheckMultisampleQualityLevels(GPU_FORMAT_R8G8B8A8_UNORM, counts[i], &quality),
                           "GR_D3D_Device->CheckMultisampleQualityLevels", kFile, 0);
        if (quality)
            SupportedAAMask |= 2u << i;
    }
    for (int i = 0; i < 4; ++i) {
        uint32_t quality = 0;
        GR_D3D_CheckResult(GR_D3D_Device->CheckMultisampleQualityLevels(GPU_FORMAT_B8G8R8A8_UNORM, counts[i], &quality),
                           "GR_D3D_Device->CheckMultisampleQualityLevels", kFile, 0);
        if (!quality)
            SupportedAAMask &= ~(2u << i);
    }
    return true;
}

bool Graphics_Init(void* window, int32_t width, int32_t height, uint32_t flags)
{
    if (!window) {
        ErrorConsole_Output("Graphics_Init :: there is no window to draw into\n");
        return false;
    }
    // The drawing size never exceeds the client area.
    width = std::min(width, g_SharedRunnerBlock.clientWidth);
    height = std::min(height, g_SharedRunnerBlock.clientHeight);
    DisplayDrawWidth = width;
    DisplayDrawHeight = height;
    // The window stays hidden until GR_D3D_Present has something to show.
    WindowNotShown = true;
    VsyncTimingFailed = false;
    LastPresentTime = PrevPresentTime = -1;
    TimingDrift = 0;
    // The monitor the window starts on: only a later move counts as a change.
    g_lastMonitor = SysWindow_GetWindowMonitor();
    ResetWaitRing();
    GR_RenderState_InstallHooks();
    GR_Texture_RegisterChunkReaders();
    // The calls above need no device; those below set states, clear, and create textures, so they
    // must wait until it exists.
    if (!GR_D3D_CreateDeviceAndSwapChain(window, width, height, flags))
        return false;
    float identity[16];
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_Texture_ClearTable();
    g_RenderStateManager.InitDefaults();
    GR_ResetRenderState();
    ClearTargets(1 | 2);
    GR_Batch_Flush();
    // The back buffer's size is used, not width and height, because creation in fullscreen
    // replaced them by the monitor's size in its own copies.
    GR_SetViewport(0, 0, BackBufferWidth, BackBufferHeight);
    GR_SetView2D(0, 0, float(BackBufferWidth), float(BackBufferHeight), 0);
    GR_Texture_CreateWhitePage();
    // Handed over last, since the splash draws through the textures, matrices and batch set up
    // above. Graphics_End takes it back.
    Splash_SetRenderer(&kSplashRenderer);
    return true;
}

// ---- frame texture ---------------------------------------------------------------------------------

void GR_FrameTexture_Create()
{
    if (GR_FrameTexture)
        return;
    // A client area can be 0 in size, but a texture cannot, so each side is at least 1.
    const int32_t w = std::max(g_SharedRunnerBlock.clientWidth, 1), h = std::max(g_SharedRunnerBlock.clientHeight, 1);
    GR_FrameTexture = GR_Texture_CreateNative(w, h, 0, 0x2 | 0x4, 6);
}

void GR_FrameTexture_Recreate()
{
    // If a frame is open, the old texture is the current target and the new one must take its
    // place, or the rest of the frame would have no target of its own.
    const bool bound = g_frameBegun;
    if (GR_FrameTexture) {
        // Batched draws go out first, then the target code lets go of the texture, and only then
        // is it freed. The global is nulled before that because GR_FrameTexture_Create does
        // nothing while it is set.
        GR_Batch_Flush();
        GR_Target_Forget(GR_FrameTexture);
        GRTexture* old = GR_FrameTexture;
        GR_FrameTexture = nullptr;
        GR_Texture_FreeNative(old);
    }
    GR_FrameTexture_Create();
    if (bound)
        GR_Target_Set(0, GR_FrameTexture);
}

// Copies the frame into out, which must hold width * height pixels. The size has to match the
// texture exactly; nothing is scaled or cropped, and a mismatch returns false with out untouched.
bool GR_FrameTexture_Read(uint32_t* out, int32_t width, int32_t height)
{
    if (!GR_D3D_Device || !GR_FrameTexture || !out)
        return false;
    // Draws still waiting in the batch belong to the picture, so they are sent before it is
    // copied.
    GR_Batch_Flush();
    if (!GR_Texture_EnsureGPU(GR_FrameTexture, true, -1) || !GR_FrameTexture->gpu->texture)
        return false;
    GpuTexture2DDesc d = GR_FrameTexture->gpu->desc;
    if (int32_t(d.width) != width || int32_t(d.height) != height)
        return false;
    // The frame texture is a render target that the processor cannot map, so it is copied to a
    // staging texture with read access, which may have no bind flags and only one sample.
    d.usage = GPU_USAGE_STAGING;
    d.bindFlags = 0;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    d.sampleCount = 1;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(GR_D3D_Device->CreateTexture2D(d, nullptr, &staging)))
        return false;
    GR_D3D_Context->CopyResource(staging, GR_FrameTexture->gpu->texture);
    GpuMapped m;
    bool ok = !Gpu_Failed(GR_D3D_Context->Map(staging, 0, GPU_MAP_READ, 0, &m));
    if (ok) {
        // Rows are copied one by one because the mapped rows may be padded: at 100 pixels a row
        // takes 400 bytes in out, while rowPitch may be 512.
        for (uint32_t y = 0; y < d.height; ++y)
            memcpy(out + size_t(y) * d.width, static_cast<uint8_t*>(m.data) + size_t(y) * m.rowPitch, d.width * 4);
        GR_D3D_Context->Unmap(staging, 0);
    }
    staging->Release();
    return ok;
}

// ---- frames ---------------------------------------------------------------------------------------

void GR_D3D_FrameBegin()
{
    // A second call within a frame changes nothing, so targets set since the first one stay bound.
    if (g_frameBegun || !GR_D3D_Device)
        return;
    GR_Target_Set(0, GR_FrameTexture);
    g_frameBegun = true;
}

void GR_D3D_FrameEnd()
{
    if (!g_frameBegun)
        return;
    if (GR_D3D_Device) {
        GR_Batch_Flush();
        GR_Batch_EndFrame();
    }
    // Cleared even when the device is gone; otherwise the next GR_D3D_FrameBegin would return
    // early and never bind the frame texture.
    g_frameBegun = false;
}

bool Start_Frame()
{
    if (!GR_D3D_Device)
        return false;
    GR_D3D_FrameBegin();
    return true;
}

bool End_Frame(bool present)
{
    if (!GR_D3D_Device)
        return false;
    GR_D3D_FrameEnd();
    if (present) {
        const int64_t start = Timing_Time();
        GR_D3D_Present();
        // The wait is taken out so that only the work counts: 9000 units in all with 7000 spent
        // waiting gives a cost of 2000.
        PresentCost = Timing_Time() - start - PresentWaitTime;
    } else {
        // A frame that is not shown still moves the present times and the drift on, so pacing
        // stays in step.
        GR_D3D_WaitForVSync();
        PresentCost = 0;
    }
    return true;
}

void GR_D3D_CopyFrameToBackBuffer()
{
    if (!GR_D3D_Device || !GR_FrameTexture)
        return;
    // The frame texture is about to be read, so it must not stay bound as a target. All four slots
    // are cleared, and the pop at the end brings the old targets back.
    GR_Target_Push();
    for (int32_t slot = 0; slot < 4; ++slot)
        GR_Target_Set(slot, nullptr);
    float saved[3][16], identity[16];
    Matrix_Identity(identity);
    const int order[3] = {MATRIX_WORLD, MATRIX_VIEW, MATRIX_PROJECTION};
    for (int i = 0; i < 3; ++i)
        GR_Matrix_Get(order[i], saved[i]);
    // The corners below are already given in clip space, from -1 to 1, so no transform may act on
    // them.
    GR_Matrix_SetViewProj(identity, identity, identity);
    const GR_UserShader* shader = g_GR_CurrentShader;
    GR_Batch_SetShader(nullptr);
    // This state is changed before the save, so StateBlock_Restore does not bring it back; it is
    // set to 1 by hand after the restore.
    StateBlock_SetRenderState(12, 0);
    StateBlock_Save();
    StateBlock_SetRenderState(24, 15);
    StateBlock_SetRenderState(5, 0);
    StateBlock_SetRenderState(8, 0);
    StateBlock_SetRenderState(1, 0);
    // Zeroed first, so that without a swap chain the viewport is empty rather than random.
    GpuSwapChainDesc desc{};
    if (g_SwapChain)
        g_SwapChain->GetDesc(&desc);
    GR_D3D_SetViewPort(0, 0, int32_t(desc.width), int32_t(desc.height));
    // Two floats, a colour and three floats make the 24 bytes a vertex that the batch is asked for
    // below.
    struct V {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    V* v = static_cast<V*>(GR_Batch_AllocVertices(PR_TRIANGLESTRIP, GR_FrameTexture, 24, 4));
    if (v) {
        // The strip runs bottom left, top left, bottom right, top right. Texture row 0 goes to y =
        // 1, the top of the screen, so the picture stays upright.
        v[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
        v[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
        v[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
        v[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
    }
    // The quad must be drawn while the copy's matrices, states and viewport are still set, so it
    // is flushed before they are put back.
    GR_Batch_Flush();
    GR_Matrix_SetViewProj(saved[0], saved[1], saved[2]);
    StateBlock_Restore();
    StateBlock_SetRenderState(12, 1);
    GR_Batch_SetShader(shader);
    GR_D3D_SetViewPort(0, 0, BackBufferWidth, BackBufferHeight);
    GR_Target_Pop();
}

bool GR_D3D_Present()
{
    // Having nothing to present is not treated as an error; every path returns true.
    if (!GR_D3D_Device || !g_SwapChain)
        return true;
    if (WindowNotShown) {
        SysWindow_Show();
        // The message queue is run after showing the window so that it can handle being shown
        // before the first picture arrives.
        const int times = (DisplayCreateFlags & DISPLAY_SHOW_ONCE) ? 1 : 10;
        for (int i = 0; i < times; ++i)
            ProcessMessages();
        WindowNotShown = false;
    }
    GR_D3D_CopyFrameToBackBuffer();
    PresentWaitTime = 0;
    // At 1 a display change is due, as GR_SetVsync and GR_SetAALevel request it, so this frame is
    // copied but not presented.
    if (DisplayChangeCountdown != 1) {
        uint32_t interval;
        if (SleepTiming || VsyncTimingFailed) {
            // With sleep timing the engine does its own pacing, so the swap waits for the display
            // only if vsync was asked for.
            interval = VsyncEnabled ? 1 : 0;
        } else {
            const int64_t start = Timing_Time();
            const bool selfPaced = GR_D3D_WaitForVSync();
            PresentWaitTime = Timing_Time() - start;
            // The interval is 0 only when GR_D3D_WaitForVSync returned true and VBlanksPerFrame is
            // 0. In all other cases the swap itself waits for one blank.
            interval = (!selfPaced || VBlanksPerFrame != 0) ? 1 : 0;
        }
        const GpuResult hr = g_SwapChain->Present(interval, 0);
        if (hr == GPU_E_DEVICE_REMOVED)
            GR_D3D_ResetDevice();
        else
            GR_D3D_CheckResult(hr, "", kFile, 2087);
    }
    // Refresh tracking: a change of monitor re-enables the vertical-blank pacing.
    const int32_t monitor = SysWindow_GetWindowMonitor();
    // A failure of the blank timing is tied to the monitor it happened on, so a move to another
    // one gives it a new chance.
    if (monitor != g_lastMonitor) {
        g_lastMonitor = monitor;
        VsyncTimingFailed = false;
        ResetWaitRing();
    }
    SysDisplayMode mode;
    if (SysWindow_GetCurrentDisplayMode(monitor, &mode) && mode.refreshRate > 0) {
        const float rate = float(mode.refreshRate);
        // The larger rate is divided by the smaller, so the test works both ways. Differences up
        // to 1% are ignored: 144 to 143 gives 1.007 and keeps the old rate, 60 to 75 gives 1.25
        // and is taken over.
        const float ratio = rate > RefreshRate ? rate / RefreshRate : RefreshRate / rate;
        if (ratio > 1.01f)
            RefreshRate = rate;
    }
    CompositionRate = RefreshRate;
    return true;
}

// Despite its name it does not wait: it decides whether the frame is already paced and updates the
// times the next call compares with. True means no blank is needed; false means a display change
// is due or blank timing is not available, which also switches to sleep timing.
bool GR_D3D_WaitForVSync()
{
    PrevPresentTime = LastPresentTime;
    const int64_t now = Timing_Time();
    if (LastPresentTime == -1)
        LastPresentTime = now;
    // Frame and refresh length in millionths of a second: 60 frames a second give 16666. The lower
    // limit of 1 prevents a division by zero.
    const int64_t frame = int64_t(1000000.0f / std::max(GR_Display_FramesPerSecond, 1.0f));
    const int64_t refresh = int64_t(1000000.0f / std::max(RefreshRate, 1.0f));
    bool result;
    if (DisplayChangeCountdown == 1) {
        result = false;
    } else if (VBlanksPerFrame < 1) {
        // With no blanks asked for per frame, there is nothing to wait for.
        result = true;
    } else if (now - LastPresentTime - TimingDrift >= frame) {
        // The frame's time has passed already: with no drift, 20000 since the last present is more
        // than 16666.
        result = true;
    } else {
        // No output can be asked for its vertical blank here.
        ErrorConsole_Output("Vsync timing not supported in this output configuration - reverting to sleep-based timing\n");
        VsyncTimingFailed = true;
        ResetWaitRing();
        result = false;
    }
    LastPresentTime = Timing_Time();
    // The drift is the due time minus the real one. With the last present at 0 and a frame of
    // 16666, presenting at 17000 gives -334, and the test above then counts the next frame as due
    // 334 sooner. The clamp to one refresh keeps a long stall from being made up over many frames.
    if (PrevPresentTime != -1)
        TimingDrift = std::clamp(PrevPresentTime + TimingDrift + frame - LastPresentTime, -refresh, refresh);
    return result;
}

// ---- display changes ---------------------------------------------------------------------------------

bool GR_Display_ApplyWindowChange()
{
    // Brings window, swap chain and frame texture in line with fullscreenWanted and the pending
    // size. It first works out whether fullscreen is being entered, kept or left, then changes the
    // window, and only then rebuilds what depends on its size.
    SharedRunnerBlock& block = g_SharedRunnerBlock;
    WindowState& ws = g_WindowState;
    VsyncTimingFailed = false;
    const bool wanted = block.fullscreenWanted != 0;
    bool leaving = false;
    // A saved size means that the window went fullscreen earlier. It becomes the pending size
    // unless another one was asked for meanwhile, and is then forgotten so that it is used only
    // once.
    if (!wanted && RestoreWidth >= 0) {
        if (ws.pendingWidth < 0) {
            ws.pendingWidth = RestoreWidth;
            ws.pendingHeight = RestoreHeight;
        }
        RestoreWidth = RestoreHeight = -1;
        leaving = true;
    } else {
        leaving = !wanted && block.fullscreenActive;
    }
    // Already fullscreen and still wanted: the window is left alone and the current back buffer
    // size is used again.
    const bool stays = wanted && block.fullscreenActive;
    const int32_t pendingW = ws.pendingWidth >= 0 ? ws.pendingWidth : BackBufferWidth;
    const int32_t pendingH = ws.pendingHeight >= 0 ? ws.pendingHeight : BackBufferHeight;
    // Without a pending size the back buffer's own size is compared with itself, so it counts as
    // unchanged and the window keeps its position instead of being centred.
    const bool unchanged = stays || (pendingW == BackBufferWidth && pendingH == BackBufferHeight);
    if (unchanged)
        KeepWindowPosition = true;
    int32_t width = BackBufferWidth, height = BackBufferHeight;
    if (wanted) {
        if (!stays) {
            FullscreenStyleActive = true;
            // Saved before the switch, while the windowed size is still known. A size asked for
            // but not yet applied is preferred, so it takes effect on leaving fullscreen.
            RestoreWidth = ws.pendingWidth >= 0 ? ws.pendingWidth : WindowedWidth;
            RestoreHeight = ws.pendingHeight >= 0 ? ws.pendingHeight : WindowedHeight;
            SysWindow_SetFullscreen(true);
            Display_GetMonitorRect(&width, &height);
            DisplayWidth = width;
            DisplayHeight = height;
            DebugConsole_Output("Resizing fullscreen window...\n");
        }
    } else {
        if (leaving) {
            SysWindow_SetFullscreen(false);
            FullscreenStyleActive = false;
        }
        if (!unchanged) {
            width = ws.pendingWidth >= 0 ? ws.pendingWidth : WindowedWidth;
            height = ws.pendingHeight >= 0 ? ws.pendingHeight : WindowedHeight;
        } else if (leaving) {
            width = WindowedWidth;
            height = WindowedHeight;
        }
        WindowedWidth = width;
        WindowedHeight = height;
        int32_t x = 0, y = 0;
        SysWindow_GetPosition(&x, &y);
        // Set before the resize, so that the size message it causes is marked as the engine's own.
        ws.ignoreNextSize = true;
        SysWindow_SetClientSize(width, height);
        if (KeepWindowPosition) {
            SysWindow_SetPosition(x, y);
        } else {
            DebugConsole_Output("Resizing window...\n");
            SysWindow_SetPosition(SYSWINDOW_CENTRED, SYSWINDOW_CENTRED);
        }
    }
    // Stored before the frame texture is made again below, because that takes its size from here.
    block.clientWidth = width;
    block.clientHeight = height;
    GR_D3D_ResizeSwapChain(g_window, width, height, DisplayCreateFlags);
    KeepWindowPosition = false;
    GR_FrameTexture_Recreate();
    GR_SetDisplaySize(width, height);
    ClearTargets(1 | 2);
    // The swap chain resize clears the pending size only when it runs to its end, so its early
    // returns are covered here.
    if (!stays)
        ws.pendingWidth = ws.pendingHeight = -1;
    return true;
}

bool Graphics_ApplyDisplayChange()
{
    GR_Display_ApplyWindowChange();
    ClearTargets(1 | 2);
    GR_ResetRenderState();
    return true;
}

// Applies a pending size to the window right away, keeping its position. It does nothing in
// fullscreen, without a window or with no size pending. The pending size is kept, so the swap
// chain can still follow in the later display change.
void Window_ResizeToClient()
{
    const WindowState& ws = g_WindowState;
    if (g_SharedRunnerBlock.fullscreenWanted || g_SharedRunnerBlock.fullscreenActive || ws.pendingWidth < 0 ||
        !SysWindow_Exists())
        return;
    int32_t x = 0, y = 0;
    SysWindow_GetPosition(&x, &y);
    g_WindowState.ignoreNextSize = true;
    SysWindow_SetClientSize(ws.pendingWidth, ws.pendingHeight);
    SysWindow_SetPosition(x, y);
    GR_SetDisplaySize(ws.pendingWidth, ws.pendingHeight);
}

void Window_UpdateSize()
{
    Window_ResizeToClient();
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
    // Levels other than 2, 4, 8 and 16, and those the device lacks, turn antialiasing off: with a
    // mask of 6, level 4 is kept while 8 and 3 become 0.
    AALevel = (bit && (SupportedAAMask & uint32_t(bit))) ? level : 0;
    g_GR_DeviceInfo.multisampleCount = AALevel;
    // Asks for a display change; until it is done GR_D3D_Present shows nothing new.
    DisplayChangeCountdown = 1;
}

void GR_SetVsync(bool on)
{
    VsyncEnabled = on;
    DisplayChangeCountdown = 1;
}

int32_t Display_GetWidth()
{
    return DisplayWidth;
}

int32_t Display_GetHeight()
{
    return DisplayHeight;
}

int32_t WindowState_GetWidth()
{
    return g_SharedRunnerBlock.clientWidth;
}

int32_t WindowState_GetHeight()
{
    return g_SharedRunnerBlock.clientHeight;
}

// Gives the size of the monitor the window is on, or else the desktop mode's. If neither can be
// read, both outputs keep their values, so callers must set them beforehand.
void Display_GetMonitorRect(int32_t* width, int32_t* height)
{
    // Monitors may lie anywhere on the desktop, so the size is the difference of the edges: from
    // 1920 to 3840 is 1920 wide.
    SysRect r;
    if (SysWindow_GetMonitorRect(SysWindow_GetWindowMonitor(), &r)) {
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return;
    }
    SysDisplayMode mode;
    if (SysWindow_GetDesktopDisplayMode(0, &mode)) {
        *width = mode.width;
        *height = mode.height;
    }
}

int32_t Display_GetMouseX()
{
    int32_t x = 0;
    SysWindow_GetDesktopMousePosition(&x, nullptr);
    return x;
}

int32_t Display_GetMouseY()
{
    int32_t y = 0;
    SysWindow_GetDesktopMousePosition(nullptr, &y);
    return y;
}

void Display_SetMouse(int32_t x, int32_t y)
{
    // The pointer is moved only while the window has the focus, so other programs are not
    // disturbed.
    if (g_SharedRunnerBlock.focus)
        SysWindow_SetDesktopMousePosition(x, y);
}

void GR_Display_Prepare() {}

// ---- loss and release ------------------------------------------------------------------------------

void GR_D3D_ResetDevice()
{
    // Rebuilds everything on a new device after the old one was lost. Textures and the frame
    // texture go first, then the views and the swap chain, and the device itself last, since the
    // others were made from it.
    GR_D3D_ObjectsValid = false;
    GR_Texture_FlushAll(true);
    if (GR_FrameTexture) {
        GR_Target_Forget(GR_FrameTexture);
        GRTexture* frame = GR_FrameTexture;
        GR_FrameTexture = nullptr;
        GR_Texture_FreeNative(frame);
    }
    // Kept in a local, so the device can still be released whatever the detach does to the global.
    GpuDevice* device = GR_D3D_Device;
    GR_Device_Detach();
    Gpu_SafeRelease(GR_D3D_BackBufferView);
    Gpu_SafeRelease(GR_D3D_BackBuffer);
    Gpu_SafeRelease(g_SwapChain);
    if (device)
        device->Release();
    GR_D3D_Device = nullptr;
    GR_D3D_Context = nullptr;
    // On failure the globals stay null, and the frame methods then return early instead of
    // drawing.
    if (!GR_D3D_CreateDevice())
        return;
    GR_D3D_ResizeSwapChain(g_window, BackBufferWidth, BackBufferHeight, DisplayCreateFlags);
    // Attached only after the swap chain has been built again, because the new back buffer view is
    // passed along.
    if (!GR_Device_Attach(GR_D3D_Device, GR_D3D_Context, GR_D3D_BackBufferView, nullptr, BackBufferWidth, BackBufferHeight))
        return;
    GR_FrameTexture_Create();
    StateManager::pending = SM_ALL;
    GR_D3D_ObjectsValid = true;
}

// Also cleans up after a creation that stopped halfway, so each part is tested or released only if
// it is there, and a second call finds nothing to do.
void GR_ReleaseDeviceObjects()
{
    g_frameBegun = false;
    if (GR_FrameTexture) {
        GR_Target_Forget(GR_FrameTexture);
        GRTexture* frame = GR_FrameTexture;
        GR_FrameTexture = nullptr;
        GR_Texture_FreeNative(frame);
    }
    GpuDevice* device = GR_D3D_Device;
    // Textures are dropped and the device detached only if both device and context were made.
    if (GR_D3D_Device && GR_D3D_Context) {
        GR_Texture_FlushAll(true);
        GR_Device_Detach();
    }
    Gpu_SafeRelease(GR_D3D_BackBufferView);
    Gpu_SafeRelease(GR_D3D_BackBuffer);
    Gpu_SafeRelease(g_SwapChain);
    if (device)
        device->Release();
    GR_D3D_Device = nullptr;
    GR_D3D_Context = nullptr;
    g_GR_DeviceInfo.backBufferView = nullptr;
    GR_D3D_ObjectsValid = false;
}

// The white page is freed while the device still exists, and the splash renderer and batch hooks
// are removed so that nothing calls back into released graphics.
void Graphics_End()
{
    GR_Texture_FreeWhitePage();
    GR_ReleaseDeviceObjects();
    Splash_SetRenderer(nullptr);
    GR_Batch_SetRenderStateHooks(nullptr);
}
