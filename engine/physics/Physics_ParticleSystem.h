// The soft-body particle state a room's world holds: per-particle data kept
// as structure-of-arrays buffers, groups as contiguous index ranges and the
// group table scripts index. Physics_Particles operates on it.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

// The particle and group flag bits the solver gives a meaning to; the others
// are kept and passed through.
constexpr uint32_t PARTICLE_FLAG_ZOMBIE = 1u << 1;   // deleted at the next step
constexpr uint32_t PARTICLE_FLAG_WALL = 1u << 2;     // does not move
constexpr uint32_t PARTICLE_FLAG_SPRING = 1u << 3;   // keeps its distances to its group neighbours
constexpr uint32_t PARTICLE_FLAG_ELASTIC = 1u << 4;  // keeps its place in its group's shape
constexpr uint32_t PARTICLE_FLAG_VISCOUS = 1u << 5;  // shares velocity with its neighbours
constexpr uint32_t PARTICLE_FLAG_POWDER = 1u << 6;   // pushes its neighbours away harder
constexpr uint32_t PARTICLE_FLAG_TENSILE = 1u << 7;  // draws its neighbours in (surface tension)
constexpr uint32_t PARTICLE_FLAG_COLOUR_MIXING = 1u << 8;  // mixes its colour with its neighbours'
constexpr uint32_t PARTICLE_GROUP_RIGID = 1u << 1;   // moves as one body

// The most particles a world holds, whatever its maximum count: past it a
// creation is refused with a report (each step's work grows with the count).
constexpr int32_t PHYSICS_PARTICLES_MAX = 1 << 18;
// The most springs a world holds (a join of crowded groups could make
// springs by the square of their particles).
constexpr int32_t PHYSICS_PARTICLE_SPRINGS_MAX = 1 << 22;
// The most pairs of particles one step looks at for their pushes, or one
// group's springs are sought among: past it, each particle is looked at
// with an equal share of it.
constexpr int64_t PHYSICS_PARTICLE_LOOKS_MAX = int64_t(1) << 25;

struct PhysicsParticleColour {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct PhysicsParticleGroup {
    int32_t first = 0, end = 0;  // particle index range [first, end)
    uint32_t groupFlags = 0;
    float strength = 1;
    b2Transform transform;
    bool destroyAutomatically = true;
    bool pushed = false;  // in a step: a fixture pushed one of its particles (rigid groups)
};

// Two spring particles of a group held at their distance when it was made.
struct PhysicsParticlePair {
    int32_t a = 0, b = 0;
    float rest = 0;
    float strength = 1;  // the group's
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
    std::vector<b2Vec2> rest;  // the particle's place in its group's frame when made (elastic shapes)
    std::vector<PhysicsParticlePair> springs;
    // Scratch of the solver, kept to avoid reallocation each step.
    std::vector<float> weight;
    std::vector<uint64_t> cellKeys;

    std::vector<std::unique_ptr<PhysicsParticleGroup>> groups;
    std::vector<PhysicsParticleGroup*> table;  // the scripts' group slots; null is free
    PhysicsParticleGroupDef pending;

    int32_t maxCount = 0;        // 0: no limit (but PHYSICS_PARTICLES_MAX)
    bool crowdReported = false;  // a step had more than PHYSICS_PARTICLE_LOOKS_MAX pairs to look at
    float radius = 1, density = 1, damping = 1, gravityScale = 1;

    int32_t Count() const { return int32_t(flags.size()); }
};
