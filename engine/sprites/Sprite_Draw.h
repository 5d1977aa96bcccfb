// Sprite drawing state: the culling switch (kept with the surface stack that
// saves it), the instance drawn on behalf of, the visibility test, and the
// draws of the kinds other modules own (nine-slice, vector and skeleton
// frames), which they install.
#pragma once

#include <cstdint>

#include "render/Graphics_Surface.h"  // g_SpriteCullingDisabled

class CInstance;
class CSprite;

// The instance on whose behalf a sprite is drawn (skeleton sprites).
extern CInstance* g_DrawCurrentInstance;

// True when a sphere (centre, radius) may be visible in the current view.
bool Sprite_IsVisible(float x, float y, float z, float radius);
// a wrapped into [0, b) (a itself when b <= 0 or it is already inside).
float Float_WrapMod(float a, float b);

struct SpriteKindDraws {
    void (*nineSlice)(CSprite* sprite, int32_t frame, float x, float y, float width, float height, float angle,
                      uint32_t colour, float alpha, bool useOrigin) = nullptr;
    void (*vectorFrame)(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xScale,
                        float yScale, float angle, uint32_t colour, float alpha) = nullptr;
    void (*vectorTiled)(CSprite* sprite, int32_t frame, float x, float y, float xScale, float yScale, bool tileX,
                        bool tileY, float left, float top, float width, float height, uint32_t colour,
                        float alpha) = nullptr;
    void (*skeleton)(CSprite* sprite, CInstance* instance, float time, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha) = nullptr;
};
extern SpriteKindDraws g_SpriteKindDraws;
