// The frame's way to the window: the back buffer or the frame texture.
#include "render/Graphics_Frame.h"

#include <algorithm>
#include <cstring>

#include "platform/MemoryManager.h"
#include "render/Graphics_TextureObject.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// Alpha bits the back buffer must keep for blends and reads to match the frame texture's.
constexpr uint32_t kFrameAlphaBits = 8;
// The probe's colour: near black, so that a swap that shows it shows nothing.
constexpr uint8_t kFrameProbe[4] = {1, 2, 3, 4};
// Frames between tries of a drawable that was too small, at most.
constexpr int32_t kFrameProbeGapMax = 256;

// The frame texture, when its GPU copy (made by the display before the frame
// begins) can stand in for the back buffer.
GRTexture* FrameTextureReady()
{
    GRTexture* frame = g_Render.display.frameTexture;
    if (!frame || !frame->gpu || frame->gpu->generation != g_Render.device.info.generation || !frame->gpu->texture ||
        !frame->gpu->target || frame->gpu->multisample)
        return nullptr;
    return frame;
}

// Copies the clipped rectangle of the back buffer into `out` (w x h, red first).
bool FrameReadInto(uint8_t* out, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GpuTexture2D* back = g_Render.display.backBuffer;
    GpuContext* ctx = g_Render.device.context;
    if (!back || !ctx)
        return false;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t cw = int32_t(std::min<int64_t>(int64_t(x) + w, back->desc.width) - x0);
    const int32_t ch = int32_t(std::min<int64_t>(int64_t(y) + h, back->desc.height) - y0);
    if (cw <= 0 || ch <= 0)
        return false;
    GpuTexture2DDesc d;
    d.width = uint32_t(cw);
    d.height = uint32_t(ch);
    d.format = back->desc.format;
    d.usage = GPU_USAGE_STAGING;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    GpuTexture2D* staging = nullptr;
    if (Gpu_Failed(g_Render.device.gpu->CreateTexture2D(d, nullptr, &staging)))
        return false;
    const GpuBox box{uint32_t(x0), uint32_t(y0), 0, uint32_t(x0 + cw), uint32_t(y0 + ch), 1};
    ctx->CopySubresourceRegion(staging, 0, 0, 0, 0, back, 0, &box);
    GpuMapped m;
    const bool ok = !Gpu_Failed(ctx->Map(staging, 0, GPU_MAP_READ, 0, &m));
    if (ok) {
        const bool bgra = back->desc.format == GPU_FORMAT_B8G8R8A8_UNORM;
        const int32_t skipX = x0 - x, skipY = y0 - y;
        for (int32_t row = 0; row < ch; ++row) {
            const uint8_t* from = static_cast<const uint8_t*>(m.data) + size_t(row) * m.rowPitch;
            uint8_t* to = out + (size_t(row + skipY) * size_t(w) + size_t(skipX)) * 4;
            for (int32_t i = 0; i < cw; ++i, from += 4, to += 4) {
                to[0] = bgra ? from[2] : from[0];
                to[1] = from[1];
                to[2] = bgra ? from[0] : from[2];
                to[3] = from[3];
            }
        }
        ctx->Unmap(staging, 0);
    }
    staging->Release();
    return ok;
}

// Fills the back buffer with the probe's colour, reads the pixel at (x, y) and
// clears it black again: whether the pixel kept the colour.
bool ProbePixel(int32_t x, int32_t y, bool swap)
{
    GR_DisplayState& d = g_Render.display;
    GpuContext* ctx = g_Render.device.context;
    float colour[4];
    for (int i = 0; i < 4; ++i)
        colour[i] = float(kFrameProbe[i]) / 255.0f;
    ctx->ClearRenderTargetView(d.backBufferView, colour);
    if (swap)
        d.swapChain->Present(0, 0);
    uint8_t pixel[4] = {};
    const bool kept = FrameReadInto(pixel, x, y, 1, 1) && memcmp(pixel, kFrameProbe, 4) == 0;
    const float black[4] = {0, 0, 0, 1};
    ctx->ClearRenderTargetView(d.backBufferView, black);
    return kept;
}

// Whether the window's drawable is as large as the buffers say: a window
// larger than its screen may be given a smaller one, and the pixels beyond it
// are lost. Probed at each new size through the corner farthest from the
// drawable's origin (the bottom left): the top right. A window system may
// resize the drawable some frames after the window, so a failed probe is
// tried again after 1, 2, 4, ... frames (at most kFrameProbeGapMax apart).
bool BackBufferHoldsWholeFrame()
{
    const GR_DisplayState& d = g_Render.display;
    GR_FramePath& f = g_Render.display.framePath;
    const int32_t w = int32_t(d.backBuffer->desc.width), h = int32_t(d.backBuffer->desc.height);
    if (f.probedWidth != w || f.probedHeight != h) {
        f.probedWidth = w;
        f.probedHeight = h;
        f.probeGap = 1;
        f.probeIn = 0;
    } else if (f.wholeFrameFits || --f.probeIn > 0) {
        return f.wholeFrameFits;
    }
    f.wholeFrameFits = ProbePixel(w - 1, 0, false);
    if (!f.wholeFrameFits) {
        f.probeIn = f.probeGap;
        f.probeGap = std::min(f.probeGap * 2, kFrameProbeGapMax);
    }
    return f.wholeFrameFits;
}

bool FrameFitsBackBuffer()
{
    const GR_DisplayState& d = g_Render.display;
    if (d.framePath.backBufferUsable != 1 || !d.swapChain || !d.backBuffer || !d.backBufferView || !g_Render.device.context)
        return false;
    const GRTexture* frame = FrameTextureReady();
    return frame && int32_t(d.backBuffer->desc.width) == frame->width && int32_t(d.backBuffer->desc.height) == frame->height &&
           BackBufferHoldsWholeFrame();
}

