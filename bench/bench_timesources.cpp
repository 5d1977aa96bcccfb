// Time sources: 10,000 frame sources under the game-time root, a tenth of
// them expiring each step, beside a plain countdown array making the same
// callback calls; and call_later churn, 1,000 one-frame timers made and
// expired every frame, with the heap and the collector's object count after
// 1,000 and after 10,000 frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "animation/TimeSource.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "platform/MemoryManager.h"
#include "platform/Timing.h"
#include "runner/Run_GameStep.h"
#include "runner/Run_Startup.h"

namespace {

constexpr int32_t kSources = 10000;
constexpr int32_t kPeriodFrames = 10;
constexpr int64_t kStepUs = 16667;

int64_t s_calls = 0;

RValue* BenchCallback(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    ++s_calls;
    return result;
}

RValue s_method;

void EnsureSetup()
{
    static bool done = [] {
        MemoryManager::Init();
        Timing_Init();
        Code_Variable_Init(0, 0);
        GC_CreateGlobalRoots(0, false);
        RValue warm;
        JS_NewObject(&warm);
        JS_NewBuiltinFunction(nullptr, 0, false);
        Run_AttachBuiltins();
        Function_AddArea(BUILTIN_AREA_TIME);
        Method_Create(&s_method, BenchCallback, nullptr);
        GC_AddRoot(s_method.pObj);
        return true;
    }();
    (void)done;
}

// One frame as the runner feeds it: real time, then the game step's update.
void FeedFrame()
{
    Run_AddRealTime(kStepUs);
    Run_UpdateTimeSources(kStepUs);
}

void BM_TimeSourcesGameTime(benchmark::State& state)
{
    EnsureSetup();
    TimeSource_FreeAll();
    CTimeSource* game = TimeSource_Root(1);
    // Started in ten batches, so that a tenth expires in every step.
    for (int32_t batch = 0; batch < kPeriodFrames; ++batch) {
        for (int32_t i = 0; i < kSources / kPeriodFrames; ++i)
            game->CreateChild(kPeriodFrames, 1, s_method, nullptr, -1, 1)->Start();
        FeedFrame();
    }
    s_calls = 0;
    for (auto _ : state) FeedFrame();
    state.counters["calls_per_step"] = static_cast<double>(s_calls) / static_cast<double>(state.iterations());
    TimeSource_FreeAll();
}
BENCHMARK(BM_TimeSourcesGameTime)->Unit(benchmark::kMicrosecond);

// The same calls from a plain array of countdowns.
void BM_PlainCountdownArray(benchmark::State& state)
{
    EnsureSetup();
    std::vector<int32_t> left(kSources);
    for (int32_t i = 0; i < kSources; ++i) left[static_cast<size_t>(i)] = 1 + i % kPeriodFrames;
    s_calls = 0;
    for (auto _ : state) {
        for (int32_t& n : left) {
            if (--n > 0) continue;
            n = kPeriodFrames;
            RValue result;
            RValue_InitUndefined(&result);
            auto* global = reinterpret_cast<CInstance*>(g_pGlobalObject);
            Method_CallValue(global, global, &result, 0, &s_method, nullptr);
        }
    }
    state.counters["calls_per_step"] = static_cast<double>(s_calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainCountdownArray)->Unit(benchmark::kMicrosecond);

uint64_t HeapUsed()
{
    uint64_t used = 0, free = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &free, &peak);
    return used;
}

// 1,000 call_later timers a frame through the built-in, each expiring (and
// freeing itself) in the next frame; the collector steps as in the frame.
void BM_CallLaterChurn(benchmark::State& state)
{
    EnsureSetup();
    TimeSource_FreeAll();
    const int32_t row = Function_FindBuiltin("call_later");
    RValue period, units, result;
    RValue_InitReal(&period, 1);
    RValue_InitReal(&units, 1);
    RValue* args[3] = {&period, &units, &s_method};
    uint64_t heapAt1000 = 0;
    int32_t objectsAt1000 = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 1000; ++i) {
            RValue_InitUndefined(&result);
            Builtin_Call(nullptr, nullptr, result, 3, row, args);
        }
        FeedFrame();
        GC_CollectGenerations(-1);
        if (++frames == 1000) {
            GC_Collect();
            heapAt1000 = HeapUsed();
            objectsAt1000 = g_GCObjectTable.count;
        }
    }
    GC_Collect();
    state.counters["live_sources"] = TimeSource_CountLive();
    state.counters["heap_growth_bytes"] =
        frames >= 1000 ? static_cast<double>(HeapUsed()) - static_cast<double>(heapAt1000) : 0;
    state.counters["gc_object_growth"] =
        frames >= 1000 ? static_cast<double>(g_GCObjectTable.count - objectsAt1000) : 0;
    TimeSource_FreeAll();
}
BENCHMARK(BM_CallLaterChurn)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
