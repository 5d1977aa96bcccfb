#include "render/Graphics_PixelCopy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/VM_Trunc.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

namespace {

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
constexpr GR_ReportSite kStagingTextureReport = {"GR_D3D_Device->CreateTexture2D", "Graphics_FunctionsM", 280};
constexpr GR_ReportSite kMapStagingReport = {"GR_D3D_Context->Map", "Graphics_FunctionsM", 297};

GR_PixelViewQuery g_pixelViewQuery = nullptr;

// The largest block a read-back gives: its users (bitmaps, buffers) count bytes in an int32.
constexpr uint64_t kMaxReadBytes = INT32_MAX;

// The part of (x, y, w, h) inside the texture; false when it is empty.
struct PixelClip {
    int32_t x0, y0, cw, ch;
};

bool PixelCopy_Clip(const GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h, PixelClip* c)
{
    c->x0 = std::max(x, 0);
    c->y0 = std::max(y, 0);
    c->cw = int32_t(std::min<int64_t>(int64_t(x) + w, t->width) - c->x0);
    c->ch = int32_t(std::min<int64_t>(int64_t(y) + h, t->height) - c->y0);
    return c->cw > 0 && c->ch > 0;
}

// The texture's GPU copy made ready to be read or written, its multisampled
// buffer (anti-aliasing on) resolved over it when drawn into since the last
// resolve.
bool PixelCopy_Ready(GRTexture* t)
{
    return GR_Texture_EnsureGPU(t, true, -1) && t->gpu->texture;
}

// A multisampled target (anti-aliasing on) is drawn into its multisampled
// buffer, which is resolved over its texture before the texture is read or
// sampled: pixels written into the texture alone would be lost at the next
// draw. They go into the buffer as well, copied from a texture of them into
// every sample of each pixel. A draw would pass them through the shader, and
// both it and the resolve change float bits on the way (subnormal numbers
// flushed, infinities made NaN): the texture, resolved before the write,
// takes the pixels as they are and is read as it is until the next draw.
void PixelCopy_WriteIntoMultisampled(GRTexture* t, const void* pixels, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GR_CopyBox c;
    if (!GR_CopyBox_Clip(t->width, t->height, w, h, x, y, 0, 0, w, h, &c))
        return;
    const size_t bytes = size_t(w) * size_t(h) * GR_Texture_BytesPerPixel(t->format);
    GRTexture* block = GR_Texture_CreateFromPixels(pixels, bytes, w, h, t->format);
    if (!block)
        return;
    if (GR_Texture_EnsureGPU(block, false, -1) && block->gpu->texture) {
        const GpuBox box{uint32_t(c.sx), uint32_t(c.sy), 0, uint32_t(c.sx + c.w), uint32_t(c.sy + c.h), 1};
        g_Render.device.context->CopySubresourceRegion(t->gpu->multisample, 0, uint32_t(c.x), uint32_t(c.y), 0,
                                                       block->gpu->texture, 0, &box);
    }
    GR_Texture_FreeNative(block);
}

}  // namespace

uint8_t* GR_Texture_ReadPixels(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GR_Batch_Flush();
    PixelClip c;
    if (!t || w <= 0 || h <= 0 || !PixelCopy_Clip(t, x, y, w, h, &c))
        return nullptr;
    const size_t bpp = GR_Texture_BytesPerPixel(t->format);
    if (uint64_t(w) * uint64_t(h) * bpp > kMaxReadBytes) {
        ErrorConsole_Output("Trying to read %d x %d pixels back: more than one block can hold\n", w, h);
        return nullptr;
    }
    if (!PixelCopy_Ready(t))
        return nullptr;
    // The staging copy holds only the part inside the texture: a rectangle reaching far
    // off it (wider than any texture can be) still reads what lies inside.
    GpuTexture2DDesc d;
    d.width = uint32_t(c.cw);
    d.height = uint32_t(c.ch);
    d.format = t->gpu->desc.format;
    d.usage = GPU_USAGE_STAGING;
    d.cpuAccess = GPU_CPU_ACCESS_READ;
    GpuTexture2D* staging = nullptr;
    const GpuResult made = g_Render.device.gpu->CreateTexture2D(d, nullptr, &staging);
    GR_CheckHResult(made, kStagingTextureReport);
    if (Gpu_Failed(made))
        return nullptr;
    const GpuBox box{uint32_t(c.x0), uint32_t(c.y0), 0, uint32_t(c.x0 + c.cw), uint32_t(c.y0 + c.ch), 1};
    g_Render.device.context->CopySubresourceRegion(staging, 0, 0, 0, 0, t->gpu->texture, 0, &box);
    GpuMapped m;
    uint8_t* block = nullptr;
    const GpuResult mapped = g_Render.device.context->Map(staging, 0, GPU_MAP_READ, 0, &m);
    GR_CheckHResult(mapped, kMapStagingReport);
    if (!Gpu_Failed(mapped)) {
        block = static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(w) * size_t(h) * bpp));
        const int32_t skipX = std::max(-x, 0), skipY = std::max(-y, 0);
        for (int32_t i = 0; block && i < c.ch; ++i)
            memcpy(block + bpp * (size_t(w) * size_t(i + skipY) + size_t(skipX)), static_cast<uint8_t*>(m.data) + size_t(i) * m.rowPitch,
                   size_t(c.cw) * bpp);
        g_Render.device.context->Unmap(staging, 0);
    }
    staging->Release();
    return block;
}

