// One step of instance churn in a room of 10,000 instances on 6 layers:
// 500 creations onto layers, 500 destructions swept from the room (and
// their layers), 500 depth changes re-layered by UpdateActiveLists, and the
// per-step layer update; against the same step in a room without layers.
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "data/Header.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "rooms/Layer.h"

namespace {

// Keeps a steady population turning over, so that each timed step meets the same load. LayerWorld
// sets up the global object table, event lists and running room, fills the room through Make, and
// takes that state down in its destructor. Both benchmarks build one world outside the timed loop
// and differ only in the flag given to g_GameHeader.version2. As that state is global, one world
// must be gone before the next is built.
constexpr int kInstances = 10000;
constexpr int kLayers = 6;
constexpr int kChurn = 500;

struct LayerWorld {
    CRoom* room = nullptr;
    std::deque<CInstance*> live;
    int32_t layerIds[kLayers] = {};
    int64_t turn = 0;

    explicit LayerWorld(bool layers)
    {
        static bool init = [] {
            MemoryManager::Init();
            return true;
        }();
        (void)init;
        g_GameHeader.version2 = layers;
        Room_InstallHooks();
        Object_InitTable();
        Object_Add();
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        for (int32_t k = 0; k < kLayers; ++k) layerIds[k] = Layer_CreateInRoom(room, 100 * k, "layer")->m_id;
        for (int i = 0; i < kInstances; ++i) Make();
    }
    ~LayerWorld()
    {
        delete room;
        g_RunRoom = nullptr;
        Object_FreeEventLists();
        Object_FreeTable();
        g_GameHeader.version2 = false;
    }
    void Make()
    {
        // Layers are taken in turn, each with its own depth: at turn 7, k is 1 and the depth 100.
        const int32_t k = static_cast<int32_t>(turn++ % kLayers);
        live.push_back(Instance_CreateAtDepth(room, 0, 0, static_cast<float>(100 * k), 0, layerIds[k]));
    }
    void Step()
    {
        for (int i = 0; i < kChurn; ++i) Make();
        std::vector<CInstance*> gone;
        for (int i = 0; i < kChurn; ++i) {
            CInstance* victim = live.front();
            live.pop_front();
            victim->m_instanceFlags |= INSTANCE_DESTROYED;
            ++room->m_destroyedCount;
            gone.push_back(victim);
        }
        for (int i = 0; i < kChurn; ++i) {
            // Victims have already left live, so none is picked here. live is back at 10,000 and
            // 31 shares no factor with that, so the 500 indices of a step all differ; in the first
            // step turn is 10,500 and they start at 9,500.
            CInstance* moved = live[static_cast<size_t>((turn * 7919 + i * 31) % live.size())];
            // The 5 keeps the new depth off the constructor's layer depths of 0 to 500.
            moved->m_depth = static_cast<float>(100 * ((i + turn) % kLayers) + 5);
            g_DepthChangeList.AddUnique(moved);
        }
        UpdateActiveLists();
        room->RemoveDestroyedInstances(false);
        // Deleted only after the sweep, which still has to reach them through the room.
        for (CInstance* i : gone) delete i;
        Room_UpdateLayers(room, 60);
    }
};

void BM_StepWithLayers(benchmark::State& state)
{
    LayerWorld world(true);
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * 3 * kChurn);
}
BENCHMARK(BM_StepWithLayers)->Unit(benchmark::kMicrosecond);

void BM_StepWithoutLayers(benchmark::State& state)
{
    LayerWorld world(false);
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * 3 * kChurn);
}
BENCHMARK(BM_StepWithoutLayers)->Unit(benchmark::kMicrosecond);

}  // namespace
