// Back-end textures: GPU objects made on first use from the image blob (decoded then and
// the pixels freed after upload) or the CPU copy, or as render targets with an optional
// depth buffer; mip chains built on the CPU when the stage's mip mode asks for them; the
// white texture.
#include "render/Graphics_Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/TextureDebug.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "data/Wad_Back.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_TargetStack.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Render_State.h"
#include "sys/gpu/GpuObjects.h"
#include "sys/os/OsServices.h"

// Hooks run while a texture still has its GPU copy: the target hook by both GR_Texture_Flush and
// GR_Texture_FreeNative, the state hook by GR_Texture_FreeNative alone, where the texture object
// itself goes too. An unset hook is skipped.
constinit GR_TextureReleaseHooks g_GR_TextureReleaseHooks = {};
// Called after the resident flag has changed and while t->gpu is still set, both when a copy is
// made and just before one is released.
void (*g_pGR_TextureResidencyChanged)(const GRTexture* texture) = nullptr;

namespace {

// Checked in SetupGPU against the size of the pixels about to be uploaded, which a blob's decoder
// sets. It stands apart from g_Render.textures.sizeLimit, which clamps the sizes given to
// GR_Texture_CreateNative.
constexpr int32_t kGR_MaxTextureSide = 16384;

// The reports' fixed texts: each failure message of this file shows the call text,
// module name and line of its site as it always has, wherever the call stands.
// Where one call has two lines by case, the two sites share its call text and module name.
constexpr GR_ReportSite kMultisampleQualityReport = {"GR_D3D_Device->CheckMultisampleQualityLevels", "TexturesM", 471};
constexpr GR_ReportSite kMultisampleTextureReport = {"GR_D3D_Device->CreateTexture2D", "TexturesM", 495};
constexpr const char* kTextureCall = "GR_D3D_Device->CreateTexture2D";
constexpr const char* kTextureFile = "TexturesM";
constexpr GR_ReportSite kTextureFromPixelsReport = {kTextureCall, kTextureFile, 522};
constexpr GR_ReportSite kTextureEmptyReport = {kTextureCall, kTextureFile, 680};
constexpr GR_ReportSite kTextureViewReport = {"GR_D3D_Device->CreateShaderResourceView", "TexturesM", 720};
constexpr const char* kTargetViewCall = "GR_D3D_Device->CreateRenderTargetView";
constexpr const char* kTargetViewFile = "TexturesM";
constexpr GR_ReportSite kMultisampleTargetViewReport = {kTargetViewCall, kTargetViewFile, 740};
constexpr GR_ReportSite kTargetViewReport = {kTargetViewCall, kTargetViewFile, 751};
constexpr GR_ReportSite kDepthTextureReport = {"GR_D3D_Device->CreateTexture2D", "TexturesM", 779};
constexpr GR_ReportSite kDepthViewReport = {"GR_D3D_Device->CreateDepthStencilView", "TexturesM", 801};

// Head of the list that links every texture from GR_Texture_CreateNative until
// GR_Texture_FreeNative unlinks it. Releasing a GPU copy leaves the texture in the list, so
// GR_Texture_ReleaseAllGPU can walk it while releasing.
GRTexture* g_list = nullptr;
GRTexture* g_white = nullptr;
// Bit s: stage s holds a texture whose GPU copy went since it was bound there.
uint32_t g_staleStages = 0;

// The GPU copy came (resident) or went: the debug line, then the group's status.
void GRTexture_ResidencyChanged(const GRTexture* t, bool resident)
{
    if (g_TextureDebugLevel != 0) {
        if (resident)
            Texture_LogUnpacked(t->textureId, t->width, t->height);
        else
            Texture_LogFlushed(t->textureId, t->width, t->height);
    }
    if (g_pGR_TextureResidencyChanged)
        g_pGR_TextureResidencyChanged(t);
}

// Decoded or given pixels for a GPU object: `owned` when they must be freed after upload;
// `image`: the blob read again from the data file, which raw pixels point into.
struct GR_TextureSource {
    const uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    bool owned = false;
    WadBackBytes image;
};

// Picks the source in a fixed order: pixels handed in by the caller, then the CPU copy when there
// is no blob, then the blob. Only the blob path can allocate, so only there can owned or image be
// set. The decoder's format goes into a local, so t->format stays what the blob's header gave.
GR_TextureSource TexturePixelSource(GRTexture* t, const void* pixels, int32_t w, int32_t h)
{
    GR_TextureSource s;
    if (pixels) {
        s.pixels = static_cast<const uint8_t*>(pixels);
        s.w = w;
        s.h = h;
    } else if (!t->blob) {
        s.pixels = t->pixels;
        s.w = t->width;
        s.h = t->height;
    } else {
        uint32_t format = t->format;
        s.image = WadBack_Bytes(t->blob, t->blobSize);
        if (s.image.data)
            s.pixels = GR_Texture_DecodeBlob(s.image.data, t->blobSize, !(t->flags & 0x2), &s.w, &s.h, &format, &s.owned);
    }
    return s;
}

void SetupGPU(GRTexture* t, int32_t mipMode, const void* pixels, int32_t w, int32_t h)
{
    // Nothing marks a render target explicitly: a texture with no given pixels, no blob and no CPU
    // copy is one. Giving such a texture a CPU copy would turn it into a plain image at its next
    // set-up.
    const bool target = !pixels && !t->blob && !t->pixels;
    GR_TextureSource src = TexturePixelSource(t, pixels, w, h);
    if (target) {
        src.w = t->width;
        src.h = t->height;
    }
    // Raw pixels may lie inside src.image, so the two are freed together, and only once nothing
    // reads them: on an early return, or after CreateTexture2D has taken the initial data.
    auto freeSource = [&]() {
        if (src.owned)
            MEM_FREE(const_cast<uint8_t*>(src.pixels));
        WadBack_Free(src.image);
    };
    // The undecodable flag is set only when the blob's bytes were there to decode. If reading them
    // back gave nothing, the flag stays clear and a later GR_Texture_EnsureGPU tries again.
    if ((!target && !src.pixels) || src.w <= 0 || src.h <= 0) {
        // A blob that does not decode will not decode next time either.
        if (!target && !pixels && t->blob && src.image.data)
            t->flags |= kGR_TextureUndecodable;
        freeSource();
        return;
    }
    // Returning here leaves t->gpu null, so GR_Texture_EnsureGPU reports false to its caller.
    if (src.w > kGR_MaxTextureSide || src.h > kGR_MaxTextureSide) {
        char text[256];
        snprintf(text, sizeof text,
                 "Attempting to create a texture of size %d x %d in SetupD3DTexture, this is bigger than the maximum "
                 "allowable dimension (%d)\n",
                 t->width, t->height, kGR_MaxTextureSide);
        Common_ShowMessage(text);
        freeSource();
        return;
    }
    GpuFormat format = GR_Texture_GpuFormat(t->format);
    const uint32_t bpp = GR_Texture_BytesPerPixel(t->format);
    GRTextureD3D* gpu = new GRTextureD3D();
    // Bits of the GPU object's own flags, separate from the texture's: 1 drawn into since the last
    // resolve, 2 has a multisampled twin, 4 may carry a mip chain (format 6 images, never
    // targets), 8 carries one, 0x10 chain out of date.
    if (!target && t->format == 6)
        gpu->flags |= 4;
    int32_t levels = 1;
    if ((gpu->flags & 4) && (mipMode == 1 || (mipMode == 2 && (t->flags & kGR_TextureMipsMarked))))
        levels = GR_Mip_LevelCount(src.w, src.h, t->mipLimit);
    GpuTexture2DDesc& d = gpu->desc;
    d.width = uint32_t(src.w);
    d.height = uint32_t(src.h);
    d.mipLevels = uint32_t(levels);
    d.format = format;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE;
    uint32_t samples = uint32_t(std::max(g_Render.device.info.multisampleCount, 0));
    // With multisampling the target is two textures: a multisampled one that is only drawn into
    // and a single-sample one that shaders read, filled by the resolve in GR_Texture_EnsureGPU.
    // When the device reports no quality level for the format, one texture serves both purposes.
    if (target) {
        uint32_t quality = 0;
        if (samples >= 1)
            GR_CheckHResult(g_Render.device.gpu->CheckMultisampleQualityLevels(format, samples, &quality),
                            kMultisampleQualityReport);
        if (samples >= 1 && quality > 0) {
            GpuTexture2DDesc ms = d;
            ms.sampleCount = samples;
            ms.bindFlags = GPU_BIND_RENDER_TARGET;
            GR_CheckHResult(g_Render.device.gpu->CreateTexture2D(ms, nullptr, &gpu->multisample), kMultisampleTextureReport);
            gpu->flags |= 2;
        } else {
            d.bindFlags |= GPU_BIND_RENDER_TARGET;
        }
    }
    std::vector<GpuSubresourceData> initial;
    uint8_t* chain = nullptr;
    if (src.pixels) {
        // One entry per mip level, in level order. Level 0 points straight at the source and the
        // others into chain, where they lie packed one after another. For 8 x 4 with 4 levels,
        // levels 1 to 3 start at bytes 0, 32 and 40 of a 44-byte chain.
        initial.push_back({src.pixels, uint32_t(src.w) * bpp});
        if (levels > 1) {
            chain = static_cast<uint8_t*>(MEM_ALLOC(GR_Mip_ChainBytes(src.w, src.h, levels)));
            GR_Mip_Build(src.pixels, src.w, src.h, levels, chain);
            size_t at = 0;
            int32_t lw = src.w, lh = src.h;
            for (int32_t l = 1; l < levels; ++l) {
                lw = std::max(1, lw / 2);
                lh = std::max(1, lh / 2);
                initial.push_back({chain + at, uint32_t(lw) * 4});
                at += size_t(lw) * size_t(lh) * 4;
            }
            gpu->flags |= 8;
        }
    }
    GR_CheckHResult(g_Render.device.gpu->CreateTexture2D(d, src.pixels ? initial.data() : nullptr, &gpu->texture),
                    src.pixels ? kTextureFromPixelsReport : kTextureEmptyReport);
    // The initial data entries point into chain and the source pixels, so both must outlive the
    // CreateTexture2D call above.
    if (chain)
        MEM_FREE(chain);
    freeSource();
    if (gpu->texture)
        GR_CheckHResult(g_Render.device.gpu->CreateShaderResourceView(gpu->texture, &gpu->view), kTextureViewReport);
    if (target) {
        // Drawing goes to the multisampled texture when there is one, while the shader view made
        // above stays on the single-sample one.
        GpuTexture2D* drawn = gpu->multisample ? gpu->multisample : gpu->texture;
        if (drawn)
            GR_CheckHResult(g_Render.device.gpu->CreateRenderTargetView(drawn, &gpu->target),
                            gpu->multisample ? kMultisampleTargetViewReport : kTargetViewReport);
        // Texture flag 0x200 asks for a depth buffer. Its size and sample count follow the texture
        // that is drawn into, because Direct3D requires a colour target and depth buffer bound
        // together to agree in sample count.
        if (t->flags & 0x200) {
            GpuTexture2DDesc dd = d;
            dd.format = GPU_FORMAT_D24_UNORM_S8_UINT;
            dd.bindFlags = GPU_BIND_DEPTH_STENCIL;
            dd.sampleCount = gpu->multisample ? samples : 1;
            GR_CheckHResult(g_Render.device.gpu->CreateTexture2D(dd, nullptr, &gpu->depth), kDepthTextureReport);
            if (gpu->depth)
                GR_CheckHResult(g_Render.device.gpu->CreateDepthStencilView(gpu->depth, &gpu->depthView), kDepthViewReport);
        }
    }
    // GR_Texture_EnsureGPU compares this stamp with the device's current generation and rebuilds
    // the object when they differ.
    gpu->generation = g_Render.device.info.generation;
    t->gpu = gpu;
    // The flag pairs each arrival notice with one departure notice: GR_Texture_ReleaseGPU clears
    // it and reports the copy gone only if it was set.
    if (!(t->flags & kGR_TextureResident)) {
        t->flags |= kGR_TextureResident;
        GRTexture_ResidencyChanged(t, true);
    }
}

// GPU object flag: level 0 changed since the mip levels were built.
constexpr uint32_t kGR_MipLevelsOutOfDate = 0x10;

// The stages holding the texture bind it anew at its next bind there.
void MarkStagesStale(const GRTexture* t)
{
    // A texture may sit in several stages at once, and each gets its bit: held by stages 0 and 2,
    // it sets bits 0 and 2, adding 5 to the mask.
    for (int32_t s = 0; s < GR_TEXTURE_STAGES; ++s)
        if (g_Render.textures.stages[s] == t)
            g_staleStages |= 1u << s;
}

// Level 0 of a GPU copy changed (glyphs added to a cache page): its mip levels
// are built again at its next bind, once however many changes came; left as
// they were, text drawn smaller would show the page as it was first uploaded.
void MipLevelsChanged(GRTexture* t)
{
    // Without a chain there is nothing to rebuild. With one, the stages are marked too, since a
    // stage that already holds the texture would otherwise not bind it anew.
    if (!t->gpu || !(t->gpu->flags & 8))
        return;
    t->gpu->flags |= kGR_MipLevelsOutOfDate;
    MarkStagesStale(t);
}

void RefreshMipLevels(GRTexture* t)
{
    GRTextureD3D* g = t->gpu;
    // The levels are rebuilt from the CPU copy, so one must exist and its size must equal level 0
    // of the GPU copy. A copy uploaded from pixels of another size is left alone.
    if (!g || !g->texture || !(g->flags & 8) || !t->pixels || t->format != 6 || g->desc.mipLevels < 2 ||
        g->desc.width != uint32_t(t->width) || g->desc.height != uint32_t(t->height))
        return;
    const int32_t levels = int32_t(g->desc.mipLevels);
    std::vector<uint8_t> chain(GR_Mip_ChainBytes(t->width, t->height, levels));
    GR_Mip_Build(t->pixels, t->width, t->height, levels, chain.data());
    size_t at = 0;
    int32_t lw = t->width, lh = t->height;
    for (int32_t l = 1; l < levels; ++l) {
        lw = std::max(1, lw / 2);
        lh = std::max(1, lh / 2);
        g_Render.device.context->UpdateSubresource(g->texture, uint32_t(l), nullptr, chain.data() + at, uint32_t(lw) * 4, 0);
        at += size_t(lw) * size_t(lh) * 4;
    }
}

// Whether the GPU object's mip state differs from what the mode asks for.
bool MipStateMismatch(const GRTexture* t, int32_t mipMode)
{
    // Mode 0 wants no chain, and mode 1 wants one on objects that may carry it. A mode outside 0
    // to 2, such as the -1 used for direct uploads and the white texture, accepts whatever the
    // object has.
    const uint32_t f = t->gpu->flags;
    switch (mipMode) {
    case 0: return (f & 8) != 0;
    case 1: return (f & 4) && !(f & 8);
    case 2: return bool(t->flags & kGR_TextureMipsMarked) != bool(f & 8);
    default: return false;
    }
}

}  // namespace

