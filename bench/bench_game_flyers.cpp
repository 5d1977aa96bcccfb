// One step of stage 1 with 400 flying enemies of the seventeen kinds and 600
// enemy shots of the eight kinds in view, the player strong enough for every
// kind to shoot; the same scene with every event function empty is the
// baseline (what the engine alone costs for it). The shots drift slowly so
// that the scene holds for the run.
#include <benchmark/benchmark.h>

#include <iterator>

#include "BenchGame.h"

namespace {

constexpr int32_t kBenchFlyersEnemies = 400;
constexpr int32_t kBenchFlyersShots = 600;
constexpr int32_t kBenchFlyersSteps = 200;

const char* const kBenchFlyersKinds[] = {
    "obj_enemy_2",  "obj_enemy_3",  "obj_enemy_6",  "obj_enemy_7",  "obj_enemy_8",  "obj_enemy_9",
    "obj_enemy_10", "obj_enemy_13", "obj_enemy_14", "obj_enemy_15", "obj_enemy_16", "obj_enemy_18",
    "obj_enemy_21", "obj_enemy_22", "obj_enemy_23", "obj_enemy_24", "obj_enemy_25",
};
const char* const kBenchFlyersShotKinds[] = {
    "obj_bomb_1", "obj_bomb_3", "obj_bomb_4", "obj_bomb_5", "obj_bomb_6", "obj_bomb_9", "obj_bomb_10", "obj_bomb_12",
};

// Starts the game, enters stage 1 and fills the view; false when the game
// does not start.
bool BenchFlyers_Begin(TFillCompiledLink link, VirtualFrameClock& clock, bool placeShip)
{
    if (!BenchGame_Start(link, clock)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_SetGlobal("player_rank", 11);
    BenchGame_EnterRoom("room_level_1");
    if (placeShip) BenchGame_Create("obj_player", 320, 4800, "battlefield");
    const int32_t kinds = static_cast<int32_t>(std::size(kBenchFlyersKinds));
    for (int32_t i = 0; i < kBenchFlyersEnemies; ++i) {
        const double x = 200 + (i % 20) * 12;
        const double y = 4530 + (i / 20) * 12;
        BenchGame_Create(kBenchFlyersKinds[i % kinds], x, y, "enemies");
    }
    const int32_t shotKinds = static_cast<int32_t>(std::size(kBenchFlyersShotKinds));
    for (int32_t i = 0; i < kBenchFlyersShots; ++i) {
        const double id =
            BenchGame_Create(kBenchFlyersShotKinds[i % shotKinds], 200 + (i % 30) * 8, 4530 + (i / 30) * 15, "enemies");
        BenchGame_SetOn(id, "direction", 270);
        BenchGame_SetOn(id, "speed", 0.05);
        BenchGame_SetOn(id, "cur_speed", 0.05);
    }
    return true;
}

void BenchFlyers_Run(benchmark::State& state, TFillCompiledLink link, bool placeShip)
{
    VirtualFrameClock clock;
    if (!BenchFlyers_Begin(link, clock, placeShip)) {
        state.SkipWithError("the game does not start");
        return;
    }
    BenchGameArg all(-3);
    state.counters["instances_at_start"] = BenchGame_Call("instance_number", {&all});
    for (auto _ : state) {
        state.PauseTiming();
        BenchGame_SetGlobal("respawn", 0);
        state.ResumeTiming();
        Run_Step();
    }
    state.counters["instances_at_end"] = BenchGame_Call("instance_number", {&all});
    BenchGame_End();
}

void BM_GameFlyersStep(benchmark::State& state) { BenchFlyers_Run(state, Game_FillCompiledLink, false); }

void BM_GameFlyersStepEmptyEvents(benchmark::State& state) { BenchFlyers_Run(state, BenchGame_FillEmptyLink, true); }

}  // namespace

BENCHMARK(BM_GameFlyersStep)->Unit(benchmark::kMillisecond)->Iterations(kBenchFlyersSteps);
BENCHMARK(BM_GameFlyersStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(kBenchFlyersSteps);
