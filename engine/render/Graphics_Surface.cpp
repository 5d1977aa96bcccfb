// The surface table, the render-target slots with their stack, read-back and
// the draws by id.
#include "render/Graphics_Surface.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/Error.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TargetStack.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"

SurfaceViewHooks g_SurfaceViewHooks;

namespace {

std::unordered_map<int32_t, CSurface> s_surfaces;
int32_t s_nextSurfaceId = 0;
int32_t s_targetSlots[4] = {-1, -1, -1, -1};
bool s_depthBuffers = true;

constexpr int32_t kSurfaceStackSize = 17;
struct SurfaceStackFrame {
    int32_t viewport[4];
    SurfaceViewSave view;
    bool cullingDisabled;
    int32_t slots[4];
    bool pushedTargets;  // the render-target set was pushed with the frame
};
SurfaceStackFrame s_stack[kSurfaceStackSize];
int32_t s_stackDepth = 0;

bool SurfaceIsApp(int32_t id) { return id == g_Render.surfaces.appId && id != APP_SURFACE_NONE; }

GRTexture* SurfaceTexture(const CSurface* s) { return s && s->textureId >= 0 ? GR_Texture_GetNative(s->textureId) : nullptr; }

// Whether a GPU copy from src to dst can be made: two textures, not the same,
// both on the device, single-sampled and of one format.
bool SurfaceGpuCopyable(GRTexture* src, GRTexture* dst)
{
    if (!src || !dst || src == dst || !g_Render.device.context) return false;
    if (!GR_Texture_EnsureGPU(src, false, -1) || !GR_Texture_EnsureGPU(dst, false, -1)) return false;
    const GRTextureD3D* a = src->gpu;
    const GRTextureD3D* b = dst->gpu;
    if (!a->texture || !b->texture || a->multisample || b->multisample) return false;
    return a->texture->desc.format == b->texture->desc.format;
}

// Whether the render target exists on the device (made now when it is not yet).
bool SurfaceTargetOnDevice(GRTexture* t) { return GR_Texture_EnsureGPU(t, false, -1) && t->gpu && t->gpu->target; }

// Frees the record's render target (resetting the target once when it is bound).
// A slot 1-3 target set with no frame of its own has nothing to pop: the slot
// lets go of it instead of the reset reporting an unbalanced stack (at the
// game's end or a lost device, where no game code made the call).
CSurface* SurfaceReleaseTexture(int32_t id)
{
    CSurface* s = Surface_Get(id);
    if (!s) return nullptr;
    for (int32_t slot : s_targetSlots)
        if (slot == id) {
            if (s_stackDepth > 0) Surface_ResetTarget();
            break;
        }
    if (s_stackDepth == 0)
        for (int32_t& slot : s_targetSlots)
            if (slot == id) slot = -1;
    if (s->textureId >= 0) {
        GRTexture* t = GR_Texture_GetNative(s->textureId);
        if (t) GR_Target_Forget(t);
        GR_Texture_Free(s->textureId);
    }
    s->textureId = -1;
    return s;
}

// A render target of the size and format, with a depth buffer while new
// surfaces get one; its GPU objects are made on first use, or at once with
// onDevice when there is a device (a size the device cannot have then fails
// here). The texture id, or -1 (nothing is left behind).
int32_t SurfaceCreateTarget(int32_t width, int32_t height, int32_t format, bool onDevice)
{
    if (width <= 0 || height <= 0) return -1;
    const int32_t texture = GR_Texture_CreateRenderTarget(width, height, true, s_depthBuffers, 0, uint32_t(format));
    GRTexture* t = texture >= 0 ? GR_Texture_GetNative(texture) : nullptr;
    if (!t || (onDevice && g_Render.device.gpu && !SurfaceTargetOnDevice(t))) {
        if (texture >= 0) GR_Texture_Free(texture);
        return -1;
    }
    t->flags |= kGR_TextureKeptOnFlush;
    return texture;
}

// The application surface's recorded size: the size it has after a resize
// (a refused one leaves it, a failed one makes it 1 x 1).
void SurfaceRecordAppSize(int32_t width, int32_t height)
{
    g_Render.surfaces.app.cachedWidth = width;
    g_Render.surfaces.app.cachedHeight = height;
}

// The view area of a target change: the default camera with the camera system.
void SurfaceSetViewArea(float x, float y, float w, float h, float angle)
{
    if (!g_SurfaceViewHooks.setArea || !g_SurfaceViewHooks.setArea(x, y, w, h, angle)) GR_SetView2D(x, y, w, h, angle);
}

}  // namespace