// Formats 1 and 2 share one GPU format, as do 3 and 4. Numbers without a case, such as 0, 7 and 8,
// give GPU_FORMAT_UNKNOWN.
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

// Makes only the CPU-side record; the GPU object comes with the first GR_Texture_EnsureGPU. The
// flags argument is not stored as it stands and its bits differ from t->flags: 0x2 here means a
// render target and 0x4 a depth buffer for it (kept as 0x200), whereas 0x2 in t->flags marks an
// image decoded without scaling.
GRTexture* GR_Texture_CreateNative(int32_t w, int32_t h, int32_t mipLimit, uint32_t flags, uint32_t format)
{
    GRTexture* t = new GRTexture();
    t->format = format;
    t->width = w;
    t->height = h;
    t->mipLimit = mipLimit;
    t->next = g_list;
    g_list = t;
    // A zero side gives an empty record with no CPU copy. TextureDecode_FromBlob relies on this
    // and fills in the size and the blob itself.
    if (w == 0 || h == 0)
        return t;
    // A target gets no CPU copy, which is how SetupGPU later recognises it. Its size is not
    // clamped here, unlike an image's.
    if (flags & 0x2) {
        t->mipLimit = 0;
        if (flags & 0x4)
            t->flags |= 0x200;
    } else {
        t->width = std::min(w, g_Render.textures.sizeLimit);
        t->height = std::min(h, g_Render.textures.sizeLimit);
        t->pixels = static_cast<uint8_t*>(MEM_ALLOC(size_t(t->width) * size_t(t->height) * GR_Texture_BytesPerPixel(format)));
    }
    if (flags & 0x20)
        t->flags |= kGR_TextureMipsMarked;
    if (flags & 0x40)
        t->flags |= kGR_TextureKeptOnFlush;
    return t;
}

