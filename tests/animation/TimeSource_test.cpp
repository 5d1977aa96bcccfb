// Time sources on the virtual clock: expiry steps and the nearest rule, the
// warnings and refusals of the built-ins, call_later and call_cancel, the
// frame feed, destruction from inside callbacks, pausing the game-time root,
// and a method callback kept alive by its source.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"
#include "runner/Run_State.h"

namespace {

using namespace timesource_test;

std::vector<int32_t> StepsCalled()
{
    std::vector<int32_t> out;
    for (const TsRecord& r : TsCalls()) out.push_back(r.step);
    return out;
}

struct TimeSourceTest : TimeSourceFixture {
    // time_source_create(parent, period, units, callback, ...) with the given extras.
    static int32_t Create(int32_t parent, double period, int32_t units, std::vector<TV> extra = {})
    {
        std::vector<TV> args{TV(parent), TV(period), TV(units), Method()};
        for (TV& e : extra) args.push_back(e);
        return static_cast<int32_t>(TsCall("time_source_create", args).Num());
    }
};

}  // namespace

TEST_F(TimeSourceTest, SecondsSourceExpiresAtTheStepsItsPeriodEndsAndCarriesTheRemainder)
{
    const int32_t ts = Create(1, 1.0, 0, {NoArgs(), TV(3), TV(1)});
    EXPECT_EQ(ts, 3);
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 0);
    Frames(5);
    EXPECT_TRUE(TsCalls().empty());  // not started: no time counts
    TsCall("time_source_start", {TV(ts)});
    TsStep() = 0;
    Frames(60);
    ASSERT_EQ(StepsCalled(), (std::vector<int32_t>{60}));
    auto* s = static_cast<CConfigurableTimeSource*>(TimeSource_Find(ts));
    EXPECT_EQ(s->GetElapsed(), 20);  // 60 x 16,667 - 1,000,000
    Frames(130);
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{60, 120, 180}));
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 3);
    EXPECT_EQ(Get("time_source_get_reps_remaining", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_reps_completed", ts).Num(), 3);
    EXPECT_EQ(Get("time_source_get_time_remaining", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_period", ts).Num(), 1);
    EXPECT_EQ(Get("time_source_get_units", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_parent", ts).Num(), 1);
    // Starting a finished source runs it again from the start.
    TsCall("time_source_start", {TV(ts)});
    EXPECT_EQ(Get("time_source_get_reps_remaining", ts).Num(), 3);
}

TEST_F(TimeSourceTest, NearestExpiryFiresOnTheStepClosestToTheEndOfThePeriod)
{
    // Period 0.05 s at 16,667 us steps: 3 steps make 50,001 us (1 past) and
    // 2 make 33,334; with the nearest rule step 3 is the closest either way,
    // so both types fire at 3. Period 0.04 s: after 2 steps 6,666 us are
    // missing, step 3 would overshoot by 10,001: nearest fires at 2.
    struct Case {
        double period;
        int32_t expiryType;
        std::vector<int32_t> steps;
    } cases[] = {
        {0.05, 0, {3, 6}},
        {0.05, 1, {3, 6}},
        {0.04, 0, {2, 5}},  // early: the next period starts 6,666 us short
        {0.04, 1, {3, 5}},
    };
    for (const Case& c : cases) {
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
        const int32_t ts = Create(1, c.period, 0, {NoArgs(), TV(2), TV(c.expiryType)});
        TsCall("time_source_start", {TV(ts)});
        Frames(8);
        EXPECT_EQ(StepsCalled(), c.steps) << c.period << " type " << c.expiryType;
    }
}

TEST_F(TimeSourceTest, PeriodWarningsAndFrameCounting)
{
    struct Case {
        double period;
        int32_t units;
        const char* warning;
        std::vector<int32_t> steps;  // in 6 steps
        int64_t rawPeriod;
    } cases[] = {
        {2.5,
         1,
         "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n",
         {2, 4, 6},
         2},
        {0,
         1,
         "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n",
         {1, 2, 3, 4, 5, 6},
         1},
        {0,
         0,
         "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n",
         {1, 2, 3, 4, 5, 6},
         1},
        {NAN, 0, "", {1, 2, 3, 4, 5, 6}, 1},  // not a number: the minimum, no overflowing cast
        {3, 1, "", {3, 6}, 3},
    };
    for (const Case& c : cases) {
        TimeSource_FreeAll();
        TsCalls().clear();
        TsStep() = 0;
        ConsoleCapture capture;
        const int32_t ts = Create(1, c.period, c.units, {NoArgs(), TV(-1)});
        EXPECT_EQ(capture.error.m_text, c.warning) << c.period;
        EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Find(ts))->GetPeriodRaw(), c.rawPeriod);
        TsCall("time_source_start", {TV(ts)});
        Frames(6);
        EXPECT_EQ(StepsCalled(), c.steps) << c.period << " units " << c.units;
        // A for-ever source has no count of remaining repetitions.
        EXPECT_TRUE(Get("time_source_get_reps_remaining", ts).IsUndefined());
    }
}

TEST_F(TimeSourceTest, CallLaterRunsOnceOrUntilCancelledOnRealTime)
{
    const int32_t once = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(0), Method()}).Num());
    EXPECT_GE(once, 3);
    // Not reachable through the time_source built-ins.
    EXPECT_FALSE(Get("time_source_exists", once).v.val);
    Frames(59);
    EXPECT_TRUE(TsCalls().empty());
    Frame(kStepUs);
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{60}));
    EXPECT_EQ(TimeSource_Root(2)->FindByIndex(once), nullptr);  // freed in the same step
    EXPECT_EQ(TimeSource_CountLive(), 0);

    TsCalls().clear();
    TsStep() = 0;
    const int32_t loop = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(0), Method(), TV(true)}).Num());
    Frames(200);
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{60, 120, 180}));
    TsCall("call_cancel", {TV(loop)});
    EXPECT_EQ(TimeSource_CountLive(), 0);
    Frames(100);
    EXPECT_EQ(TsCalls().size(), 3u);

    // Frame units count the steps.
    TsCalls().clear();
    TsStep() = 0;
    TsCall("call_later", {TV(2), TV(1), Method()});
    Frames(3);
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{2}));
}

