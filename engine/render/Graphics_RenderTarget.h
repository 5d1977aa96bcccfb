// The render-target stack (up to four colour targets and a depth texture per entry)
// and the clear of the current targets.
#pragma once

#include <cstdint>

#include "render/Graphics_TargetStack.h"

bool GR_Target_Push();
bool GR_Target_Pop();
bool GR_Target_Set(int32_t slot, GRTexture* texture);
void GR_Target_Apply();
void GR_Target_Reset();
// Removes a texture from every slot of every entry (the texture is being flushed or freed).
void GR_Target_Forget(GRTexture* texture);

// flags: bit 0 colour, bit 1 depth (and stencil for the direct clear).
void GR_Clear(uint32_t colour, float depth, int32_t flags);
