// A Step event batch over 10,000 instances of 50 object types of which only
// some have the event. The per-event object lists let the step visit only
// the types that answer; the naive walk over the room's whole active list,
// asking each instance's type, is measured beside it for comparison.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/Event_Dispatch.h"
#include "objects/Event_Steps.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"

namespace {

constexpr int kTypes = 50;
constexpr int kInstances = 10000;

int64_t g_runs = 0;
bool CountRun(int32_t, CInstance*, CInstance*)
{
    ++g_runs;
    return true;
}

struct World {
    CRoom* room = nullptr;
    std::vector<CEvent*> events;

    // Types whose index is a multiple of `every` have a Step event (every = 0: none).
    explicit World(int every)
    {
        static bool init = [] {
            MemoryManager::Init();
            return true;
        }();
        (void)init;
        Object_InitTable();
        for (int t = 0; t < kTypes; ++t) {
            int32_t index = Object_Add();
            if (every > 0 && t % every == 0) {
                CEvent* e = new CEvent();
                e->Load(0, index);
                events.push_back(e);
                Object_FindByIndex(index)->m_events.Insert(Event_Key(EVENT_STEP, STEP_NORMAL), e);
            }
        }
        Object_RebuildEventLists();
        room = new CRoom();
        g_RunRoom = room;
        for (int i = 0; i < kInstances; ++i) Instance_CreateAtDepth(room, 0, 0, 0, i % kTypes);
        g_pEventCodeRunner = CountRun;
    }
    ~World()
    {
        delete room;
        g_RunRoom = nullptr;
        Object_FreeEventLists();
        Object_FreeTable();
        for (CEvent* e : events) delete e;
    }
};

void BM_HandleStep(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    g_runs = 0;
    for (auto _ : state) HandleStep(STEP_NORMAL);
    state.counters["events/batch"] = static_cast<double>(g_runs) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kInstances);
}
// Every 5th type (2,000 instances), every 25th (400), none.
BENCHMARK(BM_HandleStep)->Arg(5)->Arg(25)->Arg(0);

void BM_NaiveWalk(benchmark::State& state)
{
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (CInstance* i = world.room->m_active.first; i; i = i->m_roomNext)
            if (!i->IsSkipped() && i->m_pObject && i->m_pObject->GetEvent(EVENT_STEP, STEP_NORMAL))
                PerformEvent(i, i, i->m_objectIndex, EVENT_STEP, STEP_NORMAL);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_NaiveWalk)->Arg(5)->Arg(25)->Arg(0);

}  // namespace
