// Sprites for the object checks, and calls of built-ins by name that give
// back plain results: sprite 0 is a 16x16 box centred on the position with
// two frames, sprite 1 the same box with a precise mask whose pixels the
// tests choose, sprite 2 a rotated rectangle.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"

namespace objcheck {

enum : int32_t { SPRITE_BOX = 0, SPRITE_PRECISE = 1, SPRITE_ROTATED = 2, SPRITE_COUNT = 3 };

inline bool SpriteCollision(int32_t s, CollisionSprite* out)
{
    if (s < 0 || s >= SPRITE_COUNT) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 2;
    out->collisionKind =
        s == SPRITE_PRECISE ? COLLISION_KIND_PRECISE : (s == SPRITE_ROTATED ? COLLISION_KIND_ROTATED : 0);
    return true;
}
inline bool SpriteExists(int32_t s) { return s >= 0 && s < SPRITE_COUNT; }
inline int32_t SpriteFrames(int32_t s) { return SpriteExists(s) ? 2 : 0; }

// The precise mask: the pixels (in frame coordinates, 0..15) it holds.
inline std::function<bool(int32_t, int32_t)>& MaskPixel()
{
    static std::function<bool(int32_t, int32_t)> f;
    return f;
}

// The point, relative to the placed frame's top left corner.
inline bool MaskPoint(const MaskPlacement& m, int32_t x, int32_t y)
{
    const int32_t fx = x - m.x + 8, fy = y - m.y + 8;
    return fx >= 0 && fx < 16 && fy >= 0 && fy < 16 && MaskPixel() && MaskPixel()(fx, fy);
}

struct SpriteHooks {
    SpriteHooks()
    {
        g_pSpriteGetCollision = SpriteCollision;
        g_pSpriteExists = SpriteExists;
        g_pSpriteFrameCount = SpriteFrames;
        g_SpriteMaskTests = {};
        g_SpriteMaskTests.point = MaskPoint;
        MaskPixel() = nullptr;
    }
    ~SpriteHooks()
    {
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        g_SpriteMaskTests = {};
        MaskPixel() = nullptr;
    }
};

inline double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, other);
    const double d = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : std::nan("");
    RValue_Release(&r);
    return d;
}

// The id of an instance reference, -4 for noone, else -999.
inline int32_t Hit(const char* name, std::vector<RValue> args, CInstance* self = nullptr, CInstance* other = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, other);
    int32_t id = -999;
    if ((r.kind & KIND_MASK) == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE)
        id = static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
    else if ((r.kind & KIND_MASK) == VALUE_NUMBER && r.val == -4.0) id = -4;
    RValue_Release(&r);
    return id;
}

}  // namespace objcheck
