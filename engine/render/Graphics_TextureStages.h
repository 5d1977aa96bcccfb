// The eight sampler stages: the texture each one holds (null: the white texture).
// Binding is the render-state manager's (GR_Texture_SetStage, GR_Texture_BindStage).
#pragma once

#include <cstdint>

struct GRTexture;

constexpr int GR_TEXTURE_STAGES = 8;

inline GRTexture* g_GR_TextureStages[GR_TEXTURE_STAGES] = {};

inline GRTexture* GR_Texture_GetStage(int32_t stage)
{
    return (stage >= 0 && stage < GR_TEXTURE_STAGES) ? g_GR_TextureStages[stage] : nullptr;
}
