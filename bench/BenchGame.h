// What the game benchmarks share: built-in calls by name, globals, instances
// made on a layer, the packed game started in this process without a window,
// and the game's link with every object event emptied (the baseline scene:
// what the engine alone costs for it).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/RValue.h"
#include "link/Game_Link.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_Startup.h"

// One argument of a built-in call: a number or a text.
struct BenchGameArg {
    RValue v;
    BenchGameArg(double d) { RValue_InitReal(&v, d); }
    BenchGameArg(const char* s) { RValue_InitString(&v, s); }
    BenchGameArg(const BenchGameArg&) = delete;
    BenchGameArg& operator=(const BenchGameArg&) = delete;
    ~BenchGameArg() { RValue_Release(&v); }
};

// Calls a built-in by name as compiled code does; its value as a number (0
// when it gives undefined or does not exist).
inline double BenchGame_Call(const char* name, std::vector<BenchGameArg*> args)
{
    std::vector<RValue*> ptrs;
    for (BenchGameArg* a : args) ptrs.push_back(&a->v);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    if (index >= 0) Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(ptrs.size()), index, ptrs.data());
    const double d = (result.kind & KIND_MASK) == VALUE_UNDEFINED ? 0 : RValue_AsReal(&result);
    RValue_Release(&result);
    return d;
}

inline void BenchGame_SetGlobal(const char* name, double value)
{
    BenchGameArg n(name), v(value);
    BenchGame_Call("variable_global_set", {&n, &v});
}

inline double BenchGame_Index(const char* asset)
{
    BenchGameArg a(asset);
    return BenchGame_Call("asset_get_index", {&a});
}

// Sets an instance's variable.
inline void BenchGame_SetOn(double id, const char* variable, double value)
{
    BenchGameArg i(id), n(variable), v(value);
    BenchGame_Call("variable_instance_set", {&i, &n, &v});
}

// An instance of the object on the named layer; its id.
inline double BenchGame_Create(const char* object, double x, double y, const char* layer)
{
    BenchGameArg index(BenchGame_Index(object));
    BenchGameArg ax(x), ay(y), l(layer);
    return BenchGame_Call("instance_create_layer", {&ax, &ay, &l, &index});
}

inline void BenchGame_EmptyEvent() {}

// The game's link with every object event emptied (scripts kept).
inline void BenchGame_FillEmptyLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> emptied;
    Game_FillCompiledLink(link);
    emptied.assign(link->functions, link->functions + link->functionCount);
    for (CompiledFunctionEntry& e : emptied)
        if (e.fn && std::string(e.name).rfind("txs_Object_", 0) == 0) e.fn = BenchGame_EmptyEvent;
    link->functions = emptied.data();
}

// Starts the packed game headless (or, when not, with a window on SDL's
// off-screen driver) on the virtual clock with the given link and steps until
// the title room (index 1) is up; false when it does not start.
// The packed game's runner path (the executable beside the data file), with
// the link and the virtual clock set for the next Run_Begin.
inline std::string BenchGame_Prepare(TFillCompiledLink link, VirtualFrameClock& clock)
{
    Run_SetCompiledLinkSource(link);
    Run_SetFrameClock(&clock);
    const std::string data = OSTREL_GAME_DATA;
    return data.substr(0, data.find_last_of('/') + 1) + "ostrel";
}

inline bool BenchGame_Start(TFillCompiledLink link, VirtualFrameClock& clock, bool headless = true)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string data = OSTREL_GAME_DATA;
    const std::string exe = BenchGame_Prepare(link, clock);
    if (!Run_Begin(exe.c_str(), "-game \"" + data + "\"" + (headless ? " -headless" : ""))) return false;
    for (int32_t i = 0; i < 20 && g_RunState.roomIndex != 1; ++i) Run_Step();
    return true;
}

// Goes to the room by name and runs one step there.
inline void BenchGame_EnterRoom(const char* room)
{
    BenchGameArg r(BenchGame_Index(room));
    BenchGame_Call("room_goto", {&r});
    Run_Step();
}

inline void BenchGame_End()
{
    Run_End();
    Run_SetFrameClock(nullptr);
}