TEST_F(TimeSourceTest, AFrameWithoutAGameStepStillFeedsRealTime)
{
    VirtualFrameClock clock;
    Run_SetFrameClock(&clock);
    const bool pacing = g_RunState.frame.framePacing;
    const int32_t running = g_RunState.running;
    g_RunState.frame.framePacing = false;
    g_RunState.running = 0;  // the frame ends before its game step
    g_RunState.frame.previousFrameTime = clock.now;

    TsCall("call_later", {TV(0.1), TV(0), Method()});
    const int32_t real = Create(0, 0.1, 0);
    TsCall("time_source_start", {TV(real)});
    for (int i = 0; i < 3; ++i) {
        clock.now += 40000;
        Run_Frame();
    }
    Run_SetFrameClock(nullptr);
    g_RunState.frame.framePacing = pacing;
    g_RunState.running = running;
    EXPECT_TRUE(TsCalls().empty());
    // The next game step delivers the 120,000 us the frames fed in, to both
    // real-time roots, and nothing to the game-time root.
    const int32_t game = Create(1, 0.001, 0);
    TsCall("time_source_start", {TV(game)});
    Run_UpdateTimeSources(0);
    EXPECT_EQ(TsCalls().size(), 2u);
    EXPECT_NEAR(Get("time_source_get_time_remaining", game).Num(), 0.001, 1e-12);
}

