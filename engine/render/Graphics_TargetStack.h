// What the texture module asks of the render-target stack (g_Render.targets):
// whether a texture is bound above the bottom entry. Pushing, setting and
// applying entries is in Graphics_RenderTarget; this test stays apart from it
// because the texture module, which Graphics_RenderTarget includes, needs it.
#pragma once

#include <cstdint>

#include "render/Graphics_TextureObject.h"
#include "render/Render_State.h"

// True when the texture is a colour target (or the depth texture) of the top entry, when
// that entry is above the bottom one (the bottom holds the frame target).
inline bool GR_Target_IsBoundAbove(const GRTexture* texture, bool depth)
{
    if (g_Render.targets.depth <= 0 || !texture)
        return false;
    const GR_TargetEntry& e = g_Render.targets.stack[g_Render.targets.depth];
    if (depth)
        return e.depth == texture && texture->gpu && texture->gpu->depthView;
    for (const GRTexture* c : e.colour)
        if (c == texture)
            return true;
    return false;
}
