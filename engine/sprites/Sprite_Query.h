// What the engine asks of a sprite by index before the sprite module exists;
// the sprite module sets the query. Without it every sprite is missing.
#pragma once

#include <cstdint>

struct SpriteMetrics {
    int32_t width = 0, height = 0;
    int32_t originX = 0, originY = 0;
};

inline bool (*g_pSpriteGetMetrics)(int32_t sprite, SpriteMetrics* out) = nullptr;
