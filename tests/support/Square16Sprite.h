// A stand-in for the sprite module: sprite 0 is one 16 x 16 frame with its
// origin in the middle, and no other sprite exists. Install() points the
// engine's sprite queries at it; Remove() leaves every sprite missing again.
#pragma once

#include "objects/Geometry.h"
#include "objects/Instance.h"

namespace square16 {

inline bool GetSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    // Field by field, as the sprite module fills it (a cleared record with
    // fields written over it is stored in pieces that straddle the fields,
    // and reading them back stalls the box computation).
    out->bboxLeft = 0;
    out->bboxTop = 0;
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    out->collisionKind = 0;
    out->nineSlice = false;
    return true;
}
inline bool Exists(int32_t s) { return s == 0; }
inline int32_t Frames(int32_t) { return 1; }

inline void Install()
{
    g_pSpriteGetCollision = GetSprite;
    g_pSpriteExists = Exists;
    g_pSpriteFrameCount = Frames;
}

inline void Remove()
{
    g_pSpriteGetCollision = nullptr;
    g_pSpriteExists = nullptr;
    g_pSpriteFrameCount = nullptr;
}

}  // namespace square16