const char* Surface_FormatName(int32_t format)
{
    switch (format) {
    case 6: return "surface_rgba8unorm";
    case 9: return "surface_r16float";
    case 10: return "surface_r32float";
    case 11: return "surface_rgba4unorm";
    case 12: return "surface_r8unorm";
    case 13: return "surface_rg8unorm";
    case 14: return "surface_rgba16float";
    case 15: return "surface_rgba32float";
    default: return "surface_unknown";
    }
}

bool Surface_FormatIsValid(int32_t format) { return format == 6 || (format >= 9 && format <= 15); }

int32_t Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format)
{
    if (id < 0) {
        id = s_nextSurfaceId;
        while (s_surfaces.count(id)) ++id;
        s_surfaces[id].id = id;
        s_nextSurfaceId = id + 1;
    } else if (!s_surfaces.count(id)) {
        return -1;
    }
    CSurface& s = s_surfaces[id];
    const int32_t texture = SurfaceCreateTarget(width, height, format, false);
    if (texture >= 0) {
        s.textureId = texture;
        s.width = width;
        s.height = height;
        if (SurfaceIsApp(id)) {
            g_Render.surfaces.app.cachedWidth = width;
            g_Render.surfaces.app.cachedHeight = height;
        }
        return id;
    }
    if (SurfaceIsApp(id)) g_Render.surfaces.app.cachedWidth = g_Render.surfaces.app.cachedHeight = 1;
    s_surfaces.erase(id);
    return -1;
}

void Surface_Free(int32_t id, bool force)
{
    if (!force && SurfaceIsApp(id)) return;
    GR_Batch_Flush();
    if (!SurfaceReleaseTexture(id)) return;
    s_surfaces.erase(id);
}

