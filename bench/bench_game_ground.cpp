// One step of stage 1 in the packed game, run in this process, among 150
// ground targets in view: 20 tanks with their turrets and 20 twin cannons
// aiming at the ship every step, 30 organisms flashing, and ring, water,
// front and side cannons. The same scene with every event function empty is
// the baseline (what the engine alone costs for it). Shots fired during a
// step are cleared between steps, outside the timing, so every step sees the
// same scene. The game runs with its off-screen window rather than headless,
// so the flashes really draw through the flash shader: a step is events,
// motion, collisions and the draw.
#include <benchmark/benchmark.h>

#include "BenchGame.h"

namespace {

struct BenchGroundKind {
    const char* object;
    int32_t count;
};

// 150 in all; the tanks' turrets and cannon 1 are the 40 aimers.
constexpr BenchGroundKind kBenchGroundKinds[] = {
    {"obj_tank", 20},         {"obj_cannon_1", 20},     {"obj_organism", 30},    {"obj_cannon_2", 20},
    {"obj_water_cannon", 20}, {"obj_front_cannon", 20}, {"obj_side_cannon", 20},
};

bool BenchGround_Begin(TFillCompiledLink link, VirtualFrameClock& clock)
{
    if (!BenchGame_Start(link, clock, false)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_EnterRoom("room_level_1");
    BenchGame_Create("obj_player", 320, 4840, "battlefield");
    int32_t i = 0;
    for (const BenchGroundKind& kind : kBenchGroundKinds) {
        for (int32_t k = 0; k < kind.count; ++k, ++i) {
            const double x = 200 + (i % 15) * 17;
            const double y = 4560 + (i / 15) * 25;
            const double id = BenchGame_Create(kind.object, x, y, "enemies");
            if (std::string(kind.object) == "obj_organism") BenchGame_SetOn(id, "flash_alpha", 1);
        }
    }
    return true;
}

void BenchGround_ClearShots()
{
    BenchGameArg shots(BenchGame_Index("obj_enemy_shot_parent"));
    BenchGame_Call("instance_destroy", {&shots});
}

void BenchGround_Run(benchmark::State& state, TFillCompiledLink link)
{
    VirtualFrameClock clock;
    if (!BenchGround_Begin(link, clock)) {
        state.SkipWithError("the game does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchGame_SetGlobal("respawn", 0);
        BenchGround_ClearShots();
        state.ResumeTiming();
        Run_Step();
    }
    BenchGameArg all(-3);
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    BenchGame_End();
}

void BM_GameGroundStep(benchmark::State& state) { BenchGround_Run(state, Game_FillCompiledLink); }

void BM_GameGroundStepEmptyEvents(benchmark::State& state) { BenchGround_Run(state, BenchGame_FillEmptyLink); }

}  // namespace

BENCHMARK(BM_GameGroundStep)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameGroundStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(600);
