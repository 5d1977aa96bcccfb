// The collector's young-generation step: 100,000 live objects in the old
// generations and 10,000 new garbage structs per step; with the collector
// thread freeing the garbage (1) and with the main thread freeing it (0).
// A full collection of the same heap is measured for comparison.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"

namespace {

constexpr int kLive = 100000;
constexpr int kGarbage = 10000;
constexpr int kChildren = 99;

ZBObjectBase* NewStruct()
{
    RValue v;
    JS_NewObject(&v);
    return v.pObj;
}

void EnsureHeap()
{
    static bool done = [] {
        MemoryManager::Init();
        Timing_Init();
        Code_Variable_Init(0, 0);
        GC_CreateGlobalRoots(0, false);
        char name[16];
        for (int i = 0; i < kLive / (kChildren + 1); ++i) {
            ZBObjectBase* parent = NewStruct();
            GC_AddRoot(parent);
            for (int c = 0; c < kChildren; ++c) {
                snprintf(name, sizeof(name), "m%d", c);
                parent->AddObject(name, NewStruct(), PROP_DEFAULT);
            }
        }
        // Promote the live heap into the old generations.
        for (int i = 0; i < 3; ++i) GC_Collect();
        return true;
    }();
    (void)done;
}

void UseThread(bool on)
{
    if (on) GC_StartThread();
    else GC_StopThread();
    GC_SetThreadFreeRequested(on);
    GC_Collect();
}

void MakeGarbage()
{
    for (int i = 0; i < kGarbage; ++i) NewStruct()->AddReal("x", i, PROP_DEFAULT);
}

void BM_GCYoungStep(benchmark::State& state)
{
    EnsureHeap();
    UseThread(state.range(0) != 0);
    GCStats stats{};
    double threadUs = 0;
    for (auto _ : state) {
        // The rest of the frame: the script makes garbage, the collector
        // thread finishes the previous step's pass.
        state.PauseTiming();
        MakeGarbage();
        GC_WaitForThread();
        GC_GetStats(&stats);
        threadUs += static_cast<double>(stats.collectionTime);
        state.ResumeTiming();
        GC_CollectGenerations(0);
        GC_GetStats(&stats);
    }
    state.counters["thread_pass_us"] = threadUs / static_cast<double>(state.iterations());
    state.counters["freed"] = stats.objectsCollected;
    state.counters["marked"] = stats.objectsTouched;
    state.counters["live"] = g_GCObjectTable.count;
}
BENCHMARK(BM_GCYoungStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Allocation and the step together, as a frame would see them.
void BM_GCAllocateAndStep(benchmark::State& state)
{
    EnsureHeap();
    UseThread(state.range(0) != 0);
    for (auto _ : state) {
        MakeGarbage();
        GC_CollectGenerations(0);
    }
    state.SetItemsProcessed(state.iterations() * kGarbage);
}
BENCHMARK(BM_GCAllocateAndStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GCFullCollection(benchmark::State& state)
{
    EnsureHeap();
    UseThread(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        MakeGarbage();
        state.ResumeTiming();
        GC_Collect();
    }
}
BENCHMARK(BM_GCFullCollection)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
