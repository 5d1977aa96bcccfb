// One frame of collision events for 2,000 moving instances of 10 object
// types with Collision events between 5 pairs of types: the collision tree
// pass (moved boxes re-entered, candidates searched, pairs tested and their
// events performed) against a naive pass that tests every instance pair of
// the room, in the same run.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Event_Dispatch.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

#include "../tests/support/Square16Sprite.h"
#include "../tests/support/WrappedField.h"

namespace {

constexpr int kTypes = 10;
constexpr int kInstances = 2000;
constexpr float kField = 2000;  // the instances wander a kField x kField square
// Type pairs with a Collision event: (0,1) (2,3) (4,5) (6,7) (8,9).
constexpr int kPairs = 5;

int64_t g_events = 0;
bool CountRun(int32_t, CInstance*, CInstance*)
{
    ++g_events;
    return true;
}

struct World {
    CRoom* room = nullptr;
    std::vector<CEvent*> events;
    std::vector<CInstance*> instances;
    bool pairs[kTypes][kTypes] = {};

    World()
    {
        static bool init = [] {
            MemoryManager::Init();
            return true;
        }();
        (void)init;
        square16::Install();
        Object_InitTable();
        for (int t = 0; t < kTypes; ++t) Object_Add();
        for (int p = 0; p < kPairs; ++p) {
            const int a = 2 * p, b = 2 * p + 1;
            CEvent* e = new CEvent();
            e->Load(0, a);
            events.push_back(e);
            Object_FindByIndex(a)->m_events.Insert(Event_Key(EVENT_COLLISION, b), e);
            pairs[a][b] = pairs[b][a] = true;
        }
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        CollisionTree_Rebuild(true);
        std::mt19937 rng(12345);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < kInstances; ++i) {
            const float x = static_cast<float>(unit(rng) * kField);
            const float y = static_cast<float>(unit(rng) * kField);
            CInstance* inst = Instance_CreateAtDepth(room, x, y, 0, i % kTypes);
            inst->SetSpriteIndex(0);
            inst->SetHSpeed(static_cast<float>(unit(rng) * 6 - 3));
            inst->SetVSpeed(static_cast<float>(unit(rng) * 6 - 3));
            instances.push_back(inst);
        }
        g_pEventCodeRunner = CountRun;
    }
    ~World()
    {
        delete room;
        g_RunRoom = nullptr;
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        Object_FreeEventLists();
        Object_FreeTable();
        for (CEvent* e : events) delete e;
        g_pEventCodeRunner = nullptr;
        square16::Remove();
    }
    // The motion part of a frame; the instances wrap round the field.
    void Move() { wrappedfield::Move(instances, kField); }
};

void BM_CollisionTreeFrame(benchmark::State& state)
{
    World world;
    HandleCollision();  // enters everything
    g_events = 0;
    for (auto _ : state) {
        world.Move();
        HandleCollision();
    }
    state.counters["events/frame"] = static_cast<double>(g_events) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_CollisionTreeFrame)->Unit(benchmark::kMicrosecond);

void BM_NaiveAllPairsFrame(benchmark::State& state)
{
    World world;
    g_events = 0;
    const size_t n = world.instances.size();
    for (auto _ : state) {
        world.Move();
        for (CInstance* i : world.instances)
            if (i->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(i, false);
        for (size_t a = 0; a < n; ++a) {
            CInstance* m = world.instances[a];
            for (size_t b = a + 1; b < n; ++b) {
                CInstance* o = world.instances[b];
                if (!world.pairs[m->m_objectIndex][o->m_objectIndex]) continue;
                Collision_ProcessPair(m, o);
            }
        }
    }
    state.counters["events/frame"] = static_cast<double>(g_events) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_NaiveAllPairsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
