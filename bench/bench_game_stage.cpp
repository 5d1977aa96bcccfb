// One step of stage 1 in the packed game, run in this process: the stage
// controller (scroll, triggers, census) with the ship holding fire, among 200
// targets of 20 kinds in view; the same scene with every event function empty
// is the baseline (what the engine alone costs for it). The game runs without
// a window ("-headless"): a step is its events, motion and collisions, not
// the software rasteriser's drawing.
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include "input/IO_Main.h"

namespace {

constexpr int32_t kBenchStageTargets = 200;
constexpr int32_t kBenchStageFireKey = 90;  // "Z"

const char* const kBenchStageKinds[] = {
    "obj_enemy_1",  "obj_enemy_2",  "obj_enemy_3",  "obj_enemy_4",  "obj_enemy_5",  "obj_enemy_6",  "obj_enemy_7",
    "obj_enemy_8",  "obj_enemy_9",  "obj_enemy_10", "obj_enemy_11", "obj_enemy_12", "obj_enemy_13", "obj_enemy_14",
    "obj_enemy_15", "obj_enemy_16", "obj_tank",     "obj_tank_2",   "obj_cannon_1", "obj_cannon_2",
};

// Starts the game, enters stage 1 as a new game would and fills the view
// with the targets; false when the game does not start.
bool BenchStage_Begin(TFillCompiledLink link, VirtualFrameClock& clock, bool placeShip)
{
    if (!BenchGame_Start(link, clock)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_SetGlobal("bullet_coins", 300);
    BenchGame_EnterRoom("room_level_1");
    if (placeShip) BenchGame_Create("obj_player", 320, 4800, "battlefield");
    for (int32_t i = 0; i < kBenchStageTargets; ++i) {
        const double x = 200 + (i % 20) * 12;
        const double y = 4540 + (i / 20) * 30;
        BenchGame_Create(kBenchStageKinds[i % 20], x, y, "enemies");
    }
    IO_OnKeyDown(kBenchStageFireKey, 0, false);
    return true;
}

void BenchStage_Run(benchmark::State& state, TFillCompiledLink link, bool placeShip)
{
    VirtualFrameClock clock;
    if (!BenchStage_Begin(link, clock, placeShip)) {
        state.SkipWithError("the game does not start");
        return;
    }
    for (auto _ : state) {
        // The ship's entry is over: the scroll and the triggers run.
        state.PauseTiming();
        BenchGame_SetGlobal("respawn", 0);
        state.ResumeTiming();
        Run_Step();
    }
    // What the scene held: every instance, and the scroll (0.4 while the
    // controller climbs).
    BenchGameArg all(-3), speed("view_speed");
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    state.counters["view_speed"] = BenchGame_Call("variable_global_get", {&speed});
    BenchGame_End();
}

void BM_GameStageStep(benchmark::State& state) { BenchStage_Run(state, Game_FillCompiledLink, false); }

void BM_GameStageStepEmptyEvents(benchmark::State& state) { BenchStage_Run(state, BenchGame_FillEmptyLink, true); }

}  // namespace

BENCHMARK(BM_GameStageStep)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameStageStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(600);