// Drops the GPU side only: the record, CPU copy and blob stay, so an image can be made again from
// them. What was drawn into a render target is lost.
void GR_Texture_ReleaseGPU(GRTexture* t)
{
    if (!t || !t->gpu)
        return;
    if (t->flags & kGR_TextureResident) {
        t->flags &= ~kGR_TextureResident;
        GRTexture_ResidencyChanged(t, false);
    }
    GRTextureD3D* g = t->gpu;
    Gpu_SafeRelease(g->target);
    Gpu_SafeRelease(g->view);
    Gpu_SafeRelease(g->texture);
    Gpu_SafeRelease(g->depthView);
    Gpu_SafeRelease(g->depth);
    Gpu_SafeRelease(g->multisample);
    delete g;
    t->gpu = nullptr;
    // A stage holding the texture still samples the copy just released: the
    // next bind of the texture there makes the new copy and binds it, where it
    // would otherwise find the texture bound and keep the old one (a flushed
    // glyph page never showing the glyphs added since).
    MarkStagesStale(t);
}

bool GR_Texture_StageIsStale(int32_t stage)
{
    return stage >= 0 && stage < GR_TEXTURE_STAGES && (g_staleStages & (1u << stage)) != 0;
}

// Clears the mark once the stage has the present copy bound; until then GR_Texture_StageIsStale
// keeps answering true for that stage.
void GR_Texture_SetStageCurrent(int32_t stage)
{
    if (stage >= 0 && stage < GR_TEXTURE_STAGES)
        g_staleStages &= ~(1u << stage);
}