TEST_F(TimeSourceTest, BuiltInRootsRefuseWithTheirMessages)
{
    struct Case {
        const char* name;
        int32_t index;
        const char* message;
    } cases[] = {
        {"time_source_destroy", 0, "Error: Cannot destroy a built-in time source\n"},
        {"time_source_destroy", 1, "Error: Cannot destroy a built-in time source\n"},
        {"time_source_destroy", 2, "Error: Index 2 does not correspond to an existing time source\n"},
        {"time_source_stop", 1, "Error: Cannot stop a built-in time source\n"},
        {"time_source_reset", 0, "Error: Cannot reset a built-in time source\n"},
        {"time_source_pause", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_start", 0, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_get_state", 7, "Error: Index 7 does not correspond to an existing time source\n"},
    };
    for (const Case& c : cases) {
        ConsoleCapture capture;
        TsCall(c.name, {TV(c.index)});
        EXPECT_EQ(capture.error.m_text, c.message) << c.name << " " << c.index;
    }
    EXPECT_TRUE(Get("time_source_get_state", 0).IsUndefined());
    EXPECT_EQ(Get("time_source_get_state", 1).Num(), 1);
    EXPECT_TRUE(Get("time_source_get_period", 1).IsUndefined());

    // call_cancel sees only call_later sources.
    const int32_t ts = Create(1, 1, 0);
    {
        ConsoleCapture capture;
        TsCall("call_cancel", {TV(ts)});
        EXPECT_EQ(capture.error.m_text, "Error: Index 3 does not correspond to an existing time source\n");
    }
    // A parent with children stays; the tree flag takes the whole subtree,
    // and on a root every source under it while the root stays.
    const int32_t child = Create(ts, 1, 0);
    {
        ConsoleCapture capture;
        TsCall("time_source_destroy", {TV(ts)});
        EXPECT_EQ(capture.error.m_text,
                  "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
    }
    TsCall("time_source_destroy", {TV(1), TV(true)});
    EXPECT_FALSE(Get("time_source_exists", ts).v.val);
    EXPECT_FALSE(Get("time_source_exists", child).v.val);
    EXPECT_TRUE(Get("time_source_exists", 1).v.val);
    EXPECT_EQ(TimeSource_CountLive(), 0);
    const TV children = Get("time_source_get_children", 1);
    EXPECT_EQ(children.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(children.v.pRefArray), 0);
}

TEST_F(TimeSourceTest, CallbacksDestroyingThemselvesAndAnUnvisitedSibling)
{
    const int32_t first = Create(1, 1, 1, {NoArgs(), TV(-1)});
    const int32_t second = Create(1, 1, 1, {NoArgs(), TV(-1)});
    const int32_t third = Create(1, 1, 1, {NoArgs(), TV(-1)});
    for (int32_t ts : {first, second, third}) TsCall("time_source_start", {TV(ts)});
    const TV kids = Get("time_source_get_children", 1);
    ASSERT_EQ(Array_Length(kids.v.pRefArray), 3);
    EXPECT_EQ(kids.v.pRefArray->items[2].val, third);

    // The first callback destroys itself (deferred: it is running) and the
    // third, which this pass has not reached (deleted at once, skipped).
    OnCall() = [&](const std::vector<double>&) {
        if (TsCalls().empty()) {
            TsCall("time_source_destroy", {TV(first)});
            EXPECT_TRUE(TimeSource_Root(1)->FindByIndex(first) != nullptr);
            EXPECT_FALSE(Get("time_source_exists", first).v.val);  // pending counts as gone
            TsCall("time_source_destroy", {TV(third)});
            EXPECT_EQ(TimeSource_Root(1)->FindByIndex(third), nullptr);
        }
    };
    Frame(kStepUs);
    EXPECT_EQ(TsCalls().size(), 2u);  // first and second
    EXPECT_EQ(TimeSource_Root(1)->FindByIndex(first), nullptr);
    EXPECT_EQ(TimeSource_CountLive(), 1);

    // call_cancel of a call_later source from its own callback.
    TsCalls().clear();
    int32_t self = -1;
    OnCall() = [&](const std::vector<double>&) { TsCall("call_cancel", {TV(self)}); };
    self = static_cast<int32_t>(TsCall("call_later", {TV(1), TV(1), Method(), TV(true)}).Num());
    ConsoleCapture capture;  // the game-time source's callback finds it gone
    Frame(kStepUs);
    EXPECT_EQ(TimeSource_Root(2)->FindByIndex(self), nullptr);
    EXPECT_EQ(TimeSource_CountLive(), 1);
}

TEST_F(TimeSourceTest, ArgumentsCountsAndRepetitionsAreChecked)
{
    struct Case {
        const char* name;
        int32_t argc;
        const char* report;
    } counts[] = {
        {"time_source_create", 3, "time_source_create: 4-7 arguments are required"},
        {"time_source_create", 8, "time_source_create: 4-7 arguments are required"},
        {"time_source_reconfigure", 2, "time_source_reconfigure: 4-7 arguments are required"},
        {"call_later", 2, "call_later() - wrong number of arguments"},
        {"time_source_destroy", 0, "time_source_destroy() - wrong number of arguments"},
    };
    for (const Case& c : counts) {
        std::vector<TV> args;
        for (int32_t i = 0; i < c.argc; ++i) args.push_back(TV(1));
        EXPECT_EQ(ReportOf([&] { TsCall(c.name, args); }), c.report) << c.name << " " << c.argc;
    }
    // Refused before any change: the result stays -1 when the report returns.
    g_ErrorSuppress = true;
    EXPECT_EQ(TsCall("time_source_create", {TV(1), TV(1), TV(0)}).Num(), -1);
    g_ErrorSuppress = false;

    struct Bad {
        std::vector<TV> extra;
        int32_t units;
        const char* report;
    } bad[] = {
        {{NoArgs(), TV(0)}, 0, "Illegal time source repetition value: 0"},
        {{NoArgs(), TV(-2)}, 0, "Illegal time source repetition value: -2"},
        {{NoArgs(), TV(1), TV(2)}, 0, "Illegal time source expiry type: 2"},
        {{TV(5)}, 0, "Time source callback arguments must be an array"},
        {{}, 4, "Illegal time source unit type: 4"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(ReportOf([&] { Create(1, 1, b.units, b.extra); }), b.report);
        EXPECT_EQ(TimeSource_CountLive(), 0) << b.report;  // the half-built source went
    }
    EXPECT_EQ(ReportOf([&] {
                  TsCall("time_source_create", {TV(1), TV(1), TV(0), TV("no")});
              }),
              "Time source callback must be a method or function");

    // A refused argument value whose report returns: the source keeps no
    // arguments instead of reading the value as an array.
    g_ErrorSuppress = true;
    const int32_t ts = Create(1, 1, 1, {TV(5)});
    g_ErrorSuppress = false;
    ASSERT_GE(ts, 3);
    EXPECT_EQ(static_cast<CConfigurableTimeSource*>(TimeSource_Find(ts))->GetArgumentCount(), 0);
    TsCall("time_source_start", {TV(ts)});
    Frame(kStepUs);
    ASSERT_EQ(TsCalls().size(), 1u);
    EXPECT_TRUE(TsCalls()[0].args.empty());

    // -1 runs for ever.
    EXPECT_EQ(ReportOf([&] { Create(1, 1, 1, {NoArgs(), TV(-1)}); }), "");
}

TEST_F(TimeSourceTest, ReconfiguringInsideTheCallbackKeepsTheRunningArgumentsAlive)
{
    TV args;
    RefArray* a = RValue_InitArray(&args.v);
    Array_Resize(a, 2);
    RValue_InitReal(&a->items[0], 7);
    RValue_InitReal(&a->items[1], 8);
    const int32_t ts = Create(1, 1, 1, {args, TV(-1)});
    TsCall("time_source_start", {TV(ts)});
    // The source copied the array: a later change of the script's array is not seen.
    RValue_InitReal(&a->items[0], 70);

    TV other;
    RefArray* b = RValue_InitArray(&other.v);
    Array_Resize(b, 1);
    RValue_InitReal(&b->items[0], 9);
    OnCall() = [&](const std::vector<double>&) {
        if (TsCalls().empty()) {
            TsCall("time_source_reconfigure", {TV(ts), TV(1), TV(1), Method(), other, TV(-1)});
            TsCall("time_source_reconfigure", {TV(ts), TV(1), TV(1), Method(), other, TV(-1)});
            GC_Collect();
        }
    };
    Frame(kStepUs);
    // Reconfiguring leaves the source in state 0: start it again.
    TsCall("time_source_start", {TV(ts)});
    Frame(kStepUs);
    ASSERT_EQ(TsCalls().size(), 2u);
    EXPECT_EQ(TsCalls()[0].args, (std::vector<double>{7, 8}));
    EXPECT_EQ(TsCalls()[1].args, (std::vector<double>{9}));
}

TEST_F(TimeSourceTest, PausingAndResumingTheGameTimeRootActsOnEverySourceUnderIt)
{
    const int32_t a = Create(1, 1, 1, {NoArgs(), TV(-1)});
    const int32_t b = Create(1, 1, 1, {NoArgs(), TV(-1)});
    const int32_t child = Create(a, 1, 1, {NoArgs(), TV(-1)});
    for (int32_t ts : {a, b}) TsCall("time_source_start", {TV(ts)});
    EXPECT_EQ(Get("time_source_get_state", child).Num(), 1);  // started with its parent
    TsCall("time_source_pause", {TV(b)});
    TsCall("time_source_pause", {TV(1)});
    for (int32_t ts : {1, a, b, child}) EXPECT_EQ(Get("time_source_get_state", ts).Num(), 2) << ts;
    Frames(3);
    EXPECT_TRUE(TsCalls().empty());
    TsCall("time_source_resume", {TV(1)});
    for (int32_t ts : {1, a, b, child}) EXPECT_EQ(Get("time_source_get_state", ts).Num(), 1) << ts;
    Frame(kStepUs);
    EXPECT_EQ(TsCalls().size(), 3u);
    // Stop and reset act on the subtree too.
    TsCall("time_source_stop", {TV(a)});
    EXPECT_EQ(Get("time_source_get_state", child).Num(), 3);
    TsCall("time_source_reset", {TV(a)});
    EXPECT_EQ(Get("time_source_get_state", a).Num(), 0);
    EXPECT_EQ(Get("time_source_get_state", child).Num(), 0);
    EXPECT_EQ(Get("time_source_get_reps_completed", a).Num(), 0);
}

TEST_F(TimeSourceTest, BeatConversions)
{
    struct Case {
        double in, out;
    } cases[] = {{120, 0.5}, {60, 1}, {0, INFINITY}, {-3, INFINITY}};
    for (const Case& c : cases)
        for (const char* name : {"time_bpm_to_seconds", "time_seconds_to_bpm"})
            EXPECT_EQ(TsCall(name, {TV(c.in)}).Num(), c.out) << name << " " << c.in;
}

TEST_F(TimeSourceTest, AMethodCallbackLivesAsLongAsItsSource)
{
    int32_t slot = -1;
    ZBObjectBase* method = nullptr;
    int32_t ts = -1;
    {
        TV m = Method();
        method = m.v.pObj;
        slot = method->m_tableSlot;
        ts = static_cast<int32_t>(TsCall("time_source_create", {TV(1), TV(1), TV(1), m}).Num());
    }
    GC_Collect();
    GC_Collect();
    EXPECT_TRUE(IsLive(method, slot));
    TsCall("time_source_start", {TV(ts)});
    Frame(kStepUs);
    EXPECT_EQ(TsCalls().size(), 1u);
    TsCall("time_source_destroy", {TV(ts)});
    GC_Collect();
    GC_Collect();
    EXPECT_FALSE(IsLive(method, slot));
}

// Sources keep their own time while siblings go between steps (the list is
// compacted under them) and while a paused parent holds its subtree.
TEST_F(TimeSourceTest, SourcesKeepTheirTimeWhenSiblingsGoAndTheirParentPauses)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 6; ++i) {
        ids.push_back(Create(1, 3, 1, {NoArgs(), TV(-1)}));
        TsCall("time_source_start", {TV(ids.back())});
    }
    Frame(kStepUs);
    for (int32_t gone : {ids[1], ids[2], ids[3]}) TsCall("time_source_destroy", {TV(gone)});
    Frames(2);  // step 3: the three left expire
    const TV kids = Get("time_source_get_children", 1);
    ASSERT_EQ(Array_Length(kids.v.pRefArray), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(kids.v.pRefArray->items[i].val, (std::vector<int32_t>{ids[0], ids[4], ids[5]}[i]));

    const int32_t parent = ids[4];
    const int32_t child = Create(parent, 2, 1, {NoArgs(), TV(-1)});
    TsCall("time_source_start", {TV(child)});
    TsCall("time_source_pause", {TV(parent)});
    Frames(2);  // steps 4 and 5: nothing due
    EXPECT_EQ(Get("time_source_get_time_remaining", parent).Num(), 3);
    EXPECT_EQ(Get("time_source_get_time_remaining", child).Num(), 2);
    EXPECT_EQ(Get("time_source_get_time_remaining", ids[0]).Num(), 1);
    TsCall("time_source_resume", {TV(parent)});
    Frames(2);  // step 6: the two others; step 7: the child
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{3, 3, 3, 6, 6, 7}));
    EXPECT_EQ(Get("time_source_get_time_remaining", parent).Num(), 1);
    EXPECT_EQ(Get("time_source_get_reps_completed", child).Num(), 1);
}