uint8_t* GR_Screen_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format)
{
    GR_Batch_Flush();
    GRTexture* frame = g_Render.display.frameTexture;
    if (!frame)
        return nullptr;
    if (format)
        *format = int32_t(frame->format);
    if (GR_Frame_InBackBuffer())
        return GR_Frame_ReadBackBuffer(x, y, w, h);
    return GR_Texture_ReadPixels(frame, x, y, w, h);
}

void GR_Texture_WritePixels(const void* pixels, GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GR_Batch_Flush();
    PixelClip c;
    if (!pixels || !t || w <= 0 || h <= 0 || !PixelCopy_Clip(t, x, y, w, h, &c))
        return;
    if (!PixelCopy_Ready(t))
        return;
    if (t->gpu->multisample)
        PixelCopy_WriteIntoMultisampled(t, pixels, x, y, w, h);
    const size_t bpp = GR_Texture_BytesPerPixel(t->format);
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    if (x >= 0 && y >= 0 && c.cw == w && c.ch == h) {
        const GpuBox box{uint32_t(x), uint32_t(y), 0, uint32_t(x + w), uint32_t(y + h), 1};
        g_Render.device.context->UpdateSubresource(t->gpu->texture, 0, &box, src, uint32_t(size_t(w) * bpp), 0);
        return;
    }
    for (int32_t i = 0; i < c.ch; ++i) {
        const GpuBox box{uint32_t(c.x0), uint32_t(c.y0 + i), 0, uint32_t(c.x0 + c.cw), uint32_t(c.y0 + i + 1), 1};
        const uint8_t* row = src + bpp * (size_t(std::max(-y, 0) + i) * size_t(w) + size_t(std::max(-x, 0)));
        g_Render.device.context->UpdateSubresource(t->gpu->texture, 0, &box, row, uint32_t(size_t(c.cw) * bpp), 0);
    }
}

bool GR_CopyBox_Clip(int32_t destW, int32_t destH, int32_t sourceW, int32_t sourceH, int32_t x, int32_t y, int32_t sx,
                     int32_t sy, int32_t w, int32_t h, GR_CopyBox* out)
{
    int64_t left = sx, top = sy, dx = x, dy = y, cw = w, ch = h;
    if (left < 0)
        dx -= left, cw += left, left = 0;
    if (top < 0)
        dy -= top, ch += top, top = 0;
    if (dx < 0)
        left -= dx, cw += dx, dx = 0;
    if (dy < 0)
        top -= dy, ch += dy, dy = 0;
    cw = std::min({cw, int64_t(sourceW) - left, int64_t(destW) - dx});
    ch = std::min({ch, int64_t(sourceH) - top, int64_t(destH) - dy});
    if (cw <= 0 || ch <= 0)
        return false;
    *out = {int32_t(dx), int32_t(dy), int32_t(left), int32_t(top), int32_t(cw), int32_t(ch)};
    return true;
}

void GR_Texture_CopyRect(GRTexture* d, int32_t x, int32_t y, GRTexture* s, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    GR_CopyBox c;
    if (!d || !s || !GR_CopyBox_Clip(d->width, d->height, s->width, s->height, x, y, sx, sy, sw, sh, &c))
        return;
    GR_Batch_Flush();
    // The copy's own 2D view also sets the view area, its bounds and the
    // projection's record: they are put back with the matrices, or the area
    // of the destination would stand for the view game code set (the next
    // target change saves it, tiled draws lay their tiles over its bounds).
    float saved[5][16];
    memcpy(saved, g_Render.matrices.table, sizeof saved);
    const GR_ViewState savedView = g_Render.view;
    const GR_ProjectionState savedProjection = g_Render.projection;
    GR_SetViewProjection2D(0.0f, 0.0f, float(d->width), float(d->height), 0.0f);
    // Drawn 1:1 into the whole destination: the viewport may be a view's port
    // (the application surface while a view is drawn), which would move and
    // scale the copy into it.
    GR_SetViewport(0, 0, d->width, d->height);
    const float fx = float(c.x), fy = float(c.y), fw = float(c.w), fh = float(c.h);
    const float corners[4][2] = {{fx, fy}, {fx + fw, fy}, {fx + fw, fy + fh}, {fx, fy + fh}};
    const float u0 = float(c.sx) / float(s->width), v0 = float(c.sy) / float(s->height);
    const float u1 = float(c.sx + c.w) / float(s->width), v1 = float(c.sy + c.h) / float(s->height);
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // The quad lies at depth 0, midway between the 2D view's planes, whatever
    // the draw depth is: at the near end of the depth range it is clipped away.
    g_Render.view.depth = 0.0f;
    GR_Texture_AddQuad(s, corners, uv, white);
    GR_Batch_Flush();
    for (int32_t i = 0; i < 5; ++i)
        GR_Matrix_Set(i, saved[i]);
    g_Render.view = savedView;
    g_Render.projection = savedProjection;
    GR_SetViewport(g_Render.view.viewportX, g_Render.view.viewportY, g_Render.view.viewportW, g_Render.view.viewportH);
}

