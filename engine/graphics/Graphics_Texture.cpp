// Back-end textures: GPU objects made on first use from the CPU copy (or as render
// targets with an optional depth buffer), the white texture and the eight sampler
// stages. Textures are built with one level.
#include "graphics/Graphics_Texture.h"

#include <algorithm>
#include <cstring>

#include "graphics/Graphics_Batch.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_RenderState.h"
#include "graphics/Graphics_RenderTarget.h"
#include "graphics/Graphics_States.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "sys/gpu/GpuObjects.h"

// Keeps drawable textures in two halves: a long-lived record holding size, format and optional CPU
// pixels, and GPU objects that can be dropped and rebuilt. Creating a texture only fills the
// record and links it into a shared list. Binding it to a sampler stage goes through
// GR_Texture_EnsureGPU, which builds or rebuilds the GPU half when it is absent or from an older
// device generation, and resolves a multisampled target before it is sampled. Stages without a
// texture fall back to a white one. Freeing first detaches the texture from the batch, render
// targets, state manager and stages.
int32_t tswaps = 0;

namespace {

// Head of the list linked through GRTexture::next. GR_Texture_ReleaseAllGPU depends on it to reach
// each texture, so a record must stay linked until it is deleted.
GRTexture* g_list = nullptr;
// The texture last accepted per stage. Null covers both a stage never bound and one showing the
// white view, and GR_Texture_BindStage uses it to decide whether the sampler must be applied
// again.
GRTexture* g_stages[GR_TEXTURE_STAGES] = {};
GRTexture* g_white = nullptr;

// Leaves g_stages alone, so callers set the slot themselves. With no white texture, or if its GPU
// half can't be built, a null view is bound, which clears the stage rather than leaving the
// previous texture there.
void BindWhiteView(int32_t stage)
{
    GpuShaderResourceView* view = nullptr;
    if (g_white && GR_Texture_EnsureGPU(g_white, true, -1))
        view = g_white->gpu->view;
    GR_D3D_Context->PSSetShaderResources(uint32_t(stage), 1, &view);
}

// Builds the GPU half from the given pixels, else from the CPU copy. When both are null the
// texture is treated as a render target. The early returns leave t->gpu null, which
// GR_Texture_EnsureGPU reports as failure.
void SetupGPU(GRTexture* t, const void* pixels, int32_t w, int32_t h)
{
    const void* source = pixels ? pixels : t->pixels;
    // The passed size counts only together with passed pixels; otherwise the record's own size is
    // used, so the default 0, 0 arguments do no harm.
    if (!pixels) {
        w = t->width;
        h = t->height;
    }
    if (w <= 0 || h <= 0)
        return;
    if (w > 16384 || h > 16384) {
        ErrorConsole_Output("Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum allowable dimension (%d)\n",
                            t->width, t->height, 16384);
        return;
    }
    GpuFormat format = GR_Texture_GpuFormat(t->format);
    bool target = source == nullptr;
    GRTextureD3D* gpu = new GRTextureD3D();
    GpuTexture2DDesc& d = gpu->desc;
    d.width = uint32_t(w);
    d.height = uint32_t(h);
    d.mipLevels = 1;
    d.format = format;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE;
    uint32_t samples = uint32_t(std::max(g_GR_DeviceInfo.multisampleCount, 0));
    if (target) {
        // Quality stays 0 if the format can't be multisampled at this count, and the target then
        // falls back to a single-sampled texture instead of failing.
        uint32_t quality = 0;
        if (samples >= 1)
            GR_CheckHResult(GR_D3D_Device->CheckMultisampleQualityLevels(format, samples, &quality),
                            "GR_D3D_Device->CheckMultisampleQualityLevels", "TexturesM", 471);
        if (samples >= 1 && quality > 0) {
            // Two textures are needed here: drawing goes to the multisampled one, while the plain
            // one receives the resolve and is what shaders sample. That is why only this copy gets
            // the render target bind flag.
            GpuTexture2DDesc ms = d;
            ms.sampleCount = samples;
            ms.bindFlags = GPU_BIND_RENDER_TARGET;
            GR_CheckHResult(GR_D3D_Device->CreateTexture2D(ms, nullptr, &gpu->multisample), "GR_D3D_Device->CreateTexture2D",
                            "TexturesM", 495);
            gpu->flags |= 2;
        } else {
            d.bindFlags |= GPU_BIND_RENDER_TARGET;
        }
    }
    // The second value is the row pitch in bytes: a 256 pixel wide texture of format 6 gives 256 *
    // 4 = 1024.
    GpuSubresourceData initial{source, uint32_t(w) * GR_Texture_BytesPerPixel(t->format)};
    GR_CheckHResult(GR_D3D_Device->CreateTexture2D(d, source ? &initial : nullptr, &gpu->texture), "GR_D3D_Device->CreateTexture2D",
                    "TexturesM", source ? 522 : 680);
    if (gpu->texture)
        GR_CheckHResult(GR_D3D_Device->CreateShaderResourceView(gpu->texture, &gpu->view),
                        "GR_D3D_Device->CreateShaderResourceView", "TexturesM", 720);
    if (target) {
        GpuTexture2D* drawn = gpu->multisample ? gpu->multisample : gpu->texture;
        if (drawn)
            GR_CheckHResult(GR_D3D_Device->CreateRenderTargetView(drawn, &gpu->target), "GR_D3D_Device->CreateRenderTargetView",
                            "TexturesM", gpu->multisample ? 740 : 751);
        if (t->flags & 0x200) {
            GpuTexture2DDesc dd = d;
            dd.format = GPU_FORMAT_D24_UNORM_S8_UINT;
            dd.bindFlags = GPU_BIND_DEPTH_STENCIL;
            // Direct3D requires the depth buffer to have the same sample count as the colour
            // target it is used with, so it follows what was really created, not the count asked
            // for.
            dd.sampleCount = gpu->multisample ? samples : 1;
            GR_CheckHResult(GR_D3D_Device->CreateTexture2D(dd, nullptr, &gpu->depth), "GR_D3D_Device->CreateTexture2D", "TexturesM",
                            779);
            if (gpu->depth)
                GR_CheckHResult(GR_D3D_Device->CreateDepthStencilView(gpu->depth, &gpu->depthView),
                                "GR_D3D_Device->CreateDepthStencilView", "TexturesM", 801);
        }
    }
    // Stamped even when a creation call above failed, so the same generation doesn't retry on
    // every use. The object can therefore exist with a null view, and users must check the view
    // too.
    gpu->generation = g_GR_DeviceInfo.generation;
    t->gpu = gpu;
    t->flags |= 0x80;
}

}  // namespace

