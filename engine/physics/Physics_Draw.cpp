/*
 * Draws a world's particles as textured quads, and its bodies and joints as debug shapes, through
 * the function pointers in g_PhysicsDrawHooks. Both particle calls get the sprite frame from
 * FrameOf, work out four corner offsets in pixels and leave the filtering and the vertices to
 * DrawQuads. The debug view of a world lends Box2D a temporary b2Draw for one call, while that of
 * a single body walks its fixtures and joints directly. Positions stay in metres until they are
 * handed to a hook or written to a vertex.
 */
#include "physics/Physics_Draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/VM_Trunc.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_World.h"

// Pointers here may be null and are tested before use; DrawQuads relies on FrameOf having tested
// allocVertices.
PhysicsDrawHooks g_PhysicsDrawHooks;

namespace {

// One shape shared by all the quads of a draw; only the position, and the colour if ownColour is
// set, differ between particles.
struct QuadStyle {
    // The order must match the uv table and kCorner in DrawQuads.
    float corners[4][2];  // relative to the particle: top-left, top-right, bottom-right, bottom-left
    bool ownColour = true;
    uint32_t colour = 0;  // when not the particle's own
};

// Held first: an alpha past the integers' range (or NaN) has no int value.
uint32_t ClampedAlpha(float alpha) { return uint32_t(std::clamp(VM_TruncHeld32(alpha * 255.0f), 0, 255)); }

void DrawQuads(CPhysicsWorld* w, uint32_t flagMask, int32_t category, const PhysicsSpriteFrame& f, const QuadStyle& q)
{
    const PhysicsParticleSystem& s = w->m_particles;
    // Collected first so that the size of each batch is known before its vertices are reserved.
    std::vector<int32_t> matches;
    for (int32_t i = 0; i < s.Count(); ++i) {
        // A particle without flags passes any mask, and category 0 accepts every category. With
        // mask 4, flags 6 are drawn and flags 2 are not.
        const uint32_t flags = s.flags[size_t(i)];
        if ((flags == 0 || (flags & flagMask) != 0) && (category == 0 || s.category[size_t(i)] == category))
            matches.push_back(i);
    }
    if (matches.empty()) return;
    const float u0 = f.x * f.texelWidth, v0 = f.y * f.texelHeight;
    const float u1 = (f.x + f.width) * f.texelWidth, v1 = (f.y + f.height) * f.texelHeight;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // Two triangles that share the diagonal from top-left to bottom-right.
    static constexpr int32_t kCorner[6] = {0, 1, 2, 2, 3, 0};
    const float z = g_PhysicsDrawHooks.depth ? g_PhysicsDrawHooks.depth() : 0;
    const float ptm = w->m_pixelsToMetres;
    // Reserved in batches the vertex batch can take: 2730 particles each.
    constexpr int32_t perBatch = PHYSICS_DRAW_MAX_VERTICES / 6;
    for (size_t at = 0; at < matches.size(); at += perBatch) {
        // The last batch takes what is left: 6000 particles go out as 2730, 2730 and 540.
        const int32_t n = int32_t(std::min(matches.size() - at, size_t(perBatch)));
        PhysicsDrawVertex* v = g_PhysicsDrawHooks.allocVertices(f.texture, n * 6);
        // Ends the whole draw, not just this batch; batches already filled stay as they are.
        if (v == nullptr) return;
        for (int32_t k = 0; k < n; ++k) {
            const size_t i = size_t(matches[at + size_t(k)]);
            const float px = s.position[i].x / ptm, py = s.position[i].y / ptm;
            uint32_t colour = q.colour;
            if (q.ownColour) {
                const PhysicsParticleColour c = s.colour[i];
                // Alpha is in the top byte and red in the lowest, the same layout DrawExt builds
                // for its single colour.
                colour = (uint32_t(c.a) << 24) | (uint32_t(c.b) << 16) | (uint32_t(c.g) << 8) | c.r;
            }
            for (int32_t corner : kCorner) {
                *v++ = PhysicsDrawVertex{uv[corner][0], uv[corner][1], colour, px + q.corners[corner][0],
                                         py + q.corners[corner][1], z};
            }
        }
    }
}

// The frame with a crop of 0 taken as 1; false when there is nothing to draw.
bool FrameOf(int32_t sprite, int32_t subimage, PhysicsSpriteFrame* f)
{
    if (g_PhysicsDrawHooks.spriteFrame == nullptr || g_PhysicsDrawHooks.allocVertices == nullptr) return false;
    if (!g_PhysicsDrawHooks.spriteFrame(sprite, subimage, f)) return false;
    // The crop gives the quad its size, so 0 would collapse it to nothing.
    if (f->cropWidth == 0) f->cropWidth = 1;
    if (f->cropHeight == 0) f->cropHeight = 1;
    return true;
}

}  // namespace