// A destroyed child leaves a hole in its parent's list until enough of the
// list is gone; acting on the parent's subtree must pass over it.
TEST_F(TimeSourceTest, SubtreeActionsPassOverTheHoleOfADestroyedChild)
{
    const int32_t parent = Create(1, 1, 1, {NoArgs(), TV(-1)});
    std::vector<int32_t> kids;
    for (int32_t i = 0; i < 3; ++i) kids.push_back(Create(parent, 2, 1, {NoArgs(), TV(-1)}));
    TsCall("time_source_destroy", {TV(kids[0])});
    TsCall("time_source_start", {TV(parent)});
    for (const char* action : {"time_source_pause", "time_source_resume", "time_source_stop"})
        TsCall(action, {TV(parent)});
    EXPECT_EQ(Get("time_source_get_state", parent).Num(), 3);
    for (int32_t k : {kids[1], kids[2]}) EXPECT_EQ(Get("time_source_get_state", k).Num(), 3) << k;
    TsCall("time_source_reset", {TV(parent)});
    for (int32_t k : {kids[1], kids[2]}) EXPECT_EQ(Get("time_source_get_state", k).Num(), 0) << k;
    TsCall("time_source_start", {TV(parent)});
    Frames(2);
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{1, 2, 2, 2}));
}