GpuFormat GR_Texture_GpuFormat(uint32_t format)
{
    switch (format) {
    case 1:
    case 2: return GPU_FORMAT_BC1_UNORM;
    case 3:
    case 4: return GPU_FORMAT_BC2_UNORM;
    case 5: return GPU_FORMAT_BC3_UNORM;
    case 6: return GPU_FORMAT_R8G8B8A8_UNORM;
    case 9: return GPU_FORMAT_R16_FLOAT;
    case 10: return GPU_FORMAT_R32_FLOAT;
    case 11: return GPU_FORMAT_B4G4R4A4_UNORM;
    case 12: return GPU_FORMAT_R8_UNORM;
    case 13: return GPU_FORMAT_R8G8_UNORM;
    case 14: return GPU_FORMAT_R16G16B16A16_FLOAT;
    case 15: return GPU_FORMAT_R32G32B32A32_FLOAT;
    default: return GPU_FORMAT_UNKNOWN;
    }
}

// Must agree with GR_Texture_GpuFormat, since it sizes both the CPU allocation and the upload
// pitch. An id not listed here counts as one byte, which is what format 12 relies on.
uint32_t GR_Texture_BytesPerPixel(uint32_t format)
{
    switch (format) {
    case 6:
    case 10: return 4;
    case 9:
    case 11:
    case 13: return 2;
    case 14: return 8;
    case 15: return 16;
    default: return 1;
    }
}