void PhysicsParticles_Draw(CPhysicsWorld* w, uint32_t flagMask, int32_t category, int32_t sprite, int32_t subimage)
{
    PhysicsSpriteFrame f;
    if (!FrameOf(sprite, subimage, &f)) return;
    // Puts the sprite's origin on the particle: a 32 pixel crop with offset 0 and origin 16 spans
    // -16 to 16.
    const float x0 = f.xOffset - f.xOrigin, y0 = f.yOffset - f.yOrigin;
    const float x1 = x0 + f.cropWidth, y1 = y0 + f.cropHeight;
    const QuadStyle q{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, 0};
    DrawQuads(w, flagMask, category, f, q);
}

void PhysicsParticles_DrawExt(CPhysicsWorld* w, uint32_t flagMask, int32_t category, int32_t sprite,
                              int32_t subimage, float xscale, float yscale, float angle, int32_t colour, float alpha)
{
    PhysicsSpriteFrame f;
    if (!FrameOf(sprite, subimage, &f)) return;
    // Scaled after the origin is taken off, so the sprite grows around its origin and a negative
    // scale mirrors it there.
    const float x0 = (f.xOffset - f.xOrigin) * xscale, y0 = (f.yOffset - f.yOrigin) * yscale;
    const float x1 = x0 + f.cropWidth * xscale, y1 = y0 + f.cropHeight * yscale;
    QuadStyle q{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, false,
                (ClampedAlpha(alpha) << 24) | (uint32_t(colour) & 0xFFFFFF)};
    // The angle is in radians, and a positive one turns the quad anticlockwise with y pointing
    // down: a quarter turn takes (16, 0) to (0, -16). Smaller angles than this leave the corners
    // as they are.
    if (std::fabs(angle) >= 0.001f) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (auto& corner : q.corners) {
            // Copied because both new coordinates need both old ones.
            const float cx = corner[0], cy = corner[1];
            corner[0] = cx * c + cy * s;
            corner[1] = -cx * s + cy * c;
        }
    }
    DrawQuads(w, flagMask, category, f, q);
}

namespace {

// Box2D's debug requests in room pixels through the hooks.
class PhysicsDebugRender final : public b2Draw {
public:
    // Kept as pixels per metre, so 0.1 metres to the pixel gives a scale of 10.
    explicit PhysicsDebugRender(float pixelsToMetres) : m_scale(1.0f / pixelsToMetres) {}

    void DrawPolygon(const b2Vec2* v, int32 count, const b2Color& c) override
    {
        // The remainder closes the outline: with 4 vertices the last line runs from 3 to 0.
        for (int32 i = 0; i < count; ++i) Line(v[i], v[(i + 1) % count], Colour(c));
    }
    void DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& c) override
    {
        if (g_PhysicsDrawHooks.triangle == nullptr) return;
        // A fan around vertex 0, which needs a convex polygon, as Box2D's are. Four vertices give
        // the triangles 0, 1, 2 and 0, 2, 3.
        for (int32 i = 1; i + 1 < count; ++i)
            g_PhysicsDrawHooks.triangle(v[0].x * m_scale, v[0].y * m_scale, v[i].x * m_scale, v[i].y * m_scale,
                                        v[i + 1].x * m_scale, v[i + 1].y * m_scale, Colour(c));
    }
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& c) override { Ellipse(centre, radius, true, Colour(c)); }
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& c) override
    {
        Ellipse(centre, radius, false, Colour(c));
    }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& c) override { Line(p1, p2, Colour(c)); }
    void DrawTransform(const b2Transform& xf) override
    {
        const b2Vec2 p = xf.p;
        // The axes are 0.4 metres long, x in red and y in blue, as red is the lowest byte.
        Line(p, p + 0.4f * xf.q.GetXAxis(), 0xFF);
        Line(p, p + 0.4f * xf.q.GetYAxis(), 0xFF0000);
    }
    // Ellipse multiplies by the scale, so the radius is divided by it first: size 5 at scale 10 is
    // passed as 0.25 and drawn with a radius of 2.5 pixels.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& c) override
    {
        // Size is in pixels already.
        Ellipse(p, 0.5f * size / m_scale, false, Colour(c));
    }