void GR_Texture_ReleaseAllGPU()
{
    for (GRTexture* t = g_list; t; t = t->next)
        GR_Texture_ReleaseGPU(t);
}

// Makes the GPU copy usable: it rebuilds when there is none, the device generation has changed or
// the mip state does not fit mipMode, then refreshes outdated mip levels and, with resolve, brings
// a multisampled target's drawing into its readable texture. True means a GPU object exists
// afterwards.
bool GR_Texture_EnsureGPU(GRTexture* t, bool resolve, int32_t mipMode, const void* pixels, int32_t w, int32_t h)
{
    // An undecodable blob is not tried again at every call, but pixels given by the caller still
    // get through, as they do not need the blob.
    if (!t || !g_Render.device.gpu || ((t->flags & kGR_TextureUndecodable) && !pixels))
        return false;
    const bool stale = !t->gpu || t->gpu->generation != g_Render.device.info.generation;
    // Given pixels always replace the GPU copy, even a current one.
    if (pixels || stale || MipStateMismatch(t, mipMode)) {
        GR_Texture_ReleaseGPU(t);
        SetupGPU(t, mipMode, pixels, w, h);
    }
    GRTextureD3D* g = t->gpu;
    if (g && (g->flags & kGR_MipLevelsOutOfDate)) {
        RefreshMipLevels(t);
        g->flags &= ~kGR_MipLevelsOutOfDate;
    }
    // Both bits are needed: 2 says there is a multisampled texture and 1 that it was drawn into.
    // Called without resolve, bit 1 stays set and the work waits for a call that asks for it.
    if (resolve && g && (g->flags & 3) == 3) {
        g_Render.device.context->ResolveSubresource(g->texture, 0, g->multisample, 0, g->desc.format);
        // Marked again by the next draw into it (GR_Batch_NoteTargetsDrawn):
        // the texture now holds all there is, pixels written into it since
        // the last draw included, which another resolve would change.
        g->flags &= ~1u;
    }
    return t->gpu != nullptr;
}