// The memory report's resource counts include the sources scripts made, in
// all three trees.
TEST_F(TimeSourceTest, ResourceCountsIncludeTheLiveSources)
{
    if (Function_FindBuiltin("debug_event") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
    const int32_t parent = Create(1, 1, 0);
    Create(parent, 1, 0);
    Create(0, 1, 0);
    TsCall("call_later", {TV(1), TV(0), Method()});
    ConsoleCapture capture;
    TV counts = TsCall("debug_event", {TV("ResourceCounts")});
    RValue* n = counts.v.pObj->FindValue("timeSourceCount");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->val, 4);
    EXPECT_NE(capture.error.m_text.find("Time Sources: 4\n"), std::string::npos) << capture.error.m_text;
}

// A source made inside a callback, under a parent whose pass has not begun,
// has received no time yet: the nearest rule does not end its period in the
// step it was made in, however short the period.
TEST_F(TimeSourceTest, ASourceMadeInACallbackWaitsForItsFirstTime)
{
    const int32_t parent = Create(1, 1, 1, {NoArgs(), TV(-1)});
    Create(parent, 100, 1, {NoArgs(), TV(-1)});  // the parent already has a child
    TsCall("time_source_start", {TV(parent)});
    int32_t made = -1;
    OnCall() = [&](const std::vector<double>&) {
        if (made >= 0) return;
        TV args;
        RefArray* a = RValue_InitArray(&args.v);
        Array_Resize(a, 1);
        RValue_InitReal(&a->items[0], 1);
        made = static_cast<int32_t>(
            TsCall("time_source_create", {TV(parent), TV(0.005), TV(0), Method(), args, TV(-1), TV(0)}).Num());
        TsCall("time_source_start", {TV(made)});
    };
    Frame(kStepUs);
    ASSERT_GE(made, 3);
    // Only the parent ran in the first step; the new source's 5,000 us end
    // within the second step.
    EXPECT_EQ(StepsCalled(), (std::vector<int32_t>{1}));
    EXPECT_NEAR(Get("time_source_get_time_remaining", made).Num(), 0.005, 1e-12);
    Frame(kStepUs);
    ASSERT_EQ(TsCalls().size(), 3u);
    EXPECT_EQ(TsCalls()[2].step, 2);
    EXPECT_EQ(TsCalls()[2].args, (std::vector<double>{1}));
}
