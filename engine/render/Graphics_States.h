// The GPU side of render state: one plain state block fed by the render-state manager,
// turned into blend, depth-stencil, rasterizer and sampler objects and the built-in
// shaders' constant buffers just before each draw.
#pragma once

#include <cstdint>

#include "render/Graphics_StateDirty.h"
#include "sys/gpu/Gpu.h"

// The state block itself is g_Render.stateBlock (Render_State.h).

// The pending bits (StateManager::pending) are in Graphics_StateDirty.
struct StateManager : StateDirty {
    static GpuBlendState* blendState;
    static GpuRasterizerState* rasterState;
    static GpuDepthStencilState* depthState;
    static GpuSamplerState* samplers[8];
    static GpuBuffer* matrixBuffer;         // 192 bytes, vertex slot 0
    static GpuBuffer* lightBuffer;          // 528 bytes, vertex slot 2
    static GpuBuffer* pixelMaterialBuffer;  // 32 bytes, pixel slot 0
    static GpuBuffer* vertexMaterialBuffer; // 16 bytes, vertex slot 1

    static void FlushStates(bool builtIn);
    static void ReleaseAll();
    static int32_t BuildSamplers();
};

void StateBlock_SetRenderState(int32_t n, int32_t value);
void StateBlock_SetSamplerState(int32_t stage, int32_t n, int32_t value);
void StateBlock_SetDefaults();
void StateBlock_Save();
void StateBlock_Restore();
// Whether the game data is of the newer format (render state 1 then leaves depth writes alone).
void StateBlock_SetNewFormatGame(bool on);

// The engine value maps used for the state objects.
uint32_t StateBlock_MapColourFactor(int32_t v);
uint32_t StateBlock_MapAlphaFactor(int32_t v);
uint32_t StateBlock_MapComparison(int32_t v);
uint32_t StateBlock_MapStencilOp(int32_t v);
