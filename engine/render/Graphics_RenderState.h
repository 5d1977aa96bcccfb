// The engine-side record of every render and sampler state: drawing code sets
// states here, a state that differs from what the back-end last received is
// marked dirty, and the batch flush hands only the dirty ones over. Also the
// GPU state stack, the 2D view and projection, the display size, the viewport
// and the depth of 2D drawing. The manager also binds textures to the sampler
// stages; those calls are declared in Graphics_TextureStages.h.
#pragma once

#include <cstdint>

struct GRTexture;

constexpr int32_t RS_RENDER_STATES = 36;
constexpr int32_t RS_SAMPLER_STAGES = 8;
constexpr int32_t RS_SAMPLER_STATES = 10;
constexpr int32_t RS_STACK_SIZE = 32;
// Room for the sets the engine's own drawing saves around its work, separate
// from the stack game code fills; that drawing nests only a few deep.
constexpr int32_t RS_ENGINE_STACK_SIZE = 16;

// The render states drawing code sets by name (their slots in
// RenderStateSet::render).
enum RenderStateIndex : int32_t {
    RS_ZTEST_ENABLE = 1,
    RS_ZWRITE_ENABLE = 4,
    RS_ALPHATEST_ENABLE = 5,
    RS_SRC_BLEND = 6,
    RS_DEST_BLEND = 7,
    RS_CULL_MODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHATEST_REF = 10,
    RS_ALPHATEST_FUNC = 11,
    RS_BLEND_ENABLE = 12,
    RS_FOG_ENABLE = 13,
    RS_FOG_COLOUR = 15,
    RS_FOG_START = 17,
    RS_FOG_END = 18,
    RS_COLOUR_WRITE = 24,
    RS_SEPARATE_ALPHA = 33,
    RS_SRC_BLEND_ALPHA = 34,
    RS_DEST_BLEND_ALPHA = 35,
};

struct RenderStateSet {
    uint32_t render[RS_RENDER_STATES];
    uint32_t sampler[RS_SAMPLER_STAGES * RS_SAMPLER_STATES];  // stage-major
    GRTexture* textures[RS_SAMPLER_STAGES];
};

class RenderStateManager {
public:
    uint64_t renderDirty = 0;
    uint64_t samplerDirty[2] = {0, 0};
    RenderStateSet applied{};
    RenderStateSet current{};
    uint64_t anyDirty = 0;
    RenderStateSet stack[RS_STACK_SIZE]{};
    int32_t stackDepth = 0;
    RenderStateSet engineStack[RS_ENGINE_STACK_SIZE]{};
    int32_t engineDepth = 0;

    void SetRenderState(int32_t index, uint32_t value);
    void SetSamplerState(int32_t stage, int32_t state, uint32_t value);
    uint32_t GetRenderState(int32_t index) const;
    uint32_t GetSamplerState(int32_t stage, int32_t state) const;
    uint32_t GetAppliedSamplerState(int32_t stage, int32_t state) const;
    void SetTexture(int32_t stage, GRTexture* texture);
    void ForgetTexture(const GRTexture* texture);
    // Hands every dirty state to the back-end's sinks, in index order.
    void FlushDirty();
    void DirtyAll();
    void InitDefaults();
    // The GPU state stack of gpu_push_state and gpu_pop_state.
    void PushState();
    void PopState(bool restoreTextures);
    // The same for the engine's own drawing (layers, filters, sequences, the
    // overlays): its saves never take a set of the game's stack, so a game
    // that filled the stack keeps every set it pushed.
    void PushEngineState();
    void PopEngineState(bool restoreTextures);
    uint32_t PeekPrevState(int32_t index) const;

private:
    void Recompute();
    void PushFrame(RenderStateSet* frames, int32_t size, int32_t& depth);
    void PopFrame(const RenderStateSet* frames, int32_t& depth, bool restoreTextures);
};

// A manager object, its own global: as a member of g_Render it would make an include cycle with the record.
extern RenderStateManager g_RenderStateManager;

// Makes the batch hand the manager's dirty states over at every flush.
void GR_RenderState_InstallHooks();

// Textures bound to stages are counted in g_Render.stats.textureSwaps.

void GR_SetBlendMode(int32_t mode);
void GR_SetLighting(bool on);
// Render state 21 as scripts set it: also what a gpu_pop_state or the game
// end's defaults left.
bool GR_GetLighting();
void GR_Sampler_SetInterpolationAll(bool on);
bool GR_Sampler_GetInterpolation();
void GR_ResetRenderState();

// The 2D view and the projection they set are g_Render.view and g_Render.projection.
void GR_SetDisplaySize(int32_t width, int32_t height);
void GR_GetDisplaySize(int32_t* width, int32_t* height);
void GR_SetViewport(int32_t x, int32_t y, int32_t w, int32_t h);
// The viewport of the current target, below GR_SetViewport: flushes the batch, records
// it in the device information and sets it (and the same scissor rectangle) on the device.
void GR_D3D_SetViewPort(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_SetView2D(float x, float y, float w, float h, float angle);
void GR_SetViewProjection2D(float x, float y, float w, float h, float angle);
void GR_ComputeViewBounds(float x, float y, float w, float h, float angle);
// Size of the running room, used for perspective views (1 x 1 when no room runs).
using GR_RoomSizeQuery = bool (*)(int32_t* width, int32_t* height);
void GR_SetRoomSizeQuery(GR_RoomSizeQuery query);
void GR_SetViewFromMatrices(const float* view, const float* projection, const float* inverseView,
                            const float* inverseViewProjection);
const float* GR_GetFrustumPlanes();

float Depth_Clamp(float depth);
void GR_SetDepth(float depth);
