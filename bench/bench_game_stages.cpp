// One step of the stage controller of each stage 2 to 7, run in the packed
// game in this process on the controller of the stage's room, with two
// enemies of each kind the census counts in view: its census looks the
// fourteen kinds up by name every step. The baseline is the same step with
// the census indices looked up once (at Create), the census then only
// counting. The scroll is halted (a ship entering) and the step counter held
// below its first trigger, so that every iteration is the same step.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchGame.h"
#include "helpers/Game_Code.h"
#include "objects/Instance.h"
#include "stages/Stage_Desc.h"
#include "stages/Stage_Parts.h"

namespace {

constexpr int32_t kBenchStagesKinds = 14;

struct BenchStagesStage {
    const char* room;
    const char* controller;
    const StageDesc& (*desc)();
};

const BenchStagesStage kBenchStages[] = {
    {"room_level_2", "obj_level_2", Stage2_Desc}, {"room_level_3", "obj_level_3", Stage3_Desc},
    {"room_level_4", "obj_level_4", Stage4_Desc}, {"room_level_5", "obj_level_5", Stage5_Desc},
    {"room_level_6", "obj_level_6", Stage6_Desc}, {"room_level_7", "obj_level_7", Stage7_Desc},
};

// The census kinds, looked up once.
double g_BenchStagesKinds[kBenchStagesKinds + 1];

// The census with the kinds looked up once, then the extra-enemy count, in
// place of the controller's own (which is then skipped).
bool BenchStages_CachedCensus(GameCtx& c, const StageDesc& d)
{
    if (d.family == StageFamily::kFixed && !StageCensus_FixedGate(c, d)) return false;
    for (int32_t i = 1; i <= kBenchStagesKinds; ++i)
        Self<"total_enemies">(c) += Call<"instance_number">(c, g_BenchStagesKinds[i]);
    if (Self<"total_enemies">(c) < 5 && Global<"player_rank">(c) >= 10 && !Global<"respawn">(c))
        Self<"extra_enemy_timer">(c) += 1;
    Self<"total_enemies">(c) = 0;
    return false;
}

void BenchStages_Run(benchmark::State& state, bool cached)
{
    const BenchStagesStage& stage = kBenchStages[state.range(0) - 2];
    VirtualFrameClock clock;
    if (!BenchGame_Start(Game_FillCompiledLink, clock)) {
        state.SkipWithError("the game does not start");
        return;
    }
    BenchGame_SetGlobal("level", static_cast<double>(state.range(0)));
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("lives", 3);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_EnterRoom(stage.room);
    BenchGameArg view(0.0);
    BenchGameArg camera(BenchGame_Call("view_get_camera", {&view}));
    const double top = BenchGame_Call("camera_get_view_y", {&camera});
    for (int32_t i = 1; i <= kBenchStagesKinds; ++i) {
        const std::string kind = "obj_enemy_" + std::to_string(i);
        g_BenchStagesKinds[i] = BenchGame_Index(kind.c_str());
        for (int32_t k = 0; k < 2; ++k) BenchGame_Create(kind.c_str(), 200 + 16 * i, top + 80 + 60 * k, "enemies");
    }
    BenchGameArg object(BenchGame_Index(stage.controller)), first(0.0);
    CInstance* controller = Instance_FindById(static_cast<int32_t>(BenchGame_Call("instance_find", {&object, &first})));
    if (!controller) {
        state.SkipWithError("no stage controller");
        BenchGame_End();
        return;
    }
    StageDesc desc = stage.desc();
    if (cached) desc.censusGate = BenchStages_CachedCensus;
    for (auto _ : state) {
        GameFrame c(controller, controller, desc.stepRow);
        // Two writes by slot, the same in both variants.
        Global<"respawn">(c) = true;
        Global<"spawn_timer_level">(c) = 100;
        StageController_Step(c, desc);
    }
    BenchGameArg all(-3);
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    BenchGame_End();
}

void BM_StageControllerStep(benchmark::State& state) { BenchStages_Run(state, false); }
void BM_StageControllerStepCensusLookedUpOnce(benchmark::State& state) { BenchStages_Run(state, true); }

}  // namespace

BENCHMARK(BM_StageControllerStep)->DenseRange(2, 7)->Unit(benchmark::kMicrosecond)->Iterations(20000);
BENCHMARK(BM_StageControllerStepCensusLookedUpOnce)->DenseRange(2, 7)->Unit(benchmark::kMicrosecond)->Iterations(20000);
