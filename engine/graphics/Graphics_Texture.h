// The back-end texture object and sampler-stage binding, reduced to what the batch,
// the state objects and the render targets use: CPU pixels or render targets (with an
// optional depth buffer), GPU objects made on first use, the white texture, stage binds.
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
    uint32_t flags = 0;  // bit 0 resolve pending, bit 1 multisampled
};

struct GRTexture {
    uint32_t format = 6;      // texture format id (6 = R8G8B8A8)
    int32_t width = 0, height = 0;
    int32_t mipLimit = 0;
    int32_t textureId = -1;
    uint32_t flags = 0;       // 0x80 GPU copy exists, 0x100 kept on flush, 0x200 has a depth buffer
    GRTextureD3D* gpu = nullptr;
    uint8_t* pixels = nullptr;  // CPU copy; null for render targets
    GRTexture* next = nullptr;
};

constexpr int GR_TEXTURE_STAGES = 8;

// Flags: 0x2 render target, 0x4 with a depth buffer, 0x40 kept on flush.
GRTexture* GR_Texture_CreateNative(int32_t w, int32_t h, int32_t mipLimit, uint32_t flags, uint32_t format);
void GR_Texture_FreeNative(GRTexture* texture);
// Builds (or rebuilds, when stale) the GPU object; resolves a pending multisample target.
bool GR_Texture_EnsureGPU(GRTexture* texture, bool resolve, int32_t mipMode, const void* pixels = nullptr, int32_t w = 0, int32_t h = 0);
void GR_Texture_ReleaseGPU(GRTexture* texture);
void GR_Texture_ReleaseAllGPU();

void GR_Texture_SetStage(int32_t stage, GRTexture* texture);
void GR_Texture_BindStage(int32_t stage, GRTexture* texture, bool force);
void GR_Texture_BindWhiteToAll();
GRTexture* GR_Texture_GetStage(int32_t stage);
void GR_Texture_CreateWhite();
void GR_Texture_FreeWhite();

GpuFormat GR_Texture_GpuFormat(uint32_t format);
uint32_t GR_Texture_BytesPerPixel(uint32_t format);

extern int32_t tswaps;