void GR_Texture_CopyRectPlain(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy,
                              int32_t sw, int32_t sh)
{
    float world[16], identity[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    const GR_UserShader* shader = g_Render.shaders.current;
    GR_Batch_SetShader(nullptr);
    GR_Texture_CopyRect(destination, x, y, source, sx, sy, sw, sh);
    GR_Batch_SetShader(shader);
    GR_Matrix_Set(MATRIX_WORLD, world);
}

void GR_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!g_Render.device.gpu)
        return;
    GR_Batch_Flush();
    const GpuRect r{x, y, x + w, y + h};
    g_Render.device.context->RSSetScissorRects(1, &r);
}

bool GR_SurfaceFormatSupported(int32_t kind)
{
    if (!g_Render.device.gpu)
        return kind == 6 || kind == 9 || kind == 10 || kind == 12 || kind == 13 || kind == 14 || kind == 15;
    const GpuFormat format = GR_Texture_GpuFormat(uint32_t(kind));
    if (format == GPU_FORMAT_UNKNOWN)
        return false;
    uint32_t support = 0;
    if (Gpu_Failed(g_Render.device.gpu->CheckFormatSupport(format, &support)))
        return false;
    const uint32_t need = GPU_SUPPORT_TEXTURE2D | GPU_SUPPORT_SHADER_SAMPLE | GPU_SUPPORT_RENDER_TARGET | GPU_SUPPORT_BLENDABLE;
    return (support & need) == need;
}

bool GR_GetPixel(int32_t x, int32_t y, uint32_t* result)
{
    *result = 0;
    uint8_t* block = GR_Screen_ReadPixels(x, y, 1, 1, nullptr);
    if (!block)
        return false;
    memcpy(result, block, 4);
    MEM_FREE(block);
    return true;
}

void GR_SetPixelViewQuery(GR_PixelViewQuery query)
{
    g_pixelViewQuery = query;
}

void GR_GetPixelExt(int32_t view, double x, double y, int32_t* outX, int32_t* outY)
{
    *outX = VM_Trunc32(std::nearbyint(x));
    *outY = VM_Trunc32(std::nearbyint(y));
    GR_PixelView v{};
    if (view < 0 || view > 31 || !g_pixelViewQuery || !g_pixelViewQuery(view, &v) || v.viewW == 0.0f || v.viewH == 0.0f)
        return;
    if (v.hasMatrix) {
        const float* m = v.viewProjection;
        const double fx = x, fy = y;
        const double w = m[3] * fx + m[7] * fy + m[15];
        if (w == 0.0)
            return;
        *outX = VM_Trunc32(((m[0] * fx + m[4] * fy + m[12]) / w * 0.5 + 0.5) * v.portW + v.portX);
        *outY = VM_Trunc32(((m[1] * fx + m[5] * fy + m[13]) / w * 0.5 + 0.5) * v.portH + v.portY);
        return;
    }
    const double u = (x - v.viewX) * v.portW / v.viewW, w = (y - v.viewY) * v.portH / v.viewH;
    if (std::fabs(v.angle) < 0.01) {
        *outX = VM_Trunc32(std::nearbyint(v.portX + u));
        *outY = VM_Trunc32(std::nearbyint(v.portY + w));
        return;
    }
    const double r = v.angle * 3.14159265358979323846 / 180.0;
    const double f = u - v.portW / 2.0, g = w - v.portH / 2.0;
    *outX = VM_Trunc32(std::nearbyint(v.portX + v.portW / 2.0 + std::cos(r) * f + std::sin(r) * g));
    *outY = VM_Trunc32(std::nearbyint(v.portY + v.portH / 2.0 - std::sin(r) * f + std::cos(r) * g));
}
