// The back-end texture object: the pixel source (an encoded image blob decoded on first
// use, a CPU copy, or nothing for a render target with an optional depth buffer), GPU
// objects made on first use with CPU-built mip chains, and the white texture.
#pragma once

#include <cstdint>

#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureStages.h"
#include "sys/gpu/Gpu.h"

// What else holds a texture and must let go of it before it is freed, besides the open
// batch (called directly): the render-target stack and the render-state manager with the
// sampler stages. Each holder fills its field when it starts; an empty field is skipped.
// Same-folder: breaks the include cycles Graphics_Texture <-> Graphics_RenderTarget and
// Graphics_Texture <-> Graphics_RenderState; filled by those two at start-up.
struct GR_TextureReleaseHooks {
    void (*target)(GRTexture* texture);
    void (*state)(const GRTexture* texture);
};
// A hook (wiring, not state): stays out of g_Render.
extern GR_TextureReleaseHooks g_GR_TextureReleaseHooks;

// Called when a texture's GPU copy has been made or freed (kGR_TextureResident set or
// cleared), after the "Texture unpacked" / "Texture flushed" line that
// texture_debug_messages asks for, and when a table entry lets go of its texture;
// the texture groups refresh the status of the group listing the texture. Empty
// until the groups register.
// Same-folder: breaks the include cycle Graphics_Texture -> Texture_Groups -> Graphics_TextureTable
// -> Graphics_Texture; filled by Texture_Groups (TextureGroup_OnResidencyChanged).
// A hook (wiring, not state): stays out of g_Render.
extern void (*g_pGR_TextureResidencyChanged)(const GRTexture* texture);

// Flags: 0x2 render target, 0x4 with a depth buffer, 0x20 mips under the marked-only
// mode, 0x40 kept on flush.
GRTexture* GR_Texture_CreateNative(int32_t w, int32_t h, int32_t mipLimit, uint32_t flags, uint32_t format);
void GR_Texture_FreeNative(GRTexture* texture);
// Builds the GPU object when missing, stale or of the wrong mip state for the mip mode
// (0 never, 1 always, 2 marked textures only, -1 as it is); explicit pixels rebuild it
// from them. Resolves a pending multisample target when asked (a draw into a
// target marks it pending).
bool GR_Texture_EnsureGPU(GRTexture* texture, bool resolve, int32_t mipMode, const void* pixels = nullptr, int32_t w = 0, int32_t h = 0);
void GR_Texture_ReleaseGPU(GRTexture* texture);
void GR_Texture_ReleaseAllGPU();
// Drops the texture from the batch and the render-target stack, then its GPU object.
void GR_Texture_Flush(GRTexture* texture);
// Rebuilds the GPU object from 32-bit pixels of the given size.
void GR_Texture_UploadPixels(GRTexture* texture, const void* pixels, int32_t w, int32_t h);
// Copies pixels of the texture's format into its CPU copy (and its GPU object when it has
// one), repeating the last column and row once where the texture is larger, so that
// filtering at the image's edge does not bleed in what lies beyond it.
bool GR_Texture_CopySurface(GRTexture* texture, int32_t w, int32_t h, const void* pixels, size_t byteCount, uint32_t format);
// Writes a rectangle of the CPU copy to the GPU object (glyph caches). False without a CPU
// copy; true without a GPU object or when the clipped rectangle is empty.
bool GR_Texture_UploadRegion(GRTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);

// Mip chains: the number of levels for a size (limit >= 1 caps them at limit + 1) and the
// levels below level 0, each the truncated 2 x 2 (or 2 x 1) mean of the one above, laid
// out one after another in `out`.
int32_t GR_Mip_LevelCount(int32_t w, int32_t h, int32_t limit);
void GR_Mip_Build(const uint8_t* level0, int32_t w, int32_t h, int32_t levels, uint8_t* out);
size_t GR_Mip_ChainBytes(int32_t w, int32_t h, int32_t levels);

// The largest side a texture is made with (g_Render.textures.sizeLimit), by the device's
// feature level (16384 before a device exists); GPU objects are never made larger than 16384.
void GR_Texture_UpdateSizeLimit();

// Binds the white texture's view to a sampler stage (no view before it can be made).
void GR_Texture_BindWhite(int32_t stage);
void GR_Texture_CreateWhite();
void GR_Texture_FreeWhite();

GpuFormat GR_Texture_GpuFormat(uint32_t format);

// What the textures hold, in bytes: GPU copies of images (with their mip chains) and of
// render targets (colour, multisample and depth buffers), CPU pixel copies, and encoded
// images the textures own. A software renderer keeps its GPU copies in process memory.
struct GR_TextureAccount {
    int32_t textures = 0, imagesOnGpu = 0, targets = 0;
    uint64_t imageGpuBytes = 0, targetGpuBytes = 0, cpuCopyBytes = 0, ownedBlobBytes = 0;
};
GR_TextureAccount GR_Texture_Account();

// ---- textures from images (the decoding is in Graphics_TextureDecode) ----

// Back-end texture from raw pixels of a surface format (6 RGBA8, 11 B4G4R4A4, ...).
GRTexture* GR_Texture_CreateFromPixels(const void* pixels, size_t length, int32_t width, int32_t height, uint32_t format);
// Back-end texture from an encoded image: only its header is read now, and the pixels are
// decoded when the GPU object is first made (and freed after upload). Null (with a line on
// the error console) for a blob of no known kind or whose header cannot be read. A blob
// outside the loaded data file and the embedded images is copied and owned by the texture.
// scaled: PNG pixels are halved under the global texture scale.
GRTexture* GR_Texture_CreateFromBlob(const uint8_t* blob, size_t length, int32_t* width, int32_t* height, bool scaled = true);
// The same for a blob allocated with MEM_ALLOC that passes to the texture without a copy;
// it is freed at once when no texture can be made.
GRTexture* GR_Texture_AdoptBlob(uint8_t* blob, size_t length, int32_t* width, int32_t* height, bool scaled = true);