// Makes no GPU calls beyond asking for the size limit; the GPU half comes with the first
// GR_Texture_EnsureGPU. A zero width or height still returns a linked record, but one without
// pixels that never gets a GPU half.
GRTexture* GR_Texture_CreateNative(int32_t w, int32_t h, int32_t mipLimit, uint32_t flags, uint32_t format)
{
    GRTexture* t = new GRTexture();
    t->format = format;
    t->width = w;
    t->height = h;
    t->mipLimit = mipLimit;
    t->next = g_list;
    g_list = t;
    if (w == 0 || h == 0)
        return t;
    // A render target gets no CPU pixels, and that null pointer is what later makes SetupGPU build
    // a target.
    if (flags & 0x2) {
        t->mipLimit = 0;
        if (flags & 0x4)
            t->flags |= 0x200;
    } else {
        // Oversized CPU textures are clamped, not refused: a width of 20000 with a limit of 16384
        // is stored as 16384. Callers filling the pixels must use the record's width and height,
        // not the ones they asked for.
        int32_t limit = GR_D3D_Device ? int32_t(GR_D3D_Device->MaxTextureSize()) : 16384;
        t->width = std::min(w, limit);
        t->height = std::min(h, limit);
        t->pixels = static_cast<uint8_t*>(MEM_ALLOC(size_t(t->width) * size_t(t->height) * GR_Texture_BytesPerPixel(format)));
    }
    if (flags & 0x40)
        t->flags |= 0x100;
    return t;
}

// Drops only the GPU half; the record and its CPU pixels survive, so an ordinary texture can be
// rebuilt later. A render target has no CPU copy and comes back without its drawn contents.
void GR_Texture_ReleaseGPU(GRTexture* t)
{
    if (!t || !t->gpu)
        return;
    t->flags &= ~0x80u;
    GRTextureD3D* g = t->gpu;
    Gpu_SafeRelease(g->target);
    Gpu_SafeRelease(g->view);
    Gpu_SafeRelease(g->texture);
    Gpu_SafeRelease(g->depthView);
    Gpu_SafeRelease(g->depth);
    Gpu_SafeRelease(g->multisample);
    delete g;
    t->gpu = nullptr;
}

void GR_Texture_ReleaseAllGPU()
{
    for (GRTexture* t = g_list; t; t = t->next)
        GR_Texture_ReleaseGPU(t);
}

// Passing pixels forces a rebuild even when the GPU half is current, and w and h must then
// describe those pixels. The result says only that a GPU half exists, not that each object inside
// it was created.
bool GR_Texture_EnsureGPU(GRTexture* t, bool resolve, int32_t, const void* pixels, int32_t w, int32_t h)
{
    if (!t || !GR_D3D_Device)
        return false;
    bool stale = !t->gpu || t->gpu->generation != g_GR_DeviceInfo.generation;
    if (pixels || stale) {
        GR_Texture_ReleaseGPU(t);
        SetupGPU(t, pixels, w, h);
    }
    GRTextureD3D* g = t->gpu;
    // Both bits are needed: multisampled, and drawn to since the last resolve. Clearing bit 0
    // afterwards keeps repeated binds from resolving unchanged contents again.
    if (resolve && g && (g->flags & 3) == 3) {
        GR_D3D_Context->ResolveSubresource(g->texture, 0, g->multisample, 0, g->desc.format);
        g->flags &= ~1u;
    }
    return t->gpu != nullptr;
}

GRTexture* GR_Texture_GetStage(int32_t stage)
{
    return (stage >= 0 && stage < GR_TEXTURE_STAGES) ? g_stages[stage] : nullptr;
}

void GR_Texture_SetStage(int32_t stage, GRTexture* texture)
{
    GR_Texture_BindStage(stage, texture, false);
    // Reads the stage back instead of passing on the argument, because the bind may have been
    // refused or replaced by white, and the state manager has to record what the stage really
    // holds.
    g_RenderStateManager.SetTexture(stage, GR_Texture_GetStage(stage));
}

