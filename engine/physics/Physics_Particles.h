// Soft-body particles over a room's Box2D world: per-particle data kept as
// structure-of-arrays buffers, groups as contiguous index ranges, the group
// table scripts index, and the solver run after each sub-step. Lengths are
// metres and angles radians; the world operations convert from pixels.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

class CPhysicsWorld;
class IBuffer;

// The particle and group flag bits the solver gives a meaning to; the others
// are kept and passed through.
constexpr uint32_t PARTICLE_FLAG_ZOMBIE = 1u << 1;   // deleted at the next step
constexpr uint32_t PARTICLE_FLAG_WALL = 1u << 2;     // does not move
constexpr uint32_t PARTICLE_FLAG_VISCOUS = 1u << 5;  // shares velocity with its neighbours
constexpr uint32_t PARTICLE_GROUP_RIGID = 1u << 1;   // moves as one body

struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PhysicsParticleGroup {
    int32_t first = 0, end = 0;  // particle index range [first, end)
    uint32_t groupFlags = 0;
    float strength = 1;
    b2Transform transform;
    bool destroyAutomatically = true;
};

enum class ParticleShapeKind : uint8_t { None, Box, Circle, Polygon };

// The group being built between begin and end; it stays for the next end.
struct PhysicsParticleGroupDef {
    uint32_t flags = 0, groupFlags = 0;
    b2Vec2 position{0, 0};
    float angle = 0;
    b2Vec2 linearVelocity{0, 0};
    float angularVelocity = 0;
    PhysicsParticleColour colour;
    float strength = 1;
    bool destroyAutomatically = true;
    int32_t category = 0;
    ParticleShapeKind shape = ParticleShapeKind::None;
    b2Vec2 halfExtents{0, 0};
    float radius = 0;
    std::vector<b2Vec2> points;  // raw polygon points, at most 8
};

struct PhysicsParticleSystem {
    // Per particle.
    std::vector<uint32_t> flags;
    std::vector<b2Vec2> position, velocity;
    std::vector<PhysicsParticleColour> colour;
    std::vector<int32_t> category;
    std::vector<PhysicsParticleGroup*> group;  // null for a particle of no group
    // Scratch of the solver, kept to avoid reallocation each step.
    std::vector<float> weight;
    std::vector<uint64_t> cellKeys;

    std::vector<std::unique_ptr<PhysicsParticleGroup>> groups;
    std::vector<PhysicsParticleGroup*> table;  // the scripts' group slots; null is free
    PhysicsParticleGroupDef pending;

    int32_t maxCount = 0;  // 0: no limit
    float radius = 1, density = 1, damping = 1, gravityScale = 1;

    int32_t Count() const { return int32_t(flags.size()); }
};

// The colour bytes of an engine colour (0xBBGGRR) and an alpha of 0 to 1.
PhysicsParticleColour PhysicsParticles_Colour(int32_t colour, float alpha);

// Building groups; lengths in pixels, angles in degrees.
void PhysicsParticles_BeginGroup(CPhysicsWorld* w, uint32_t flags, uint32_t groupFlags, float x, float y, float angle,
                                 float vx, float vy, float angularVelocity, int32_t colour, float alpha,
                                 float strength, int32_t category);
void PhysicsParticles_SetGroupBox(CPhysicsWorld* w, float halfWidth, float halfHeight);
void PhysicsParticles_SetGroupCircle(CPhysicsWorld* w, float radius);
void PhysicsParticles_SetGroupPolygon(CPhysicsWorld* w);
void PhysicsParticles_AddGroupPoint(CPhysicsWorld* w, float x, float y);
// The new group's slot in the table.
int32_t PhysicsParticles_EndGroup(CPhysicsWorld* w);

// A single particle's index, or -1 when the maximum count is reached.
int32_t PhysicsParticles_Create(CPhysicsWorld* w, uint32_t flags, float x, float y, float vx, float vy, int32_t colour,
                                float alpha, int32_t category);
void PhysicsParticles_Delete(CPhysicsWorld* w, int32_t index);
void PhysicsParticles_DeleteInBox(CPhysicsWorld* w, float x, float y, float halfWidth, float halfHeight);
void PhysicsParticles_DeleteInCircle(CPhysicsWorld* w, float x, float y, float radius);
void PhysicsParticles_DeleteInPolygon(CPhysicsWorld* w, const float* xy, int32_t count);
void PhysicsParticles_DeleteGroup(CPhysicsWorld* w, int32_t slot);
void PhysicsParticles_JoinGroups(CPhysicsWorld* w, int32_t first, int32_t second);

void PhysicsParticles_SetFlags(CPhysicsWorld* w, int32_t index, uint32_t flags);
void PhysicsParticles_SetCategoryFlags(CPhysicsWorld* w, int32_t category, uint32_t flags);
void PhysicsParticles_SetGroupFlags(CPhysicsWorld* w, int32_t slot, uint32_t groupFlags);

// The group in a slot, or null for a slot outside the table or free.
PhysicsParticleGroup* PhysicsParticles_Group(CPhysicsWorld* w, int32_t slot);

enum class ParticleGroupStat : uint8_t {
    Count, GroupFlags, Mass, Inertia, CentreX, CentreY, VelX, VelY, AngVel, X, Y, Angle
};
// A group statistic in engine units; 0 for a bad slot.
double PhysicsParticles_GroupStat(CPhysicsWorld* w, int32_t slot, ParticleGroupStat stat);

// Writes particles [first, end) interleaved by the data flags (1 flags,
// 2 position, 4 velocity, 8 colour, 16 category) and leaves the buffer's
// position as it was; nothing for a bad range.
void PhysicsParticles_WriteData(CPhysicsWorld* w, IBuffer* buffer, uint32_t dataFlags, int32_t first, int32_t end);

// Removes deleted particles and the groups they emptied (clearing their
// slots), then moves the rest by one sub-step of dt seconds.
void PhysicsParticles_Solve(CPhysicsWorld* w, float dt);

void PhysicsParticles_AttachBuiltins();
