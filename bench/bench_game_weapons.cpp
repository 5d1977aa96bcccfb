// One step of a screen bomb in stage 1 of the packed game, run in this
// process: the bomb's core in the middle of the view, 40 blast particles
// resting on 300 targets of the 27 kinds they hit, and both second shots
// (the piercing and the orbiting) in contact with the targets around the
// ship. The same scene with every event function empty is the baseline
// (what the engine alone costs for it). Targets and shots that a step
// removed are made again outside the timed part, so every step sees the
// same scene; what a step leaves behind is removed before the next.
#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#include "BenchGame.h"

namespace {

constexpr int32_t kBenchWeaponsTargets = 300;
constexpr int32_t kBenchWeaponsParticles = 40;
constexpr int32_t kBenchWeaponsColumns = 20;

const char* const kBenchWeaponsKinds[] = {
    "obj_boss_1",     "obj_boss_2",        "obj_boss_3",       "obj_boss_4",       "obj_boss_5",      "obj_boss_6",
    "obj_boss_7",     "obj_boss_7_canon",  "obj_boss_7_fly",   "obj_mini_boss_1",  "obj_mini_boss_2", "obj_enemy_7",
    "obj_enemy_18",   "obj_enemy_19",      "obj_enemy_24",     "obj_tank",         "obj_tank_2",      "obj_cannon_1",
    "obj_cannon_2",   "obj_side_cannon",   "obj_front_cannon", "obj_water_cannon", "obj_asteroid",    "obj_organism",
    "obj_organism_2", "obj_power_up_bomb", "obj_power_up",
};
constexpr int32_t kBenchWeaponsKindCount = sizeof(kBenchWeaponsKinds) / sizeof(kBenchWeaponsKinds[0]);

struct BenchWeaponsTarget {
    const char* kind;
    double x;
    double y;
    double id;
};

struct BenchWeaponsScene {
    double top = 0;  // the view's top
    double ship = -4;
    double piercing = -4;
    double orbiting = -4;
    std::vector<BenchWeaponsTarget> targets;
};

// The counters and flags a target's own Create would give it.
double BenchWeapons_Target(const BenchWeaponsTarget& t)
{
    const double id = BenchGame_Create(t.kind, t.x, t.y, "enemies");
    BenchGame_SetOn(id, "hit_count", 0);
    BenchGame_SetOn(id, "flash_alpha", 0);
    BenchGame_SetOn(id, "is_alive", 1);
    return id;
}

bool BenchWeapons_Exists(double id)
{
    BenchGameArg a(id);
    return BenchGame_Call("instance_exists", {&a}) > 0.5;
}

// A grid of targets over the middle of the view, the ship below it.
bool BenchWeapons_Begin(TFillCompiledLink link, VirtualFrameClock& clock, BenchWeaponsScene& scene)
{
    if (!BenchGame_Start(link, clock)) return false;
    BenchGame_SetGlobal("checkpoint_y", 4880);
    BenchGame_SetGlobal("game_starting", 0);
    BenchGame_SetGlobal("invincible", 1);
    BenchGame_EnterRoom("room_level_1");
    // Nothing of the scene is drawn: without a window shader 0 does not
    // compile, and the drawing is not what is measured.
    std::vector<const char*> hidden(std::begin(kBenchWeaponsKinds), std::end(kBenchWeaponsKinds));
    for (const char* kind :
         {"obj_bomb_nucleo", "obj_bomb_particle", "obj_bullet_5", "obj_bullet_6", "obj_explosion_small",
          "obj_explosion_big", "obj_flash_screen", "obj_power_up_coin", "obj_power_up_explode"})
        hidden.push_back(kind);
    for (const char* kind : hidden) {
        BenchGameArg index(BenchGame_Index(kind)), off(0.0);
        BenchGame_Call("object_set_visible", {&index, &off});
    }
    BenchGameArg top("y_camera_begin");
    scene.top = BenchGame_Call("variable_global_get", {&top});
    scene.ship = BenchGame_Create("obj_player", 320, scene.top + 300, "battlefield");
    // Its Create shows it and places it.
    BenchGame_SetOn(scene.ship, "x", 320);
    BenchGame_SetOn(scene.ship, "y", scene.top + 300);
    BenchGame_SetOn(scene.ship, "visible", 0);
    BenchGame_Create("obj_bomb_nucleo", 320, scene.top + 180, "battlefield");
    for (int32_t i = 0; i < kBenchWeaponsTargets; ++i) {
        BenchWeaponsTarget t{kBenchWeaponsKinds[i % kBenchWeaponsKindCount], 206 + (i % kBenchWeaponsColumns) * 12.0,
                             scene.top + 40 + (i / kBenchWeaponsColumns) * 16.0, -4};
        t.id = BenchWeapons_Target(t);
        scene.targets.push_back(t);
    }
    // The particles rest on every seventh target (they fly on only once given a speed).
    for (int32_t i = 0; i < kBenchWeaponsParticles; ++i) {
        const BenchWeaponsTarget& t = scene.targets[(i * 7) % kBenchWeaponsTargets];
        BenchGame_Create("obj_bomb_particle", t.x, t.y, "enemies");
    }
    return true;
}

// What the last step removed, made again; what it left (sparks,
// explosions, the items of shot-down carriers), removed.
void BenchWeapons_Refill(BenchWeaponsScene& scene)
{
    for (const char* left : {"obj_explosion_small", "obj_explosion_big", "obj_power_up_coin", "obj_power_up_explode"}) {
        BenchGameArg index(BenchGame_Index(left));
        BenchGame_Call("instance_destroy", {&index});
    }
    for (BenchWeaponsTarget& t : scene.targets)
        if (!BenchWeapons_Exists(t.id)) t.id = BenchWeapons_Target(t);
    if (!BenchWeapons_Exists(scene.piercing))
        scene.piercing = BenchGame_Create("obj_bullet_5", 320, scene.top + 284, "battlefield");
    if (!BenchWeapons_Exists(scene.orbiting))
        scene.orbiting = BenchGame_Create("obj_bullet_6", 320, scene.top + 300, "battlefield");
}

void BenchWeapons_Run(benchmark::State& state, TFillCompiledLink link)
{
    VirtualFrameClock clock;
    BenchWeaponsScene scene;
    if (!BenchWeapons_Begin(link, clock, scene)) {
        state.SkipWithError("the game does not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchWeapons_Refill(scene);
        state.ResumeTiming();
        Run_Step();
    }
    // What the last step held and made.
    BenchGameArg all(-3), explosions(BenchGame_Index("obj_explosion_small"));
    state.counters["instances"] = BenchGame_Call("instance_number", {&all});
    state.counters["sparks"] = BenchGame_Call("instance_number", {&explosions});
    BenchGame_End();
}

void BM_GameWeaponsStep(benchmark::State& state) { BenchWeapons_Run(state, Game_FillCompiledLink); }

void BM_GameWeaponsStepEmptyEvents(benchmark::State& state) { BenchWeapons_Run(state, BenchGame_FillEmptyLink); }

}  // namespace

BENCHMARK(BM_GameWeaponsStep)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_GameWeaponsStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(300);