// Whether a target entry is the frame: the back buffer (nothing bound) while
// the frame is there, else the frame texture in slot 0.
bool FrameIsTargetEntry(const GR_TargetEntry& e, bool inBackBuffer)
{
    if (inBackBuffer)
        return !e.colour[0] && !e.colour[1] && !e.colour[2] && !e.colour[3] && !e.depth;
    return e.colour[0] && e.colour[0] == g_Render.display.frameTexture;
}

bool FrameIsTarget()
{
    return FrameIsTargetEntry(g_Render.targets.stack[g_Render.targets.depth], g_Render.display.framePath.inBackBuffer);
}

}  // namespace

void GR_Frame_ProbeBackBuffer()
{
    GR_DisplayState& d = g_Render.display;
    GR_FramePath& f = d.framePath;
    if (f.backBufferUsable >= 0 || !d.windowNotShown) {
        if (d.swapChain)  // a swap chain made again (a lost device) keeps the first answer
            d.swapChain->SetKeepsContents(f.backBufferUsable == 1);
        return;
    }
    f.backBufferUsable = 0;
    if (!d.swapChain || !d.backBuffer || !d.backBufferView || !g_Render.device.context ||
        d.swapChain->AlphaBits() < kFrameAlphaBits)
        return;
    f.backBufferUsable = ProbePixel(0, 0, true) ? 1 : 0;
    d.swapChain->SetKeepsContents(f.backBufferUsable == 1);
}

GRTexture* GR_Frame_Begin()
{
    GR_FramePath& f = g_Render.display.framePath;
    const bool needed = f.textureNeeded || f.textureAhead;
    f.textureNeeded = false;
    f.depthClearPending = false;
    f.inBackBuffer = !needed && FrameFitsBackBuffer();
    if (!f.inBackBuffer)
        f.textureAhead = true;
    return f.inBackBuffer ? nullptr : g_Render.display.frameTexture;
}

GRTexture* GR_Frame_Target()
{
    return g_Render.display.framePath.inBackBuffer ? nullptr : g_Render.display.frameTexture;
}

bool GR_Frame_InBackBuffer()
{
    return g_Render.display.framePath.inBackBuffer;
}

void GR_Frame_UseTexture()
{
    GR_DisplayState& d = g_Render.display;
    GR_FramePath& f = d.framePath;
    f.textureNeeded = true;
    GRTexture* frame = FrameTextureReady();
    if (!f.inBackBuffer || !frame)
        return;  // already there, or (its device lost meanwhile) nowhere to go
    f.inBackBuffer = false;
    f.textureAhead = true;
    GpuContext* ctx = g_Render.device.context;
    ctx->CopySubresourceRegion(frame->gpu->texture, 0, 0, 0, 0, d.backBuffer, 0, nullptr);
    if (f.depthClearPending && frame->gpu->depthView)
        ctx->ClearDepthStencilView(frame->gpu->depthView, GPU_CLEAR_DEPTH | GPU_CLEAR_STENCIL, 1.0f, 0);
    f.depthClearPending = false;
    // Every entry that stood for the frame names the frame texture now, and
    // the current one is bound again if it was one.
    const bool current = FrameIsTargetEntry(g_Render.targets.stack[g_Render.targets.depth], true);
    for (int32_t i = 0; i <= g_Render.targets.depth && i < GR_TARGET_STACK; ++i) {
        GR_TargetEntry& e = g_Render.targets.stack[i];
        if (FrameIsTargetEntry(e, true))
            e.colour[0] = e.depth = frame;
    }
    if (current) {
        GpuRenderTargetView* views[4] = {frame->gpu->target};
        ctx->OMSetRenderTargets(4, views, frame->gpu->depthView);
    }
}

void GR_Frame_BeforeDraw(const GpuPixelShader* shader)
{
    const StateBlock& b = g_Render.stateBlock;
    if (!(b.depthTestEnable || b.stencilEnable || (shader && shader->ReadsWindowY())))
        return;
    if (FrameIsTarget())
        GR_Frame_UseTexture();
}

void GR_Frame_BeforeExtraTarget()
{
    if (FrameIsTarget())
        GR_Frame_UseTexture();
}

void GR_Frame_NoteDepthClear()
{
    GR_FramePath& f = g_Render.display.framePath;
    if (f.inBackBuffer && FrameIsTarget())
        f.depthClearPending = true;
}

bool GR_Frame_CopyIn(GRTexture* source, int32_t w, int32_t h)
{
    const GR_DisplayState& d = g_Render.display;
    if (!d.framePath.inBackBuffer || !d.backBuffer || !FrameIsTarget() || !source || !g_Render.device.context)
        return false;
    if (!source->gpu || !source->gpu->texture || source->gpu->multisample)
        return false;
    if (w > int32_t(d.backBuffer->desc.width) || h > int32_t(d.backBuffer->desc.height) ||
        Gpu_FormatBytes(source->gpu->texture->desc.format) != Gpu_FormatBytes(d.backBuffer->desc.format))
        return false;
    const GpuBox box{0, 0, 0, uint32_t(w), uint32_t(h), 1};
    g_Render.device.context->CopySubresourceRegion(d.backBuffer, 0, 0, 0, 0, source->gpu->texture, 0, &box);
    return true;
}

void GR_Frame_NoteCopiedIn()
{
    g_Render.display.framePath.textureAhead = false;
}

uint8_t* GR_Frame_ReadBackBuffer(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(w) * size_t(h) * 4));
    if (!FrameReadInto(block, x, y, w, h)) {
        MEM_FREE(block);
        return nullptr;
    }
    return block;
}