// Takes the GPU copy away but keeps the texture usable, so the next GR_Texture_EnsureGPU builds it
// again. The batch and the target hook come first, while the copy still exists.
void GR_Texture_Flush(GRTexture* t)
{
    if (!t)
        return;
    // Vertices already queued with this texture are drawn with it before its GPU copy goes.
    if (GR_Batch_GetInfo().texture == t)
        GR_Batch_Flush();
    GR_Batch_ForgetTexture(t);
    if (g_GR_TextureReleaseHooks.target)
        g_GR_TextureReleaseHooks.target(t);
    GR_Texture_ReleaseGPU(t);
}

// The pixels go to the GPU copy only: t->pixels, the blob and the recorded size are not touched,
// so a later rebuild draws on the texture's own source again.
void GR_Texture_UploadPixels(GRTexture* t, const void* pixels, int32_t w, int32_t h)
{
    if (pixels)
        GR_Texture_EnsureGPU(t, true, -1, pixels, w, h);
}

void GR_Texture_UpdateSizeLimit()
{
    GpuDevice* device = g_Render.device.gpu;
    int32_t& limit = g_Render.textures.sizeLimit;
    // Without a device the level is 0 and the limit falls to 2048. Textures made earlier keep the
    // size they were clamped to.
    const uint32_t level = device ? device->GetFeatureLevel() : 0;
    if (level >= 0xb000 && level <= 0xb100)
        limit = 16384;
    else if (level >= 0xa000 && level <= 0xa100)
        limit = 8192;
    else if (level == 0x9300)
        limit = 4096;
    else
        limit = 2048;
    // The GL device may take less than its level promises.
    if (device)
        limit = std::min(limit, int32_t(device->MaxTextureSize()));
}

// ---- mip chains -------------------------------------------------------------------------

int32_t GR_Mip_LevelCount(int32_t w, int32_t h, int32_t limit)
{
    // Counts level 0 and halves the longer side down to 1: 256 x 64 gives 9 levels. A limit of 1
    // or more allows that many levels below level 0, so limit 3 gives 4; a limit of 0 sets no cap.
    int32_t side = std::max(w, h), levels = 1;
    while (side > 1) {
        side /= 2;
        ++levels;
    }
    if (limit >= 1)
        levels = std::min(levels, limit + 1);
    return levels;
}

size_t GR_Mip_ChainBytes(int32_t w, int32_t h, int32_t levels)
{
    // Level 0 is not counted, as it stays in the source pixels. For 8 x 4 with 4 levels: 4 x 2, 2
    // x 1 and 1 x 1 texels at 4 bytes make 32 + 8 + 4 = 44.
    size_t bytes = 0;
    for (int32_t l = 1; l < levels; ++l) {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        bytes += size_t(w) * size_t(h) * 4;
    }
    return bytes;
}

