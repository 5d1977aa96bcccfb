// The eight sampler stages: the texture each one holds (g_Render.textures.stages, null:
// the white texture), and binding textures to them. The binding calls are defined with the render-state manager
// (Graphics_RenderState.cpp): a set texture enters the manager's state set, and a stage's
// mip mode is the one the manager last applied.
#pragma once

#include <cstdint>

#include "render/Render_State.h"

struct GRTexture;

inline GRTexture* GR_Texture_GetStage(int32_t stage)
{
    return (stage >= 0 && stage < GR_TEXTURE_STAGES) ? g_Render.textures.stages[stage] : nullptr;
}

// Sampler stages: binding a texture (null: the white texture) makes its GPU object with the
// stage's mip mode; a texture bound as a target of the top entry above the bottom of the
// target stack is refused with an error line unless forced.
void GR_Texture_SetStage(int32_t stage, GRTexture* texture);
// A stage whose texture's GPU copy was released or rebuilt since it was bound
// there samples the old copy until bound again: binding the same texture then
// binds the new copy. A bind makes the stage current.
bool GR_Texture_StageIsStale(int32_t stage);
void GR_Texture_SetStageCurrent(int32_t stage);
void GR_Texture_BindStage(int32_t stage, GRTexture* texture, bool force);
void GR_Texture_BindWhiteToAll();
// The stage's mip mode as the manager last applied it ("mipenable").
int32_t GR_Texture_StageMipMode(int32_t stage);
// Makes the GPU object now, with the mip mode of stage 0.
void GR_Texture_Prefetch(GRTexture* texture);
