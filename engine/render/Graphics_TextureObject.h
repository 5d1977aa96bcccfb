// The back-end texture object: its size and format, where its pixels come from and its
// GPU objects. Only the layout; what makes and frees it is in Graphics_Texture.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

struct GRTextureD3D {
    GpuTexture2DDesc desc{};
    GpuTexture2D* texture = nullptr;
    GpuShaderResourceView* view = nullptr;
    GpuTexture2D* multisample = nullptr;
    GpuRenderTargetView* target = nullptr;
    GpuTexture2D* depth = nullptr;
    GpuDepthStencilView* depthView = nullptr;
    int32_t generation = 0;
    // bit 0 resolve pending, bit 1 multisampled, bit 2 mip-capable, bit 3 mips generated,
    // bit 4 mips out of date (level 0 changed since)
    uint32_t flags = 0;
};

// The texture's GPU copy is its only one (a surface's render target): flushes
// leave it alone.
constexpr uint32_t kGR_TextureKeptOnFlush = 0x100;
// The texture's GPU copy exists (it is resident).
constexpr uint32_t kGR_TextureResident = 0x80;
// The texture's encoded image does not decode: no GPU copy is made from it again.
constexpr uint32_t kGR_TextureUndecodable = 0x400;
// The texture is marked for mip levels: the marked-only mip mode builds them
// for it (a data-file page whose record asks for mip levels).
constexpr uint32_t kGR_TextureMipsMarked = 0x10;

struct GRTexture {
    uint32_t format = 6;      // texture format id (6 = R8G8B8A8)
    int32_t width = 0, height = 0;
    int32_t mipLimit = 0;
    int32_t textureId = -1;
    // 0x2 blob decoded without the global texture scale, kGR_TextureMipsMarked,
    // kGR_TextureResident, kGR_TextureKeptOnFlush, 0x200 has a depth
    // buffer, kGR_TextureUndecodable
    uint32_t flags = 0;
    GRTextureD3D* gpu = nullptr;
    uint8_t* pixels = nullptr;  // CPU copy; null for blobs and render targets
    // Encoded image decoded when the GPU object is made; inside the data file or the
    // embedded images, or a copy the texture owns.
    const uint8_t* blob = nullptr;
    uint32_t blobSize = 0;
    bool ownsBlob = false;
    GRTexture* next = nullptr;
};
