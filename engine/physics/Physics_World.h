// A room's physics world over Box2D: the settings in engine units, the
// contacts of a frame's sub-steps gathered into one record per fixture pair,
// the 32 collision categories and the frame step that moves the room's
// bodies and performs their collision events.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/Physics_ParticleSystem.h"

class CInstance;
class CRoom;

constexpr int32_t PHYSICS_MAX_MANIFOLDS = 8;
constexpr int32_t PHYSICS_CATEGORY_COUNT = 32;
constexpr float PHYSICS_PI = 3.1415927f;

struct PhysicsContactEntry {
    int32_t count = 0;  // manifolds recorded, 1 to 8
    b2Fixture* fixtureA = nullptr;  // null once the fixture was removed
    b2Fixture* fixtureB = nullptr;
    b2Manifold manifolds[PHYSICS_MAX_MANIFOLDS];
    // Per manifold, metres: normal x, y, point 0 x, y, point 1 x, y.
    float world[PHYSICS_MAX_MANIFOLDS][6];
};

// The contacts of the current frame; grows by 10 records and never shrinks.
class PhysicsContactStack {
public:
    PhysicsContactStack() { m_records.resize(10); }
    // Recorded under the fixtures given (the contact's own, or the front of
    // a chain whose back it touched).
    void Push(b2Contact* contact, b2Fixture* a, b2Fixture* b);
    // The last record (valid until the next push), or null.
    PhysicsContactEntry* Pop() { return m_count > 0 ? &m_records[size_t(--m_count)] : nullptr; }
    void ClearFixture(const b2Fixture* fixture);
    int32_t Count() const { return m_count; }

private:
    std::vector<PhysicsContactEntry> m_records;
    int32_t m_count = 0;
};

struct PhysicsCollisionCategory {
    int32_t objectIndex = -1;  // -1: a free slot
    uint32_t categoryBits = 0;
    uint32_t maskBits = 0;
};

class CPhysicsWorld;

// Records touching pairs after each solve and sensor pairs when they begin.
class PhysicsContactListener final : public b2ContactListener {
public:
    explicit PhysicsContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override;
    void PostSolve(b2Contact* contact, const b2ContactImpulse* impulse) override;

private:
    CPhysicsWorld* m_world;
};

// The 32-bit category and mask bits each fixture carries in its user data,
// and the 16-bit group rule; and no pair whose shapes are too large together
// for Box2D's distance solver (see Physics_PairWithinFloats).
class PhysicsContactFilter final : public b2ContactFilter {
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;

private:
    bool m_warned = false;  // of a pair left apart, once per world
};

// Whether Box2D's distance solver, which its time-of-impact step runs on
// touching pairs, keeps its numbers finite for the two shapes. Its triangle
// test multiplies two doubled areas of triangles within the shapes' Minkowski
// difference: past the floats there, it finds a distance of no number and
// the time-of-impact step stops the program on it. That area is at most the
// shapes' areas plus the smaller perimeter-times-diameter of the two, which
// does not change as they turn; it stays below a margin under the limit.
bool Physics_PairWithinFloats(const b2Shape* a, const b2Shape* b);

class CPhysicsWorld {
public:
    CPhysicsWorld(float pixelsToMetres, int32_t updateSpeed);
    ~CPhysicsWorld();
    CPhysicsWorld(const CPhysicsWorld&) = delete;
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Gravity in metres per second squared; non-zero gravity wakes sleepers.
    void SetGravity(float x, float y);
    // The category slot of the object (its ancestor when they collide alike), or -1.
    int32_t AssignCollisionCategory(int32_t objectIndex);
    // Every fixture of every instance body given its slot's bits (when the
    // table changed since the last refresh).
    void RefreshFilters();

    PhysicsContactStack m_contacts;
    PhysicsContactEntry* m_currentContact = nullptr;
    b2World m_world;
    PhysicsContactListener m_listener;
    PhysicsContactFilter m_filter;
    int32_t m_updateSpeed;
    int32_t m_updateIterations = 10;
    int32_t m_frameRate = 0;  // of the last frame step (the speed rows' rate)
    float m_pixelsToMetres;
    bool m_paused = false;
    PhysicsCollisionCategory m_categories[PHYSICS_CATEGORY_COUNT];
    PhysicsParticleSystem m_particles;
    bool m_categoriesChanged = false;  // since the last refresh of the fixtures

    // Box2D's chains collide on one side only, the right of their edges; a
    // chain here collides on both. Each chain fixture (the front) has a back
    // on the same body: a chain of its points in reverse order, with its
    // material and filter, whose contacts are recorded as the front's.
    b2Fixture* FrontOf(b2Fixture* fixture) const;
    b2Fixture* BackOf(const b2Fixture* front) const;
    void AddChainBack(b2Fixture* front, b2Fixture* back);
    void ForgetChainBack(const b2Fixture* front);

private:
    std::unordered_map<const b2Fixture*, b2Fixture*> m_chainBacks;   // front -> back
    std::unordered_map<const b2Fixture*, b2Fixture*> m_chainFronts;  // back -> front
};

// The world of the running room, or null.
CPhysicsWorld* Physics_RoomWorld(const CRoom* room);
CPhysicsWorld* Physics_CurrentWorld();

// The frames per second the game runs at now (the runner's frame clock, which
// game_set_speed and room_speed change); unset, the header's speed is used.
extern double (*g_pPhysicsGameFps)();
// The update speed a new world of `room` takes: the game speed with the
// game-speed setting (version-2 data), else the room's speed.
int32_t Physics_GameUpdateSpeed(const CRoom* room);

// A fixture's filter bits as kept in its user data.
inline uintptr_t Physics_PackFilter(uint32_t category, uint32_t mask)
{
    static_assert(sizeof(uintptr_t) >= 8, "the filter bits need a 64-bit user data word");
    return (uintptr_t(category) << 32) | mask;
}

// The instance a body belongs to, or null.
inline CInstance* Physics_BodyInstance(b2Body* body)
{
    return body ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// The physics collision variables inside a collision event.
int32_t PhysicsCollision_GetPointCount(CInstance* instance);
bool PhysicsCollision_GetPoint(CInstance* instance, int32_t index, float* x, float* y);
bool PhysicsCollision_GetNormal(CInstance* instance, int32_t index, float* x, float* y);

// What Box2D would have stopped on (its assertion text): a runtime error once
// the debug switch installed the handler, else nothing; the caller then
// refuses the operation either way (or takes the documented fallback).
void Physics_ReportAssert(const char* text);
// Whether v is a finite number; when not, reported as Physics_ReportAssert
// does with text (the value is then refused).
bool Physics_FiniteOrReport(float v, const char* text);
// Twice the signed area of the points (positive clockwise on screen) after
// points closer than Box2D's weld distance are merged; count gets the points
// left. A polygon Box2D takes has an area above 2 * b2_epsilon and 3 or more.
float Physics_WeldedArea(const std::vector<b2Vec2>& points, int32_t* count);
// Whether Box2D's polygon setter takes the points as they are, found the way
// it finds out: the same welding of near points, the same gift-wrapped hull
// and the same centroid area, in the same float arithmetic (so that points
// far enough apart to overflow it are caught too). False where one of its
// checks would stop it (fewer than 3 points once welded, a hull of fewer
// than 3, no area).
bool Physics_Box2DTakesPolygon(const std::vector<b2Vec2>& points);
// Run at start-up in debug mode ("Debug" in options.ini or -debug).
void Physics_InstallAssertHandler();
void Physics_RemoveAssertHandler();