// Null selects the white view. Without force, rebinding the current texture is skipped and one in
// use as a pushed render target or depth buffer is refused, leaving the stage as it was; force
// bypasses both checks.
void GR_Texture_BindStage(int32_t stage, GRTexture* texture, bool force)
{
    if (stage < 0 || stage >= GR_TEXTURE_STAGES)
        return;
    if (!force) {
        if (texture && g_stages[stage] == texture)
            return;
        if (texture && g_GR_TargetDepth > 0) {
            if (GR_Target_IsBoundAbove(texture, true)) {
                ErrorConsole_Output("Trying to set texture that is also bound as depth buffer - bailing...\n");
                return;
            }
            if (GR_Target_IsBoundAbove(texture, false)) {
                ErrorConsole_Output("Trying to set texture that is also bound as surface - bailing...\n");
                return;
            }
        }
    }
    if (!GR_D3D_Device)
        return;
    if (g_stages[stage] || !texture) {
        g_stages[stage] = texture;
        if (!texture) {
            BindWhiteView(stage);
            ++tswaps;
            return;
        }
    } else {
        g_stages[stage] = texture;
        // Going from an empty stage to a textured one marks that stage's sampler for reapplying;
        // swapping one texture for another does not. For stage 2 the bit is SM_SAMPLER0 << 2.
        StateManager::pending |= SM_SAMPLER0 << stage;
    }
    if (GR_Texture_EnsureGPU(texture, true, -1) && texture->gpu->view) {
        GR_D3D_Context->PSSetShaderResources(uint32_t(stage), 1, &texture->gpu->view);
    } else {
        BindWhiteView(stage);
        // Recording null instead of the failed texture means the next bind of it isn't skipped as
        // a duplicate and gets another try.
        g_stages[stage] = nullptr;
    }
    ++tswaps;
}

void GR_Texture_BindWhiteToAll()
{
    if (!GR_D3D_Device)
        return;
    for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s) {
        g_stages[s] = nullptr;
        BindWhiteView(s);
        ++tswaps;
    }
}

void GR_Texture_CreateWhite()
{
    GR_Texture_FreeWhite();
    // 16 x 16 pixels of format 6 at 4 bytes each take 1024 bytes, the amount filled with 0xFF
    // below.
    g_white = GR_Texture_CreateNative(16, 16, 1, 0, 6);
    memset(g_white->pixels, 0xFF, 16 * 16 * 4);
}

void GR_Texture_FreeWhite()
{
    if (!g_white)
        return;
    GRTexture* w = g_white;
    // Cleared before freeing, so that a stage rebound to white during the free can't pick up the
    // texture being destroyed.
    g_white = nullptr;
    GR_Texture_FreeNative(w);
}

// May refuse: a texture that is a colour target on the stack stays alive and linked, and the
// caller still owns it. Otherwise the GPU half, pixels and record are all released and the pointer
// is dead.
void GR_Texture_FreeNative(GRTexture* t)
{
    if (!t)
        return;
    GR_Batch_ForgetTexture(t);
    // The current depth is included: at depth 2, entries 0, 1 and 2 are checked. The second bound
    // keeps the index inside the array.
    for (int32_t d = 0; d <= g_GR_TargetDepth && d < GR_TARGET_STACK; ++d) {
        for (GRTexture* c : g_GR_TargetStack[d].colour) {
            if (c == t) {
                ErrorConsole_Output("Cannot free this surface - call surface_reset_target before calling surface_free\n");
                return;
            }
        }
    }
    GR_Target_Forget(t);
    g_RenderStateManager.ForgetTexture(t);
    for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s) {
        if (g_stages[s] == t)
            GR_Texture_BindStage(s, nullptr, false);
    }
    GR_Texture_ReleaseGPU(t);
    MEM_FREE(t->pixels);
    // Walks the links themselves rather than the records, so removing the head needs no special
    // case.
    for (GRTexture** p = &g_list; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            break;
        }
    }
    delete t;
}
