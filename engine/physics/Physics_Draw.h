// Drawing the particles of a world (and, for debugging, the world itself)
// through hooks the drawing layers fill: physics sits beside the GPU layer
// and cannot reach sprites or the vertex batch itself.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class b2Body;

// One sprite frame as the particle quads need it.
struct PhysicsSpriteFrame {
    void* texture = nullptr;  // what the vertex batch draws from
    float x = 0, y = 0, width = 0, height = 0;  // the frame's rectangle on its page, texels
    float texelWidth = 0, texelHeight = 0;      // 1 / the page's size
    float xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0;
    float xOrigin = 0, yOrigin = 0;  // the sprite's origin
};

// The vertex layout of a textured triangle list (24 bytes).
struct PhysicsDrawVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(PhysicsDrawVertex) == 24, "the batch's textured vertex is 24 bytes");

constexpr int32_t PHYSICS_DRAW_MAX_VERTICES = 16384;

struct PhysicsDrawHooks {
    // The sprite's frame for the subimage (wrapped into its frames); false
    // when there is no such sprite, frame or texture.
    bool (*spriteFrame)(int32_t sprite, int32_t subimage, PhysicsSpriteFrame* out) = nullptr;
    // Room for n vertices of textured triangles in the batch, or null.
    PhysicsDrawVertex* (*allocVertices)(void* texture, int32_t n) = nullptr;
    // The depth new vertices are drawn at.
    float (*depth)() = nullptr;
    // Outlines and fills in room pixels. The colour (0xBBGGRR) is drawn with
    // the current draw alpha; PHYSICS_DRAW_CURRENT keeps the draw colour.
    void (*line)(float x1, float y1, float x2, float y2, int32_t colour) = nullptr;
    void (*triangle)(float x1, float y1, float x2, float y2, float x3, float y3, int32_t colour) = nullptr;
    void (*ellipse)(float x1, float y1, float x2, float y2, bool outline, int32_t colour) = nullptr;
};
constexpr int32_t PHYSICS_DRAW_CURRENT = -1;
// Filled by runner/Run_PhysicsDraw.cpp (Run_InstallPhysicsDrawHooks).
extern PhysicsDrawHooks g_PhysicsDrawHooks;

// Each particle that matches (flags 0 or sharing a bit with the mask;
// category 0 or equal) as one unrotated quad of the frame in its own colour.
void PhysicsParticles_Draw(CPhysicsWorld* w, uint32_t flagMask, int32_t category, int32_t sprite, int32_t subimage);
// As above, scaled, turned by angle radians (counter-clockwise on screen)
// and all in one colour (0xBBGGRR) and alpha.
void PhysicsParticles_DrawExt(CPhysicsWorld* w, uint32_t flagMask, int32_t category, int32_t sprite,
                              int32_t subimage, float xscale, float yscale, float angle, int32_t colour, float alpha);

// The world's debug picture, once, now: engine flags 1 shapes, 2 joints,
// 4 centres of mass, 8 bounding boxes, 64 broad-phase pairs.
void PhysicsWorld_DrawDebug(CPhysicsWorld* w, int32_t flags);

// A body's fixtures (circles and polygons) and the joints on it, in the
// current draw colour.
void PhysicsObject_DrawDebug(const b2Body* body, float pixelsToMetres);