// Writes levels 1 and up into out, which must hold GR_Mip_ChainBytes. Where both sides exceed 1,
// each channel is the mean of a 2 x 2 block, rounded down: 10, 11, 11, 11 sum to 43 and give 10.
// An odd last column or row is left out, so a width of 5 reads columns 0 to 3.
void GR_Mip_Build(const uint8_t* level0, int32_t w, int32_t h, int32_t levels, uint8_t* out)
{
    const uint8_t* prev = level0;
    for (int32_t l = 1; l < levels; ++l) {
        if (w == 1 && h == 1)
            break;
        const int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        // One texel wide or high: the mean of two neighbours along the other side.
        const int32_t sx = w > 1 ? 1 : 0, sy = h > 1 ? 1 : 0;
        const uint32_t shift = uint32_t(sx + sy);
        for (int32_t y = 0; y < nh; ++y) {
            const uint8_t* r0 = prev + size_t(y * (sy + 1)) * size_t(w) * 4;
            const uint8_t* r1 = r0 + size_t(sy) * size_t(w) * 4;
            uint8_t* dst = out + size_t(y) * size_t(nw) * 4;
            for (int32_t x = 0; x < nw; ++x) {
                const size_t a = size_t(x * (sx + 1)) * 4, b = a + size_t(sx) * 4;
                for (int c = 0; c < 4; ++c) {
                    uint32_t sum = uint32_t(r0[a + c]) + r0[b + c];
                    if (shift == 2)
                        sum += uint32_t(r1[a + c]) + r1[b + c];
                    dst[size_t(x) * 4 + c] = uint8_t(sum >> shift);
                }
            }
        }
        // The next level is built from the one just written, not from level 0.
        prev = out;
        out += size_t(nw) * size_t(nh) * 4;
        w = nw;
        h = nh;
    }
}

// ---- CPU copies -------------------------------------------------------------------------

bool GR_Texture_CopySurface(GRTexture* t, int32_t w, int32_t h, const void* pixels, size_t byteCount, uint32_t format)
{
    // An empty destination or source counts as success with nothing copied; the failures below are
    // a format mismatch, too little data and a missing CPU copy.
    if (!t || t->width == 0 || t->height == 0 || w <= 0 || h <= 0)
        return true;
    if (format != t->format) {
        ErrorConsole_Output("Graphics::CopySurface - source buffer does not match format of destination texture\n");
        return false;
    }
    const size_t bpp = GR_Texture_BytesPerPixel(format);
    const int32_t rows = std::min(t->height, h), cols = std::min(t->width, w);
    // Source rows are w pixels apart even when fewer columns are copied, so whole rows are asked
    // for: a 20 x 20 source into a 16 x 16 rgba8 texture needs 16 * 20 * 4 = 1280 bytes.
    if (!pixels || byteCount < bpp * size_t(rows) * size_t(w)) {
        ErrorConsole_Output("Graphics::CopySurface - source buffer does not have enough data for specified width/height\n");
        return false;
    }
    if (!t->pixels)
        return false;
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    const size_t pitch = size_t(t->width) * bpp;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* dst = t->pixels + size_t(y) * pitch;
        memcpy(dst, src + size_t(y) * size_t(w) * bpp, size_t(cols) * bpp);
        // A narrower image gets its last column repeated once: at width 10 in a 16-wide texture,
        // column 10 copies column 9 and columns 11 to 15 keep their contents.
        if (w < t->width)
            memcpy(dst + size_t(w) * bpp, dst + size_t(w - 1) * bpp, bpp);
    }
    // Runs after the row loop so that the repeated row takes the repeated column's corner texel
    // with it.
    if (h < t->height)
        memcpy(t->pixels + size_t(h) * pitch, t->pixels + size_t(h - 1) * pitch, pitch);
    if (t->gpu && t->gpu->texture) {
        g_Render.device.context->UpdateSubresource(t->gpu->texture, 0, nullptr, t->pixels, uint32_t(pitch), 0);
        MipLevelsChanged(t);
    }
    return true;
}

bool GR_Texture_UploadRegion(GRTexture* t, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!t || !t->pixels)
        return false;
    // With no GPU copy there is nothing to update: the next one is made from t->pixels, which
    // already holds the change.
    if (!t->gpu || !t->gpu->texture)
        return true;
    // The rectangle is clipped to the texture: x = -2 with w = 5 uploads columns 0 to 2. The box's
    // right and bottom edges are exclusive.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, t->width), y1 = std::min(y + h, t->height);
    if (x1 <= x0 || y1 <= y0)
        return true;
    const size_t bpp = GR_Texture_BytesPerPixel(t->format);
    const size_t rowBytes = size_t(x1 - x0) * bpp;
    std::vector<uint8_t> block(rowBytes * size_t(y1 - y0));
    for (int32_t r = y0; r < y1; ++r)
        memcpy(&block[size_t(r - y0) * rowBytes], t->pixels + (size_t(r) * size_t(t->width) + size_t(x0)) * bpp, rowBytes);
    const GpuBox box{uint32_t(x0), uint32_t(y0), 0, uint32_t(x1), uint32_t(y1), 1};
    g_Render.device.context->UpdateSubresource(t->gpu->texture, 0, &box, block.data(), uint32_t(rowBytes), 0);
    MipLevelsChanged(t);
    return true;
}

