// Physics against plain Box2D in the same run.
// Bodies: 1,000 boxes and circles dropped onto a static floor (a few of them
// touching each frame), one frame stepped through the engine's room world
// (its contact filter and listener, contact records, sub-steps and
// write-back) against the same scene in a bare b2World.
// Particles: 10,000 soft-body particles settling on a floor, one sub-step of
// the world with the particle solver, against 10,000 small circle bodies in a
// bare b2World.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>

#include "objects/Room.h"
#include "physics/Physics_Particles.h"
#include "physics/Physics_Step.h"
#include "physics/Physics_World.h"

namespace {

constexpr int32_t kBodies = 1000;
constexpr int32_t kIterations = 10;
constexpr float kDt = 1.0f / 60.0f;

// The floor and the falling bodies, alternately boxes and circles (or only
// circles), in rows; every fixture accepts every other.
void BuildScene(b2World& world, uint32_t filterBits, int32_t count, float size, bool circlesOnly = false)
{
    b2BodyDef floorDef;
    floorDef.position.Set(0, 30);
    b2Body* floor = world.CreateBody(&floorDef);
    b2PolygonShape floorShape;
    floorShape.SetAsBox(60, 1);
    b2FixtureDef fd;
    fd.shape = &floorShape;
    fd.userData.pointer = filterBits ? Physics_PackFilter(filterBits, ~0u) : 0;
    floor->CreateFixture(&fd);

    b2PolygonShape box;
    box.SetAsBox(size, size);
    b2CircleShape circle;
    circle.m_radius = size;
    const int32_t perRow = count >= 10000 ? 100 : 40;
    for (int32_t k = 0; k < count; ++k) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(-0.5f * perRow * 2.5f * size + float(k % perRow) * 2.5f * size,
                        28 - float(k / perRow) * 2.5f * size);
        b2Body* b = world.CreateBody(&bd);
        b2FixtureDef def;
        def.shape = circlesOnly || k % 2 ? static_cast<b2Shape*>(&circle) : static_cast<b2Shape*>(&box);
        def.density = 1;
        def.userData.pointer = filterBits ? Physics_PackFilter(filterBits, ~0u) : 0;
        b->CreateFixture(&def);
    }
}

struct EngineRoom {
    std::unique_ptr<CRoom> room = std::make_unique<CRoom>();
    CPhysicsWorld* world = new CPhysicsWorld(0.1f, 60);
    EngineRoom() { room->m_physicsWorld = world; }
    ~EngineRoom()
    {
        room->m_physicsWorld = nullptr;
        delete world;
    }
};

void BM_EngineWorldBodies(benchmark::State& state)
{
    EngineRoom r;
    BuildScene(r.world->m_world, 1, kBodies, 0.2f);
    for (int32_t f = 0; f < 30; ++f) PhysicsWorldUpdate(r.room.get(), 60, false);
    for (auto _ : state) PhysicsWorldUpdate(r.room.get(), 60, false);
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_EngineWorldBodies)->Unit(benchmark::kMicrosecond);

void BM_BareBox2DBodies(benchmark::State& state)
{
    b2World world(b2Vec2(0, 10));
    BuildScene(world, 0, kBodies, 0.2f);
    for (int32_t f = 0; f < 30; ++f) world.Step(kDt, kIterations, kIterations);
    for (auto _ : state) {
        world.Step(kDt, kIterations, kIterations);
        world.ClearForces();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_BareBox2DBodies)->Unit(benchmark::kMicrosecond);

void BM_EngineParticles(benchmark::State& state)
{
    EngineRoom r;
    r.world->SetGravity(0, 10);
    BuildScene(r.world->m_world, 1, 0, 0.2f);
    PhysicsParticleSystem& s = r.world->m_particles;
    s.radius = 0.1f;
    // 100 x 100 particles on the fill grid (pixels at 0.1 m each).
    PhysicsParticles_BeginGroup(r.world, 0, 0, 0, 200, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 0);
    PhysicsParticles_SetGroupBox(r.world, 75, 75);
    PhysicsParticles_EndGroup(r.world);
    for (int32_t f = 0; f < 30; ++f) PhysicsWorldUpdate(r.room.get(), 60, false);
    for (auto _ : state) PhysicsWorldUpdate(r.room.get(), 60, false);
    state.counters["particles"] = double(s.Count());
    state.SetItemsProcessed(state.iterations() * s.Count());
}
BENCHMARK(BM_EngineParticles)->Unit(benchmark::kMicrosecond);

void BM_BareBox2DCircles(benchmark::State& state)
{
    b2World world(b2Vec2(0, 10));
    BuildScene(world, 0, 10000, 0.1f, true);
    for (int32_t f = 0; f < 30; ++f) world.Step(kDt, kIterations, kIterations);
    for (auto _ : state) world.Step(kDt, kIterations, kIterations);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_BareBox2DCircles)->Unit(benchmark::kMicrosecond);

}  // namespace
