// Sprite drawing state: the culling switch (kept with the surface stack that
// saves it), the instance drawn on behalf of, the visibility test, and the
// skeleton kind's draw, which the skeleton module installs.
#pragma once

#include <cstdint>

#include "render/Graphics_Surface.h"  // g_Render.draw.cullingDisabled

class CInstance;
class CSprite;

// The instance on whose behalf a sprite is drawn (skeleton sprites).
extern CInstance* g_DrawCurrentInstance;

// True when a sphere (centre, radius) may be visible in the current view.
bool Sprite_IsVisible(float x, float y, float z, float radius);
// a wrapped into [0, b) (a itself when b <= 0 or it is already inside).
float Float_WrapMod(float a, float b);

// The skeleton kind's draw: the pose at `time` for the instance (null: a pose of its own); empty until a
// skeleton loads.
// Same-folder: breaks the include cycle Sprite_Draw -> SkeletonDraw -> SkeletonRun; filled by SkeletonDraw_Install.
extern void (*g_pSpriteSkeletonDraw)(CSprite* sprite, CInstance* instance, float time, float x, float y, float xScale,
                                     float yScale, float angle, uint32_t colour, float alpha);