void GR_Texture_BindWhite(int32_t stage)
{
    // The view stays null when the white texture is missing or cannot be made, which leaves the
    // stage unbound.
    GpuShaderResourceView* view = nullptr;
    if (g_white && GR_Texture_EnsureGPU(g_white, true, -1))
        view = g_white->gpu->view;
    g_Render.device.context->PSSetShaderResources(uint32_t(stage), 1, &view);
}

void GR_Texture_CreateWhite()
{
    // Any earlier white texture is freed first, so a repeated call does not leave a second one in
    // the list. The GPU copy waits for the first GR_Texture_BindWhite.
    GR_Texture_FreeWhite();
    g_white = GR_Texture_CreateNative(16, 16, 1, 0, 6);
    std::vector<uint8_t> white(16 * 16 * 4, 0xFF);
    GR_Texture_CopySurface(g_white, 16, 16, white.data(), white.size(), 6);
}

GR_TextureAccount GR_Texture_Account()
{
    GR_TextureAccount a;
    for (const GRTexture* t = g_list; t; t = t->next) {
        ++a.textures;
        if (t->pixels)
            a.cpuCopyBytes += size_t(t->width) * size_t(t->height) * GR_Texture_BytesPerPixel(t->format);
        if (t->ownsBlob)
            a.ownedBlobBytes += t->blobSize;
        const GRTextureD3D* g = t->gpu;
        if (!g || !g->texture)
            continue;
        // The GPU object's own size is used because it can differ from the texture's, for instance
        // when a blob is decoded scaled.
        const size_t w = g->desc.width, h = g->desc.height, bpp = GR_Texture_BytesPerPixel(t->format);
        // For a 1920 x 1080 rgba8 target the readable texture takes 8,294,400 bytes. Four samples
        // add four times that for colour, and as much again for a depth buffer with storage, at 4
        // bytes a sample.
        size_t bytes = w * h * bpp + (g->desc.mipLevels > 1 ? GR_Mip_ChainBytes(int32_t(w), int32_t(h), int32_t(g->desc.mipLevels)) : 0);
        if (g->target) {
            ++a.targets;
            if (g->multisample)
                bytes += w * h * bpp * std::max<uint32_t>(1, uint32_t(g_Render.device.info.multisampleCount));
            if (g->depth && !g->depth->DepthPending())  // storage comes with the first depth test
                bytes += w * h * 4 * (g->multisample ? std::max<uint32_t>(1, uint32_t(g_Render.device.info.multisampleCount)) : 1);
            a.targetGpuBytes += bytes;
        } else {
            ++a.imagesOnGpu;
            a.imageGpuBytes += bytes;
        }
    }
    return a;
}

void GR_Texture_FreeWhite()
{
    if (!g_white)
        return;
    GRTexture* w = g_white;
    // Cleared before the free, so nothing that runs during it can find the white texture through
    // g_white.
    g_white = nullptr;
    GR_Texture_FreeNative(w);
}

void GR_Texture_FreeNative(GRTexture* t)
{
    if (!t)
        return;
    GR_Batch_ForgetTexture(t);
    // Checks the colour slots of every entry from the bottom to the current top, saved targets
    // included. A refused texture stays alive and in the list, and the caller still has it to free
    // later.
    for (int32_t d = 0; d <= g_Render.targets.depth && d < GR_TARGET_STACK; ++d) {
        for (GRTexture* c : g_Render.targets.stack[d].colour) {
            if (c == t) {
                ErrorConsole_Output("Cannot free this surface - call surface_reset_target before calling surface_free\n");
                return;
            }
        }
    }
    if (g_GR_TextureReleaseHooks.target)
        g_GR_TextureReleaseHooks.target(t);
    if (g_GR_TextureReleaseHooks.state)
        g_GR_TextureReleaseHooks.state(t);
    GR_Texture_ReleaseGPU(t);
    // A blob that lies in the data file or the embedded images is borrowed and must not be freed
    // here; ownsBlob tells the two apart.
    if (t->ownsBlob)
        MEM_FREE(const_cast<uint8_t*>(t->blob));
    MEM_FREE(t->pixels);
    // Walking the link pointers rather than the textures lets the head of the list be unlinked
    // like any other entry.
    for (GRTexture** p = &g_list; *p; p = &(*p)->next) {
        if (*p == t) {
            *p = t->next;
            break;
        }
    }
    delete t;
}

