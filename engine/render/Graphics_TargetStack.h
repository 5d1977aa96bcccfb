// The render-target stack itself: up to four colour targets and a depth texture per
// entry, the bottom entry holding the frame target. Pushing, setting and applying
// entries is in Graphics_RenderTarget; the stack stays apart from it because the
// texture module, which Graphics_RenderTarget includes, reads the stack.
#pragma once

#include <cstdint>

#include "render/Graphics_TextureObject.h"

constexpr int GR_TARGET_STACK = 9;

struct GR_TargetEntry {
    GRTexture* colour[4];
    GRTexture* depth;
};

inline GR_TargetEntry g_GR_TargetStack[GR_TARGET_STACK];
inline int32_t g_GR_TargetDepth = 0;

// True when the texture is a colour target (or the depth texture) of the top entry, when
// that entry is above the bottom one (the bottom holds the frame target).
inline bool GR_Target_IsBoundAbove(const GRTexture* texture, bool depth)
{
    if (g_GR_TargetDepth <= 0 || !texture)
        return false;
    const GR_TargetEntry& e = g_GR_TargetStack[g_GR_TargetDepth];
    if (depth)
        return e.depth == texture && texture->gpu && texture->gpu->depthView;
    for (const GRTexture* c : e.colour)
        if (c == texture)
            return true;
    return false;
}