private:
    static int32_t Colour(const b2Color& c)
    {
        const auto byte = [](float f) { return int32_t(f * 256.0f) & 0xFF; };
        return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16);
    }
    void Line(b2Vec2 a, b2Vec2 b, int32_t colour) const
    {
        if (g_PhysicsDrawHooks.line)
            g_PhysicsDrawHooks.line(a.x * m_scale, a.y * m_scale, b.x * m_scale, b.y * m_scale, colour);
    }
    // The hook takes the bounding box, not a centre and radius.
    void Ellipse(b2Vec2 c, float r, bool outline, int32_t colour) const
    {
        if (g_PhysicsDrawHooks.ellipse)
            g_PhysicsDrawHooks.ellipse((c.x - r) * m_scale, (c.y - r) * m_scale, (c.x + r) * m_scale,
                                       (c.y + r) * m_scale, outline, colour);
    }

    float m_scale;
};

}  // namespace

void PhysicsWorld_DrawDebug(CPhysicsWorld* w, int32_t flags)
{
    // Translated bit by bit, as the caller's flags are not Box2D's own; bits not listed here are
    // ignored.
    uint32 bits = 0;
    if (flags & 1) bits |= b2Draw::e_shapeBit;
    if (flags & 2) bits |= b2Draw::e_jointBit;
    if (flags & 4) bits |= b2Draw::e_centerOfMassBit;
    if (flags & 8) bits |= b2Draw::e_aabbBit;
    if (flags & 64) bits |= b2Draw::e_pairBit;
    PhysicsDebugRender render(w->m_pixelsToMetres);
    render.SetFlags(bits);
    // The renderer lives on this call's stack, so the world must let go of it again before the
    // return.
    w->m_world.SetDebugDraw(&render);
    w->m_world.DebugDraw();
    w->m_world.SetDebugDraw(nullptr);
}

void PhysicsObject_DrawDebug(const b2Body* body, float pixelsToMetres)
{
    auto line = g_PhysicsDrawHooks.line;
    auto ellipse = g_PhysicsDrawHooks.ellipse;
    if (line == nullptr || ellipse == nullptr) return;
    const float scale = 1.0f / pixelsToMetres;
    const b2Transform& xf = body->GetTransform();
    auto segment = [&](b2Vec2 a, b2Vec2 b) {
        line(a.x * scale, a.y * scale, b.x * scale, b.y * scale, PHYSICS_DRAW_CURRENT);
    };
    // Circles and polygons are drawn as outlines; other shapes are passed over. Vertices and
    // centres are relative to the body, so each goes through its transform first.
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const b2Vec2 c = b2Mul(xf, static_cast<const b2CircleShape*>(shape)->m_p);
            const float r = shape->m_radius;
            ellipse((c.x - r) * scale, (c.y - r) * scale, (c.x + r) * scale, (c.y + r) * scale, true,
                    PHYSICS_DRAW_CURRENT);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* p = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < p->m_count; ++i)
                segment(b2Mul(xf, p->m_vertices[i]), b2Mul(xf, p->m_vertices[(i + 1) % p->m_count]));
        }
    }
    // The list holds the joints attached to this body, so a joint between two bodies comes up
    // again when the other one is drawn.
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA();
        switch (j->GetType()) {
        case b2JointType::e_revoluteJoint: {
            // The cross is sized in pixels after scaling, so it stays 4 wide at any world scale.
            const float ax = a.x * scale, ay = a.y * scale;
            line(ax - 2, ay - 2, ax + 2, ay + 2, PHYSICS_DRAW_CURRENT);
            line(ax - 2, ay + 2, ax + 2, ay - 2, PHYSICS_DRAW_CURRENT);
            break;
        }
        case b2JointType::e_prismaticJoint: segment(a, body->GetPosition()); break;
        case b2JointType::e_distanceJoint: {
            // A rope is a distance joint to Box2D, and is not drawn.
            const CPhysicsJoint* record = PhysicsJoint_FindByJoint(j);
            // A joint without a record is drawn like a plain distance joint.
            if (record == nullptr || record->kind != JOINT_ROPE) segment(a, j->GetAnchorB());
            break;
        }
        case b2JointType::e_pulleyJoint: {
            const auto* p = static_cast<const b2PulleyJoint*>(j);
            // Draws this body's side of the rope and the line between the ground anchors; the
            // other side appears when the other body is drawn.
            const bool isA = j->GetBodyA() == body;
            segment(isA ? a : j->GetAnchorB(), isA ? p->GetGroundAnchorA() : p->GetGroundAnchorB());
            segment(p->GetGroundAnchorA(), p->GetGroundAnchorB());
            break;
        }
        default: break;
        }
    }
}
