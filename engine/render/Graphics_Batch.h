// The one CPU-side vertex batch everything is drawn through: reservations of one
// primitive kind, texture and vertex description are merged and flushed as one draw
// from a ring of dynamic vertex buffers. Also the GPU vertex-buffer object and the
// input-layout cache.
#pragma once

#include <cstdint>

#include "sys/gpu/Gpu.h"

struct GRTexture;

enum PrimitiveKind : int32_t {
    PR_POINTLIST = 1, PR_LINELIST = 2, PR_LINESTRIP = 3, PR_TRIANGLELIST = 4, PR_TRIANGLESTRIP = 5, PR_TRIANGLEFAN = 6,
};

struct GRVertexBuffer {
    GRVertexBuffer* next = nullptr;
    uint32_t usageFlags = 0;   // bit 1: dynamic, CPU-writable
    GpuBuffer* buffer = nullptr;
    uint32_t format = 0;
    int32_t stride = 0;
    int32_t writeOffset = 0;
    int32_t capacity = 0;
    uint64_t lastFrame = 0;

    bool Create(uint32_t format, int32_t vertexCount, uint32_t usageFlags);
    void Upload(const void* data, int32_t byteCount);
    void Release();
};

struct InputSignatureItem {
    int32_t usage;
    int32_t semanticIndex;
};

struct InputLayoutCacheEntry {
    int32_t format;
    GpuInputLayout* layout;
};

// A cache with entries is on the list of caches, so that the layouts made for a
// vertex format are released when the format is deleted; it leaves the list when
// cleared or destroyed.
struct InputLayoutCache {
    int32_t lastHit = -1;
    InputLayoutCacheEntry** entries = nullptr;
    int32_t count = 0;
    InputLayoutCache* nextListed = nullptr;
    bool listed = false;

    InputLayoutCache() = default;
    InputLayoutCache(const InputLayoutCache&) = delete;
    InputLayoutCache& operator=(const InputLayoutCache&) = delete;
    // Only an empty, unlisted cache is assigned (a shader's state reset after Clear).
    InputLayoutCache& operator=(InputLayoutCache&& other) noexcept;
    ~InputLayoutCache();
    void Clear();
    // Releases the layout cached for the format, if any.
    void Forget(int32_t format);
};

GpuInputLayout* GR_GetInputLayout(uint32_t format, InputLayoutCache* cache, const InputSignatureItem* items, int32_t itemCount,
                                  GpuVertexShader* shader);

void* GR_Batch_AllocVertices(int32_t kind, GRTexture* texture, uint32_t format, int32_t n);

// The built-in textured vertex (plain stride 24): texture coordinates, colour, position.
struct GR_TexturedVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(GR_TexturedVertex) == 24);
// Reserves n textured vertices drawn with the texture; null when none could be had.
GR_TexturedVertex* GR_Batch_AllocTextured(int32_t kind, GRTexture* texture, int32_t n);
void GR_Batch_ReturnVertices(int32_t n);
void GR_Batch_Flush();
void GR_Batch_Draw(int32_t kind, int32_t vertexCount, int32_t byteOffset, uint32_t format, GpuBuffer* buffer);
// The colour targets of the set in use were drawn into (a draw or a clear): a
// multisampled one (anti-aliasing on) is resolved over its texture before it is
// next read or sampled.
void GR_Batch_NoteTargetsDrawn();
void GR_Batch_DrawBuffer(int32_t kind, int32_t vertexCount, int32_t byteOffset, uint32_t format, GRTexture* texture,
                         GRVertexBuffer* object);
int32_t GR_Batch_GetMaxBufferBytes();
bool GR_UsageMaskHasPositionColour(uint32_t mask);
bool GR_Batch_IsDirectKind(int32_t kind);
void GR_Batch_EndFrame();
void GR_Batch_ReleaseBuffers();
void GR_CreateBuiltinInputLayouts();
// The open batch stops referring to a texture that is being freed.
void GR_Batch_ForgetTexture(const GRTexture* texture);
// Frees the staging block (shut-down).
void GR_Batch_FreeStaging();
// The stride of a vertex description: a format id's stride, else the value itself;
// an unknown id reports "Invalid vertex format" and gives 1.
int32_t GR_Batch_ResolveStride(uint32_t format);

// The draws submitted are counted in g_Render.stats.batches.

// Inspection for statistics and tests.
struct GR_BatchInfo {
    int32_t kind;
    GRTexture* texture;
    uint32_t format;
    int32_t stride;
    int32_t count;
    uint32_t capacityBytes;
    int32_t capacityVertices;
    int32_t ringCount;
    const GRVertexBuffer* ringCurrent;
    uint64_t frame;
    int32_t layoutEntries;  // input layouts cached for the built-in shaders
};
GR_BatchInfo GR_Batch_GetInfo();

// What the batch needs of the render-state manager: whether any render or sampler
// state is pending, the hand-over of the pending states to the state block, and the
// binding of the batch's texture to a sampler stage before it draws. Null hooks, or a
// null anyPending or apply, leave states alone; a null bindTexture keeps the binding
// installed before (the manager installs its own when it starts).
// Same-folder: breaks the include cycle Graphics_Batch <-> Graphics_RenderState; set by Graphics_RenderState
// (at start-up and in GR_RenderState_InstallHooks), cleared by Graphics_End; seam for
// tests/graphics/GraphicsTestEnv.cpp, tests/fonts/TextBuiltins_test.cpp and bench/bench_room_draw.cpp.
struct GR_RenderStateHooks {
    bool (*anyPending)();
    void (*apply)();
    void (*bindTexture)(int32_t stage, GRTexture* texture) = nullptr;
};
void GR_Batch_SetRenderStateHooks(const GR_RenderStateHooks* hooks);

// What the batch needs of the current user shader (null: the built-in pairs draw).
struct GR_UserShader {
    int32_t index;            // its GRShader index; -1 draws with the built-in defaults
    GpuVertexShader* vs;
    GpuPixelShader* ps;
    int32_t baseTextureSlot;  // sampler slot of its base texture, -1 when none
    void* self;
    GpuInputLayout* (*getInputLayout)(void* self, uint32_t format);
    void (*commitConstants)(void* self);
    void (*setMatrices)(void* self, const float* matrices, int32_t count);
};
// Flushes the batch and makes the shader current (g_Render.shaders.current; null for
// the built-in pairs).
void GR_Batch_SetShader(const GR_UserShader* shader);