std::vector<int32_t> Surface_Ids()
{
    std::vector<int32_t> ids;
    ids.reserve(s_surfaces.size());
    for (const auto& [id, s] : s_surfaces) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

void Surface_FreeAll()
{
    for (int32_t id : Surface_Ids()) SurfaceReleaseTexture(id);
    s_surfaces.clear();
    g_Render.surfaces.appId = APP_SURFACE_NONE;
}

void Surface_Shutdown()
{
    Surface_PopAll();
    Surface_FreeAll();
    for (int32_t& slot : s_targetSlots) slot = -1;
    s_nextSurfaceId = 0;
    s_depthBuffers = true;
    g_Render.surfaces.app = AppSurfaceState();
}

bool Surface_Resize(int32_t id, int32_t width, int32_t height)
{
    if (Surface_IsTarget(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
                     "surface stack.");
        return false;
    }
    GR_Batch_Flush();
    const int32_t format = Surface_GetFormat(id);
    CSurface* s = SurfaceReleaseTexture(id);
    if (!s) return false;
    s->width = s->height = 0;
    if (SurfaceIsApp(id)) SurfaceRecordAppSize(1, 1);
    // The surface keeps its format; a failed re-creation keeps its id (without a
    // target). The application surface's target is made at once: the room draw
    // goes on with the size it records.
    const int32_t texture = SurfaceCreateTarget(width, height, format ? format : 6, SurfaceIsApp(id));
    if (texture < 0) return false;
    s->textureId = texture;
    s->width = width;
    s->height = height;
    if (SurfaceIsApp(id)) SurfaceRecordAppSize(width, height);
    return true;
}

bool Surface_Exists(int32_t id) { return s_surfaces.count(id) != 0; }

CSurface* Surface_Get(int32_t id)
{
    auto it = s_surfaces.find(id);
    return it == s_surfaces.end() ? nullptr : &it->second;
}

int32_t Surface_GetWidth(int32_t id)
{
    if (SurfaceIsApp(id)) return g_Render.surfaces.app.cachedWidth;
    const CSurface* s = Surface_Get(id);
    return s ? s->width : -1;
}

int32_t Surface_GetHeight(int32_t id)
{
    if (SurfaceIsApp(id)) return g_Render.surfaces.app.cachedHeight;
    const CSurface* s = Surface_Get(id);
    return s ? s->height : -1;
}

int32_t Surface_GetTextureId(int32_t id)
{
    const CSurface* s = Surface_Get(id);
    return s ? s->textureId : -1;
}

int32_t Surface_GetFormat(int32_t id)
{
    const GRTexture* t = SurfaceTexture(Surface_Get(id));
    return t ? int32_t(t->format) : 0;
}

int32_t Surface_Count() { return int32_t(s_surfaces.size()); }

void Surface_SetDepthBuffers(bool on) { s_depthBuffers = on; }

bool Surface_GetDepthBuffers() { return s_depthBuffers; }

// ---- targets -------------------------------------------------------------------------------------

bool Surface_SetTarget(int32_t slot, int32_t id)
{
    if (slot < 0 || slot > 3) return false;
    const bool same = s_targetSlots[slot] == id;
    if (!same) {
        if (!g_Render.device.gpu) return false;
        GR_Batch_Flush();
    }
    CSurface* s = Surface_Get(id);
    if (!s) {
        Error_Report("Trying to set a surface target that does not exist.");
        return false;
    }
    GRTexture* texture = SurfaceTexture(s);
    if (!texture) return false;
    // A target the device cannot make (one too large for it) takes no drawing:
    // bound, it would leave the slot empty and the drawing would go to the back buffer.
    if (!same && !SurfaceTargetOnDevice(texture)) return false;
    if (s_stackDepth >= kSurfaceStackSize) {
        Error_Report("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot > 0) {
        if (same) return true;
        s_targetSlots[slot] = id;
        return GR_Target_Set(slot, texture);
    }
    if (!same && !GR_Target_Push()) {
        // Nothing is pushed when the render-target set cannot be.
        Error_Report("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    SurfaceStackFrame& f = s_stack[s_stackDepth];
    const GR_ViewState& v = g_Render.view;
    f.viewport[0] = v.viewportX, f.viewport[1] = v.viewportY, f.viewport[2] = v.viewportW, f.viewport[3] = v.viewportH;
    f.view.cameraId = -1;
    if (!g_SurfaceViewHooks.save || !g_SurfaceViewHooks.save(&f.view)) {
        float* area = f.view.area;
        area[0] = v.x, area[1] = v.y, area[2] = v.w, area[3] = v.h, area[4] = v.angle;
    }
    f.cullingDisabled = g_Render.draw.cullingDisabled;
    memcpy(f.slots, s_targetSlots, sizeof f.slots);
    f.pushedTargets = !same;
    ++s_stackDepth;
    if (same) return true;
    if (!GR_Target_Set(0, texture)) return false;
    GR_SetViewport(0, 0, s->width, s->height);
    SurfaceSetViewArea(0, 0, float(s->width), float(s->height), 0);
    s_targetSlots[0] = id;
    g_Render.roomViews.changed = true;
    return true;
}

bool Surface_ResetTarget()
{
    if (s_stackDepth < 1) {
        Error_Report("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackFrame& f = s_stack[s_stackDepth - 1];
    bool changed = false;
    for (int32_t slot = 3; slot >= 0; --slot)
        changed |= f.slots[slot] != s_targetSlots[slot];
    if (changed) {
        if (!g_Render.device.gpu) return false;
        GR_Batch_Flush();
        if (f.pushedTargets) {
            if (!GR_Target_Pop()) return false;
        } else {
            // The frame shares the render-target set of the one below it: the
            // slots changed since it was pushed are bound back in place.
            for (int32_t slot = 3; slot >= 0; --slot)
                if (f.slots[slot] != s_targetSlots[slot] && !GR_Target_Set(slot, SurfaceTexture(Surface_Get(f.slots[slot]))))
                    return false;
        }
    }
    --s_stackDepth;
    memcpy(s_targetSlots, f.slots, sizeof s_targetSlots);
    g_Render.draw.cullingDisabled = f.cullingDisabled;
    if (s_stackDepth == 0 && g_SurfaceViewHooks.restoreGUI && g_SurfaceViewHooks.restoreGUI()) {
        if (changed) g_Render.roomViews.changed = true;
        return true;
    }
    if (!changed) return true;
    GR_SetViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
    if (!g_SurfaceViewHooks.restore || !g_SurfaceViewHooks.restore(f.view)) {
        const float* area = f.view.area;
        GR_SetView2D(area[0], area[1], area[2], area[3], area[4]);
    }
    g_Render.roomViews.changed = true;
    return true;
}

int32_t Surface_GetTarget() { return s_targetSlots[0]; }

int32_t Surface_GetTargetSlot(int32_t slot) { return slot >= 0 && slot <= 3 ? s_targetSlots[slot] : -1; }

bool Surface_IsTarget(int32_t id)
{
    for (int32_t s : s_targetSlots)
        if (s == id) return true;
    for (int32_t i = 0; i < s_stackDepth; ++i)
        for (int32_t s : s_stack[i].slots)
            if (s == id) return true;
    return false;
}

int32_t Surface_StackDepth() { return s_stackDepth; }

void Surface_ForgetCamera(int32_t cameraId)
{
    for (int32_t i = 0; i < s_stackDepth; ++i)
        if (s_stack[i].view.cameraId == cameraId) s_stack[i].view.cameraId = -2;
}

void Surface_PopAll()
{
    while (s_stackDepth > 0)
        if (!Surface_ResetTarget()) break;
    // Without a device the pops above cannot run; the stack is emptied all the same.
    s_stackDepth = 0;
}

uint8_t* Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GRTexture* t = SurfaceTexture(Surface_Get(id));
    if (!t || !g_Render.device.gpu || w <= 0 || h <= 0) return nullptr;
    GR_Batch_Flush();
    return GR_Texture_ReadPixels(t, x, y, w, h);
}

uint8_t* GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    GRTexture* t = SurfaceTexture(Surface_Get(id));
    if (!t || !g_Render.device.gpu || w <= 0 || h <= 0) return nullptr;
    GR_Batch_Flush();
    if (t->format != 6) {
        ReleaseConsole_Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                              Surface_FormatName(int32_t(t->format)), Surface_FormatName(6));
        return nullptr;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > t->width || int64_t(y) + h > t->height)
        ReleaseConsole_Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, w,
                              h);
    // The read leaves zeros where the rectangle is off the surface; wholly
    // off it, nothing is read.
    uint8_t* pixels = GR_Texture_ReadPixels(t, x, y, w, h);
    return pixels ? pixels : static_cast<uint8_t*>(MEM_ALLOC_CLEAR(size_t(w) * size_t(h) * 4));
}

// ---- draws by id ---------------------------------------------------------------------------------

void Surface_Draw(int32_t id, float x, float y)
{
    if (const CSurface* s = Surface_Get(id)) GR_Texture_DrawSimpleById(s->textureId, x, y);
}

void Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    if (const CSurface* s = Surface_Get(id))
        GR_Texture_DrawById(s->textureId, 0, 0, x, y, xScale, yScale, angle * 0.017453292f, colour, alpha);
}

void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha)
{
    const CSurface* s = Surface_Get(id);
    if (!s || w <= 0 || h <= 0 || s->width <= 0 || s->height <= 0) return;
    GR_Texture_DrawById(s->textureId, 0, 0, x, y, w / float(s->width), h / float(s->height), 0, colour, alpha);
}