// ---- textures from images ------------------------------------------------------------------------

GRTexture* GR_Texture_CreateFromPixels(const void* pixels, size_t length, int32_t width, int32_t height, uint32_t format)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t bpp = GR_Texture_BytesPerPixel(format);
    GRTexture* t = GR_Texture_CreateNative(width, height, 0, 0, format);
    if (!t->pixels)
        return t;
    // The texture may have been clamped to the largest size the device takes.
    const size_t rowBytes = size_t(t->width) * bpp, srcRow = size_t(width) * bpp;
    // A clamped texture is cropped, not scaled: a 20000-wide rgba8 image at limit 16384 keeps the
    // left 65536 of each 80000-byte source row. Copying stops at the first row that the data does
    // not fully cover.
    for (int32_t y = 0; y < t->height; ++y) {
        const size_t at = size_t(y) * srcRow;
        if (!pixels || at + rowBytes > length)
            break;
        memcpy(t->pixels + size_t(y) * rowBytes, static_cast<const uint8_t*>(pixels) + at, rowBytes);
    }
    return t;
}

namespace {

// adopt: the blob was allocated with MEM_ALLOC and passes to the texture (freed now
// when no texture is made); otherwise a blob outside the data file and the embedded
// images is copied.
GRTexture* TextureDecode_FromBlob(const uint8_t* blob, size_t length, int32_t* width, int32_t* height, bool scaled,
                                  bool adopt)
{
    int32_t w = -1, h = -1;
    uint32_t format = 6;
    // The size is set to -1 up front, so every failure return below leaves it that way.
    if (width)
        *width = -1;
    if (height)
        *height = -1;
    const TextureImageKind kind = TexturePage_ImageKind(blob, uint32_t(std::min<size_t>(length, UINT32_MAX)));
    if (kind == TextureImageKind::None) {
        if (blob && length >= 4)
            ErrorConsole_Output("Texture image :: unknown image kind %02X %02X %02X %02X\n", blob[0], blob[1], blob[2], blob[3]);
        if (adopt)
            MEM_FREE(const_cast<uint8_t*>(blob));
        return nullptr;
    }
    // The length is kept in the 32-bit blobSize, so anything longer is refused.
    if (length > UINT32_MAX || !GR_Texture_BlobHeader(blob, length, kind, &w, &h, &format)) {
        ErrorConsole_Output("an error occured\n");
        if (adopt)
            MEM_FREE(const_cast<uint8_t*>(blob));
        return nullptr;
    }
    // The pixels are decoded when the GPU object is first made; the texture's size is the
    // image's, whatever the global scale makes of the GPU copy.
    GRTexture* t = GR_Texture_CreateNative(0, 0, 0, 0, format);
    // Created with size 0 x 0, the texture got no CPU copy and no clamping. The real size is set
    // here, and SetupGPU will take its pixels from the blob.
    t->width = w;
    t->height = h;
    if (!scaled)
        t->flags |= 0x2;
    const WadSpan file = Wad_FileSpan();
    // The whole blob must lie inside the data file for its bytes to be borrowed. A blob from
    // elsewhere may go once the caller is done with it, hence the copy below.
    const bool inFile = file.data && blob >= file.data && blob + length <= file.data + file.size;
    if (adopt) {
        t->blob = blob;
        t->ownsBlob = true;
    } else if (inFile || EmbeddedImage_Contains(blob)) {
        t->blob = blob;
    } else {
        uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(length));
        memcpy(copy, blob, length);
        t->blob = copy;
        t->ownsBlob = true;
    }
    t->blobSize = uint32_t(length);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return t;
}

}  // namespace

GRTexture* GR_Texture_CreateFromBlob(const uint8_t* blob, size_t length, int32_t* width, int32_t* height, bool scaled)
{
    return TextureDecode_FromBlob(blob, length, width, height, scaled, false);
}

// Ownership passes in every case: when no texture can be made the blob has already been freed, so
// the caller must not use or free it afterwards.
GRTexture* GR_Texture_AdoptBlob(uint8_t* blob, size_t length, int32_t* width, int32_t* height, bool scaled)
{
    if (!blob) {
        if (width)
            *width = -1;
        if (height)
            *height = -1;
        return nullptr;
    }
    return TextureDecode_FromBlob(blob, length, width, height, scaled, true);
}

GRTexture* GR_EmbeddedImage_Load(int32_t n)
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // Returns null when there is no image n. The image bytes are borrowed, not copied, as
    // TextureDecode_FromBlob recognises embedded data.
    if (!EmbeddedImage_Get(n, &data, &size))
        return nullptr;
    return GR_Texture_CreateFromBlob(data, size, nullptr, nullptr);
}
