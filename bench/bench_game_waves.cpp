// One step of stage 1 with both wave spawners running their busiest waves
// (primary 12: six enemies a turn, one every 10 steps; secondary 2: ten a
// turn at random points) among 300 flying enemies of the wave kinds, firing
// at the ship; the same scene with every event function empty is the
// baseline. The game runs without a window ("-headless").
#include <benchmark/benchmark.h>

#include "BenchGame.h"

namespace {

constexpr int32_t kBenchWavesEnemies = 300;

const char* const kBenchWavesKinds[] = {
    "obj_enemy_1",  "obj_enemy_11", "obj_enemy_10b", "obj_enemy_5",  "obj_enemy_4",
    "obj_enemy_19", "obj_enemy_20", "obj_enemy_12",  "obj_enemy_17",
};
constexpr int32_t kBenchWavesKindCount = sizeof(kBenchWavesKinds) / sizeof(kBenchWavesKinds[0]);

// Both channels on their wave, as a checkpoint row would start them.
void BenchWaves_StartWaves()
{
    BenchGame_SetGlobal("primary_wave", 12);
    BenchGame_SetGlobal("is_check_point", 1);
    BenchGame_SetGlobal("secondary_wave", 2);
    BenchGame_SetGlobal("is_check_point_secondary", 1);
}

// The stage controller brings in the ship; with empty events it is placed.
bool BenchWaves_Begin(TFillCompiledLink link, VirtualFrameClock& clock, bool placeShip)
{
    if (!BenchGame_Start(link, clock)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_SetGlobal("player_rank", 11);
    BenchGame_EnterRoom("room_level_1");
    if (placeShip) BenchGame_Create("obj_player", 320, 4800, "battlefield");
    BenchGameArg view("y_camera_begin");
    const double top = BenchGame_Call("variable_global_get", {&view});
    for (int32_t i = 0; i < kBenchWavesEnemies; ++i) {
        const double x = 200 + (i % 20) * 12;
        const double y = top + 40 + (i / 20) * 16;
        BenchGame_Create(kBenchWavesKinds[i % kBenchWavesKindCount], x, y, "enemies");
    }
    BenchWaves_StartWaves();
    return true;
}

void BenchWaves_Run(benchmark::State& state, TFillCompiledLink link, bool placeShip)
{
    VirtualFrameClock clock;
    if (!BenchWaves_Begin(link, clock, placeShip)) {
        state.SkipWithError("the game does not start");
        return;
    }
    for (auto _ : state) {
        // The ship's return is over and the waves keep running.
        state.PauseTiming();
        BenchGame_SetGlobal("respawn", 0);
        BenchWaves_StartWaves();
        state.ResumeTiming();
        Run_Step();
    }
    BenchGameArg all(-3);
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    BenchGame_End();
}

void BM_GameWavesStep(benchmark::State& state) { BenchWaves_Run(state, Game_FillCompiledLink, false); }

void BM_GameWavesStepEmptyEvents(benchmark::State& state) { BenchWaves_Run(state, BenchGame_FillEmptyLink, true); }

}  // namespace

BENCHMARK(BM_GameWavesStep)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameWavesStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(600);