bool Surface_CopyToTarget(int32_t id)
{
    const CSurface* s = Surface_Get(id);
    GRTexture* src = s ? GR_Texture_GetNative(s->textureId) : nullptr;
    GRTexture* dst = g_Render.targets.stack[g_Render.targets.depth].colour[0];
    if (!dst && s && src && GR_Texture_EnsureGPU(src, false, -1)) {
        GR_Batch_Flush();
        return GR_Frame_CopyIn(src, s->width, s->height);
    }
    if (!SurfaceGpuCopyable(src, dst)) return false;
    if (s->width > dst->width || s->height > dst->height) return false;
    GR_Batch_Flush();
    const GpuBox box{0, 0, 0, uint32_t(s->width), uint32_t(s->height), 1};
    g_Render.device.context->CopySubresourceRegion(dst->gpu->texture, 0, 0, 0, 0, src->gpu->texture, 0, &box);
    return true;
}

bool Surface_CopyRect(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t w, int32_t h)
{
    GRTexture* d = SurfaceTexture(Surface_Get(dst));
    GRTexture* s = SurfaceTexture(Surface_Get(src));
    if (!d || !s || d->format != s->format || !SurfaceGpuCopyable(s, d)) return false;
    GR_CopyBox c;
    if (!GR_CopyBox_Clip(d->width, d->height, s->width, s->height, x, y, sx, sy, w, h, &c)) return true;
    GR_Batch_Flush();
    const GpuBox box{uint32_t(c.sx), uint32_t(c.sy), 0, uint32_t(c.sx + c.w), uint32_t(c.sy + c.h), 1};
    g_Render.device.context->CopySubresourceRegion(d->gpu->texture, 0, uint32_t(c.x), uint32_t(c.y), 0, s->gpu->texture, 0,
                                                   &box);
    return true;
}

bool Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                      uint32_t colour, float alpha)
{
    const CSurface* s = Surface_Get(id);
    if (!s) {
        Error_Report("Trying to use non-existing surface.");
        return false;
    }
    GR_Texture_DrawPartById(s->textureId, left, top, w, h, x, y, xScale, yScale, 0, colour, alpha);
    return true;
}

void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                         float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (const CSurface* s = Surface_Get(id))
        GR_Texture_DrawGeneralById(s->textureId, left, top, w, h, x, y, xScale, yScale, angle * 0.017453292f, c1, c2, c3,
                                   c4, alpha);
}

void Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileX, bool tileY, float left,
                       float top, float w, float h, uint32_t colour, float alpha)
{
    if (const CSurface* s = Surface_Get(id))
        GR_Texture_DrawTiledById(s->textureId, 0, 0, x, y, xScale, yScale, tileX, tileY, left, top, w, h, colour, alpha);
}
