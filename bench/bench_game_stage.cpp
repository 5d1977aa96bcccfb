// One step of stage 1 in the packed game, run in this process: the stage
// controller (scroll, triggers, census) with the ship holding fire, among 200
// targets of 20 kinds in view; the same scene with every event function empty
// is the baseline (what the engine alone costs for it). The game runs without
// a window ("-headless"): a step is its events, motion and collisions, not
// the software rasteriser's drawing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/RValue.h"
#include "input/IO_Main.h"
#include "link/Game_Link.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Process.h"
#include "runner/Run_Room.h"

namespace {

constexpr int32_t kBenchStageTargets = 200;
constexpr int32_t kBenchStageFireKey = 90;  // "Z"
constexpr int32_t kBenchStageRoom = 2;      // room_level_1
constexpr int32_t kBenchStageTitle = 1;     // room_title

const char* const kBenchStageKinds[] = {
    "obj_enemy_1",  "obj_enemy_2",  "obj_enemy_3",  "obj_enemy_4",  "obj_enemy_5",  "obj_enemy_6",  "obj_enemy_7",
    "obj_enemy_8",  "obj_enemy_9",  "obj_enemy_10", "obj_enemy_11", "obj_enemy_12", "obj_enemy_13", "obj_enemy_14",
    "obj_enemy_15", "obj_enemy_16", "obj_tank",     "obj_tank_2",   "obj_cannon_1", "obj_cannon_2",
};

// One argument of a built-in call: a number or a text.
struct BenchStageArg {
    RValue v;
    BenchStageArg(double d) { RValue_InitReal(&v, d); }
    BenchStageArg(const char* s) { RValue_InitString(&v, s); }
    ~BenchStageArg() { RValue_Release(&v); }
};

double BenchStage_Call(const char* name, std::vector<BenchStageArg*> args)
{
    std::vector<RValue*> ptrs;
    for (BenchStageArg* a : args) ptrs.push_back(&a->v);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    if (index >= 0) Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(ptrs.size()), index, ptrs.data());
    const double d = (result.kind & KIND_MASK) == VALUE_UNDEFINED ? 0 : RValue_AsReal(&result);
    RValue_Release(&result);
    return d;
}

void BenchStage_SetGlobal(const char* name, double value)
{
    BenchStageArg n(name), v(value);
    BenchStage_Call("variable_global_set", {&n, &v});
}

double BenchStage_Create(const char* object, double x, double y, const char* layer)
{
    BenchStageArg o(object);
    BenchStageArg index(BenchStage_Call("asset_get_index", {&o}));
    BenchStageArg ax(x), ay(y), l(layer);
    return BenchStage_Call("instance_create_layer", {&ax, &ay, &l, &index});
}

// The game's link with every object event emptied (scripts kept, nothing calls them).
CompiledFunctionEntry* s_benchStageEmptied = nullptr;
void BenchStage_EmptyEvent() {}
void BenchStage_FillEmptyLink(CompiledCodeLink* link)
{
    Game_FillCompiledLink(link);
    delete[] s_benchStageEmptied;
    s_benchStageEmptied = new CompiledFunctionEntry[link->functionCount];
    for (int32_t i = 0; i < link->functionCount; ++i) {
        s_benchStageEmptied[i] = link->functions[i];
        if (std::string(link->functions[i].name).rfind("txs_Object_", 0) == 0 && link->functions[i].fn)
            s_benchStageEmptied[i].fn = BenchStage_EmptyEvent;
    }
    link->functions = s_benchStageEmptied;
}

// Starts the game, enters stage 1 as a new game would and fills the view
// with the targets; false when the game does not start.
bool BenchStage_Begin(TFillCompiledLink link, VirtualFrameClock& clock, bool placeShip)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Run_SetCompiledLinkSource(link);
    Run_SetFrameClock(&clock);
    const std::string data = OSTREL_GAME_DATA;
    const std::string exe = data.substr(0, data.find_last_of('/') + 1) + "ostrel";
    if (!Run_Begin(exe.c_str(), "-game \"" + data + "\" -headless")) return false;
    for (int32_t i = 0; i < 20 && g_RunRoomIndex != kBenchStageTitle; ++i) Run_Step();
    BenchStage_SetGlobal("checkpoint_y", 4880);
    BenchStage_SetGlobal("game_starting", 1);
    BenchStage_SetGlobal("invincible", 1);
    BenchStage_SetGlobal("bullet_coins", 300);
    BenchStageArg room(kBenchStageRoom);
    BenchStage_Call("room_goto", {&room});
    Run_Step();
    if (placeShip) BenchStage_Create("obj_player", 320, 4800, "battlefield");
    for (int32_t i = 0; i < kBenchStageTargets; ++i) {
        const double x = 200 + (i % 20) * 12;
        const double y = 4540 + (i / 20) * 30;
        BenchStage_Create(kBenchStageKinds[i % 20], x, y, "enemies");
    }
    IO_OnKeyDown(kBenchStageFireKey, 0, false);
    return true;
}

void BenchStage_End()
{
    Run_End();
    Run_SetFrameClock(nullptr);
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
        BenchStage_SetGlobal("respawn", 0);
        state.ResumeTiming();
        Run_Step();
    }
    // What the scene held: every instance, and the scroll (0.4 while the
    // controller climbs).
    BenchStageArg all(-3), speed("view_speed");
    state.counters["instances"] = BenchStage_Call("instance_number", {&all});
    state.counters["view_speed"] = BenchStage_Call("variable_global_get", {&speed});
    BenchStage_End();
}

void BM_GameStageStep(benchmark::State& state) { BenchStage_Run(state, Game_FillCompiledLink, false); }

void BM_GameStageStepEmptyEvents(benchmark::State& state) { BenchStage_Run(state, BenchStage_FillEmptyLink, true); }

}  // namespace

BENCHMARK(BM_GameStageStep)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_GameStageStepEmptyEvents)->Unit(benchmark::kMillisecond)->Iterations(600);
