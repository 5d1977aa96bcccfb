// One step of every boss at its busiest, in the packed game run in this
// process: the seven stage bosses with their bursts kept due, the last
// boss's cannons, a few of its flyers, both mid-bosses and 300
// enemy shots in view, the ship standing invincible; the same scene with
// every event function empty is the baseline (what the engine alone costs
// for it). The game runs without a window ("-headless"): a step is its
// events, motion and collisions, not the software rasteriser's drawing (the
// hit flash included: nothing is drawn there).
#include <benchmark/benchmark.h>

#include "BenchGame.h"

namespace {

constexpr int32_t kBenchBossShots = 300;
constexpr int32_t kBenchBossFlyers = 8;

struct BenchBossScene {
    std::vector<double> bosses;  // whose bursts stay due
};

double BenchBoss_Count(const char* object)
{
    BenchGameArg o(BenchGame_Index(object));
    return BenchGame_Call("instance_number", {&o});
}

// Stage 1's room without its controller, the camera at the top of the room
// and the globals a boss fight reads.
bool BenchBoss_Begin(TFillCompiledLink link, VirtualFrameClock& clock, BenchBossScene& scene)
{
    if (!BenchGame_Start(link, clock)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 1);
    BenchGame_EnterRoom("room_level_1");
    BenchGameArg controller(BenchGame_Index("obj_level_1")), noEvent(0.0);
    BenchGame_Call("instance_destroy", {&controller, &noEvent});
    BenchGameArg view(0.0);
    BenchGameArg camera(BenchGame_Call("view_get_camera", {&view})), zero(0.0);
    BenchGame_Call("camera_set_view_pos", {&camera, &zero, &zero});
    const struct {
        const char* name;
        double value;
    } globals[] = {{"y_camera_begin", 0},
                   {"y_camera_end", 360},
                   {"x_camera_begin", 0},
                   {"x_camera_end", 640},
                   {"x_camera_playfield_begin", 185},
                   {"x_camera_playfield_end", 455},
                   {"view_speed", 0},
                   {"invincible", 1},
                   {"respawn", 0},
                   {"pause", 0},
                   {"boss_is_alive", 1},
                   {"player_rank", 11}};
    for (const auto& g : globals) BenchGame_SetGlobal(g.name, g.value);
    BenchGame_Create("obj_player", 320, 330, "battlefield");
    const struct {
        const char* object;
        double x, y;
    } bosses[] = {{"obj_boss_1", 320, 90},  {"obj_boss_2", 260, 150}, {"obj_boss_3", 380, 100},
                  {"obj_boss_4", 300, 200}, {"obj_boss_5", 340, 120}, {"obj_boss_6", 320, 60},
                  {"obj_boss_7", 320, 100}};
    for (const auto& b : bosses) scene.bosses.push_back(BenchGame_Create(b.object, b.x, b.y, "enemies"));
    BenchGame_Create("obj_mini_boss_1", 250, 150, "enemiesover");
    BenchGame_Create("obj_mini_boss_2", 390, 100, "enemiesover");
    return true;
}

// Keeps the scene at its busiest: bursts due, counters at 0,
// flyers and shots topped up.
void BenchBoss_Refresh(const BenchBossScene& scene)
{
    for (double id : scene.bosses) BenchGame_SetOn(id, "shooting_timer", 10000);
    for (const char* counter : {"hit_count_boss_1", "hit_count_boss_2", "hit_count_boss_3", "hit_count_boss_4",
                                "hit_count_boss_5", "hit_count_boss_6", "hit_count_boss_7"})
        BenchGame_SetGlobal(counter, 0);
    BenchGame_SetGlobal("respawn", 0);
    for (double n = BenchBoss_Count("obj_boss_7_fly"); n < kBenchBossFlyers; ++n)
        BenchGame_Create("obj_boss_7_fly", 220 + n * 25, 300, "enemies");
    // The shots that flew off are let go: the scene keeps its 300.
    BenchGameArg parent(BenchGame_Index("obj_enemy_shot_parent")), noEvent(0.0);
    for (double n = BenchBoss_Count("obj_enemy_shot_parent"); n > kBenchBossShots; --n) {
        BenchGameArg first(0.0);
        BenchGameArg shot(BenchGame_Call("instance_find", {&parent, &first}));
        BenchGame_Call("instance_destroy", {&shot, &noEvent});
    }
    for (double n = BenchBoss_Count("obj_enemy_shot_parent"); n < kBenchBossShots; ++n) {
        const int32_t k = static_cast<int32_t>(n);
        // As a firing enemy leaves its shot: heading and the speed its Step restores.
        const double id = BenchGame_Create("obj_bomb_7", 190 + (k * 37) % 260, 10 + (k * 53) % 340, "enemies");
        BenchGame_SetOn(id, "direction", 270);
        BenchGame_SetOn(id, "speed", 2);
        BenchGame_SetOn(id, "cur_speed", 2);
    }
}

void BenchBoss_Run(benchmark::State& state, TFillCompiledLink link)
{
    VirtualFrameClock clock;
    BenchBossScene scene;
    if (!BenchBoss_Begin(link, clock, scene)) {
        state.SkipWithError("the game does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchBoss_Refresh(scene);
        state.ResumeTiming();
        Run_Step();
    }
    BenchGameArg all(-3);
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    state.counters["shots"] = BenchBoss_Count("obj_enemy_shot_parent");
    double bosses = 0;
    for (const char* boss : {"obj_boss_1", "obj_boss_2", "obj_boss_3", "obj_boss_4", "obj_boss_5", "obj_boss_6",
                             "obj_boss_7", "obj_boss_7_canon", "obj_mini_boss_1", "obj_mini_boss_2"})
        bosses += BenchBoss_Count(boss);
    state.counters["bosses"] = bosses;
    state.counters["flyers"] = BenchBoss_Count("obj_boss_7_fly");
    BenchGame_End();
}

void BM_GameBossesStep(benchmark::State& state) { BenchBoss_Run(state, Game_FillCompiledLink); }

void BM_GameBossesStepEmptyEvents(benchmark::State& state) { BenchBoss_Run(state, BenchGame_FillEmptyLink); }

}  // namespace

BENCHMARK(BM_GameBossesStep)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameBossesStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(600);
