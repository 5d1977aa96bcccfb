// A typical event body of the game (six built-in calls, ten variable
// accesses, a with over another object's instances) written with the game's
// helper layer, beside the same body written by hand against Builtin_Call,
// the variable functions and the with run time, with the same references.
#include <benchmark/benchmark.h>

#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Code_Variable.h"
#include "core/StackTrace.h"
#include "core/Variable.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Global.h"
#include "helpers/Game_Code.h"
#include "helpers/Game_Refs.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "objects/With.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

namespace {

// The numbers 0 and 1 rely on BenchWorld_Mover adding exactly two objects to a freshly set up
// table, mover first. An object added before them would shift both.
constexpr int32_t kBenchMover = 0;   // the object whose event runs
constexpr int32_t kBenchTarget = 1;  // the object the with visits
constexpr int32_t kBenchTargets = 4;

// The body through the helpers.
void BenchBody_Helpers(CInstance* self, CInstance* other)
{
    // The counterpart in BenchBody_Hand is the StackTraceNode pushed under the same name, so both
    // bodies pay for a stack trace entry.
    GameFrame c(self, other, "txs_Object_bench_mover_Step_0");
    if (Global<"bench_pause">(c)) return;
    Self<"bench_timer">(c) += 1;
    // The result is kept in a local because it is used three times: stored once, then passed to
    // both lengthdir calls.
    const GameValue dir = Call<"point_direction">(c, Self<"x">(c), Self<"y">(c), 320, 180);
    Self<"bench_dir">(c) = dir;
    Self<"bench_dx">(c) = Call<"lengthdir_x">(c, 2, dir);
    Self<"bench_dy">(c) = Call<"lengthdir_y">(c, 2, dir);
    // A length of 2 keeps bench_dx between -2 and 2, so the assignment does not run; what is timed
    // here is the read, the abs call and the comparison.
    if (Call<"abs">(c, Self<"bench_dx">(c)) > 5) Self<"bench_dx">(c) = 5;
    Self<"bench_frame">(c) = Call<"floor">(c, Call<"random">(c, 4));
    // Inside the with, self is one of the targets and other is the mover, so each target receives
    // the mover's bench_timer.
    With(c, kBenchTarget, [&](GameCtx& w) { Self<"bench_hits">(w) = Other<"bench_timer">(w); });
}

// The same body by hand: ids from the same references, values on the stack.
struct BenchHandValue {
    RValue v;
    // Starting unset makes the release in the destructor valid even when nothing was ever written
    // to v.
    BenchHandValue() { RValue_InitUnset(&v); }
    ~BenchHandValue() { RValue_Release(&v); }
};

// Nothing is released here before out is written, so the body gives each read a value of its own.
inline void BenchHand_Get(ZBObjectBase* owner, int32_t id, BenchHandValue& out)
{
    Variable_GetValue(owner, id, NO_ARRAY_INDEX, &out.v, false, false);
}
inline void BenchHand_SetReal(ZBObjectBase* owner, int32_t id, double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    Variable_SetValue(owner, id, NO_ARRAY_INDEX, &v);
}
// The old result is released before the call, which lets one variable serve several calls in turn.
// For the same reason result must not also be among args: its contents would be gone before the
// built-in reads them.
inline void BenchHand_Call(CInstance* self, CInstance* other, int32_t id, RValue& result, int32_t argc, RValue** args)
{
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    Builtin_Call(self, other, result, argc, id, args);
}

void BenchBody_Hand(CInstance* self, CInstance* other)
{
    // The node lives in this stack frame, so each way out of the function has to pop it, the early
    // return on bench_pause included.
    StackTraceNode node;
    StackTrace_Push(&node, "txs_Object_bench_mover_Step_0", 0);
    auto* me = reinterpret_cast<ZBObjectBase*>(self);
    BenchHandValue pause, timer, x, y, dx, result, dir, r4;
    BenchHand_Get(g_pGlobalObject, GameVar<"bench_pause">::ref.id, pause);
    if (RValue_ToBool(&pause.v)) {
        StackTrace_Pop(&node);
        return;
    }
    BenchHand_Get(me, GameVar<"bench_timer">::ref.id, timer);
    BenchHand_SetReal(me, GameVar<"bench_timer">::ref.id, RValue_ToReal(&timer.v) + 1);
    BenchHand_Get(me, GameVar<"x">::ref.id, x);
    BenchHand_Get(me, GameVar<"y">::ref.id, y);
    // These hold plain reals, which own nothing, so they need no BenchHandValue to release them.
    RValue cx, cy, two, four;
    RValue_InitReal(&cx, 320);
    RValue_InitReal(&cy, 180);
    RValue_InitReal(&two, 2);
    RValue_InitReal(&four, 4);
    RValue* a4[] = {&x.v, &y.v, &cx, &cy};
    BenchHand_Call(self, other, GameFn<"point_direction">::Id(), dir.v, 4, a4);
    Variable_SetValue(me, GameVar<"bench_dir">::ref.id, NO_ARRAY_INDEX, &dir.v);
    RValue* a2[] = {&two, &dir.v};
    BenchHand_Call(self, other, GameFn<"lengthdir_x">::Id(), result.v, 2, a2);
    Variable_SetValue(me, GameVar<"bench_dx">::ref.id, NO_ARRAY_INDEX, &result.v);
    BenchHand_Call(self, other, GameFn<"lengthdir_y">::Id(), result.v, 2, a2);
    Variable_SetValue(me, GameVar<"bench_dy">::ref.id, NO_ARRAY_INDEX, &result.v);
    // Read back from the instance as the helper body does; result already holds the lengthdir_y
    // value by now.
    BenchHand_Get(me, GameVar<"bench_dx">::ref.id, dx);
    RValue* a1[] = {&dx.v};
    BenchHand_Call(self, other, GameFn<"abs">::Id(), result.v, 1, a1);
    // The epsilon keeps a value that is larger than 5 only by rounding from counting as greater.
    if (RValue_ToReal(&result.v) > 5 + g_CompareEpsilon) BenchHand_SetReal(me, GameVar<"bench_dx">::ref.id, 5);
    RValue* ar[] = {&four};
    // The random value goes to r4 rather than result, because the floor call below releases result
    // before reading its argument.
    BenchHand_Call(self, other, GameFn<"random">::Id(), r4.v, 1, ar);
    RValue* af[] = {&r4.v};
    BenchHand_Call(self, other, GameFn<"floor">::Id(), result.v, 1, af);
    Variable_SetValue(me, GameVar<"bench_frame">::ref.id, NO_ARRAY_INDEX, &result.v);

    WithIterator it;
    // The with run time gets the addresses of these copies and moves them from instance to
    // instance, leaving self and other as they were.
    CInstance* s = self;
    CInstance* o = other;
    RValue target;
    RValue_InitReal(&target, kBenchTarget);
    if (With_Begin(&it, &s, &o, &target) > 0) {
        do {
            BenchHandValue t;
            BenchHand_Get(reinterpret_cast<ZBObjectBase*>(o), GameVar<"bench_timer">::ref.id, t);
            Variable_SetValue(reinterpret_cast<ZBObjectBase*>(s), GameVar<"bench_hits">::ref.id, NO_ARRAY_INDEX, &t.v);
        } while (With_Next(&it, &s));
    }
    // Reached also when With_Begin finds no instance, so each begin is paired with an end.
    With_End(&it, &s, &o);
    StackTrace_Pop(&node);
}

void BenchLink_Fill(CompiledCodeLink* link)
{
    link->functionRefs = GameRefs_FunctionRefs();
    link->variableRefs = GameRefs_VariableRefs();
    link->variableNameCount = GameRefs_VariableNameCount();
    link->instanceVariableCount = link->variableNameCount;
    link->stackTraceHead = &g_StackTraceHead;
}

// The engine once: built-ins entered, the game's references bound, one mover
// and a few targets in a room.
CInstance* BenchWorld_Mover()
{
    // The static initialiser runs once per process, so both benchmarks share this world, and the
    // second starts with the bench_timer the first left behind.
    static CInstance* mover = [] {
        MemoryManager::Init();
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        for (int32_t area = 0; area < BUILTIN_AREA_COUNT; ++area) Function_AddArea(static_cast<BuiltinAreaId>(area));
        Code_LinkLoad(BenchLink_Fill);
        Variable_Global_CreateObject();
        Code_LinkBindFunctions();
        Object_InitTable();
        Object_Add();
        Object_Add();
        Object_RebuildEventLists();
        g_RunRoom = new CRoom();
        CInstance* m = Instance_CreateAtDepth(g_RunRoom, 100, 50, 0, kBenchMover);
        for (int32_t i = 0; i < kBenchTargets; ++i) Instance_CreateAtDepth(g_RunRoom, 10.0f * i, 0, 0, kBenchTarget);
        UpdateActiveLists();
        GameCtx c{m, nullptr};
        // Both bodies read bench_timer and bench_pause before writing them, so they need values
        // first; a true bench_pause would end each iteration at the first check.
        Self<"bench_timer">(c) = 0;
        Global<"bench_pause">(c) = false;
        return m;
    }();
    return mover;
}

void BM_EventBody_Helpers(benchmark::State& state)
{
    CInstance* mover = BenchWorld_Mover();
    for (auto _ : state) BenchBody_Helpers(mover, nullptr);
}
BENCHMARK(BM_EventBody_Helpers);

void BM_EventBody_Hand(benchmark::State& state)
{
    CInstance* mover = BenchWorld_Mover();
    for (auto _ : state) BenchBody_Hand(mover, nullptr);
}
BENCHMARK(BM_EventBody_Hand);

}  // namespace
