// Instance geometry: the bounding box of an instance from its collision
// sprite (mask sprite, else sprite), the rotated collision rectangle with its
// separating-axis tests, and the point, rectangle, line, ellipse and
// instance-against-instance tests. Every test rejects on the axis-aligned box
// first; rotated and per-pixel work runs only for sprites that ask for it.
#pragma once

#include <cmath>
#include <cstdint>

class CInstance;

// From some 1.08e38 degrees on the product with pi is past the float range,
// of no sine or cosine: the remainder of a full turn names the same angle.
// These degrees, as that remainder where their radians would be past it.
inline float Geometry_FoldedDegrees(float degrees)
{
    return std::isinf(degrees * 3.1415927f / 180.0f) ? std::fmod(degrees, 360.0f) : degrees;
}

// Degrees as radians, with pi as the float 3.1415927, folded as above.
// Inline: the motion step turns every moving instance's direction through it.
inline float Geometry_Radians(float degrees)
{
    constexpr float kPi = 3.1415927f;
    const float r = degrees * kPi / 180.0f;
    if (std::isinf(r)) [[unlikely]]
        return Geometry_FoldedDegrees(degrees) * kPi / 180.0f;
    return r;
}

// What the geometry reads of a sprite. The sprite module fills it.
struct CollisionSprite {
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;  // frame pixels
    int32_t originX = 0, originY = 0;
    int32_t frameCount = 0;
    int32_t collisionKind = 0;  // 1 precise masks, 2 rotated rectangle, 3 skeleton, other: box only
    bool nineSlice = false;     // nine-slice settings enabled
};

enum : int32_t { COLLISION_KIND_PRECISE = 1, COLLISION_KIND_ROTATED = 2, COLLISION_KIND_SKELETON = 3 };

// The sprite's collision description; false when the sprite does not exist.
// Without the sprite module every sprite is missing.
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern bool (*g_pSpriteGetCollision)(int32_t sprite, CollisionSprite* out);
// The nine-slice bounds (left, top, right, bottom) relative to the position
// for the scales; false leaves the plain box in use.
// Filled by sprites/Sprite_Main.cpp (Sprite_InstallHooks).
extern bool (*g_pSpriteNineSliceBBox)(int32_t sprite, float sx, float sy, float out[4]);

// Where an instance's mask stands, handed to the per-pixel tests.
struct MaskPlacement {
    int32_t sprite;
    int64_t frame;  // as drawing picks its frame: wrapped into the sprite's frames by the mask test
    const float* box;  // the instance's bounding box {left, top, right, bottom}
    int32_t x, y;      // rounded position
    float xscale, yscale, angle;
    // The position itself: the instance-against-instance tests map their
    // samples from it, the shape tests from the rounded one.
    float exactX, exactY;
};

// The per-pixel mask tests of the sprite module. A test left null treats the
// frame's mask as its whole bounding box (every pixel set): since the caller
// has already met that box, the answer is true.
struct SpriteMaskTests {
    bool (*point)(const MaskPlacement& m, int32_t px, int32_t py) = nullptr;
    bool (*rectangle)(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*line)(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*ellipse)(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2) = nullptr;
    bool (*sprite)(const MaskPlacement& a, const MaskPlacement& b) = nullptr;
    bool (*spriteAlt)(const MaskPlacement& a, const MaskPlacement& b) = nullptr;  // whole-pixel mode
};
// Filled by sprites/Sprite_Collision.cpp (SpriteCollision_InstallMaskTests).
extern SpriteMaskTests g_SpriteMaskTests;

// The skeleton module's side of instances whose collision sprite is a
// skeletal sprite: the per-instance state kept in CInstance::m_skeleton and
// m_maskSkeleton (freed and copied through these hooks) and the tests on the
// bounding polygons of its pose. A test left null falls back to the box.
struct SkeletonCollisionTests {
    void (*freeState)(void* state) = nullptr;
    void* (*copyState)(const void* state) = nullptr;
    // The posed polygons' rectangle {left, top, right, bottom}; false: none.
    bool (*bbox)(CInstance* inst, float out[4]) = nullptr;
    bool (*point)(CInstance* inst, float px, float py) = nullptr;
    bool (*line)(CInstance* inst, float x1, float y1, float x2, float y2) = nullptr;
    bool (*rectangle)(CInstance* inst, float x1, float y1, float x2, float y2) = nullptr;
    bool (*ellipse)(CInstance* inst, float left, float top, float right, float bottom) = nullptr;
    // inst has a skeleton, other a bitmap mask; both skeletons.
    bool (*sprite)(CInstance* inst, CInstance* other) = nullptr;
    bool (*skeleton)(CInstance* a, CInstance* b) = nullptr;
};
// Filled by sprites/Sprite_SkeletonRun.cpp (SkeletonRun_Install).
extern SkeletonCollisionTests g_SkeletonCollisionTests;

// A rectangle turned about a point: corners p0..p3 in order around it.
struct RotatedBox {
    float x[4], y[4];

    bool IntersectsRect(const RotatedBox& other) const;
    bool IntersectsLine(float x1, float y1, float x2, float y2) const;
    // Changes the box in place (the ellipse becomes a circle).
    bool IntersectsEllipse(float cx, float cy, float rx, float ry);
    bool ContainsPoint(float px, float py) const;

    static RotatedBox FromRect(float left, float top, float right, float bottom);
};

// The collision sprite of the instance (mask index when >= 0, else sprite
// index); false when there is none.
bool Instance_GetCollisionSprite(const CInstance* instance, CollisionSprite* out, int32_t* index = nullptr);

// The box {left, top, right, bottom} of a plain frame of the sprite (its
// bounding rectangle: no nine-slice bounds, no skeleton) at (x, y) with the
// scales and the angle in degrees.
void Geometry_FrameBox(const CollisionSprite& s, float x, float y, float sx, float sy, float angle, bool whole,
                       float out[4]);
// The same box for angle 0 outside whole-pixel mode, bit for bit, in fewer
// instructions: the common case of the box computation.
void Geometry_UnrotatedFrameBox(const CollisionSprite& s, float x, float y, float sx, float sy, float out[4]);

// The frame of the instance's mask that the per-pixel tests read, as drawing
// picks the frame it shows: image_index of no number is frame 0, and one past
// the int32 range keeps its whole value (wrapped by the mask test).
int64_t Geometry_MaskFrame(const CInstance* instance);

// The y at x of the line through (x1, y1) and (x2, y2), x1 != x2, held
// within the two ends' y.
double Geometry_LineYAt(double x1, double y1, double x2, double y2, double x);

// Recomputes the instance's bounding box; with updateTree the instance is
// moved in the collision tree with its old box.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// The instance a placement test has put at a trial position, its box computed
// there (null when none): until it is put back its box is not taken again
// from a skeleton's pose, which would enter the trial box into the tree.
extern CInstance* g_GeometryPlacedInstance;

// True when the two instances touch (always precise).
bool Collision_Instance(CInstance* a, CInstance* b, bool recomputeBoxes);

// Whole-pixel bounding boxes (the data file's option).
bool Geometry_WholePixel();
