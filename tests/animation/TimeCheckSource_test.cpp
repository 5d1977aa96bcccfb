// Time sources driven through their built-ins over game steps: trees whose
// parts are paused, reset, reconfigured or destroyed from inside their own
// callbacks, repetitions and expiry types, and refused indices.
#include <functional>
#include <string>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "TimeSourceTest.h"
#include "core/Code_Function.h"
#include "core/Struct.h"

namespace timecheck_source {

using namespace timesource_test;

// One entry per callback: the step it ran in and its first argument (the
// tag of the source), -1 without one.
struct Fired {
    int32_t step;
    double tag;
    bool operator==(const Fired&) const = default;
};
std::vector<Fired>& Log()
{
    static std::vector<Fired> log;
    return log;
}
std::function<void(double)>& OnFire()
{
    static std::function<void(double)> f;
    return f;
}

struct TimeCheckSourceTest : TimeSourceFixture {
    void SetUp() override
    {
        TimeSourceFixture::SetUp();
        Log().clear();
        OnFire() = nullptr;
        OnCall() = [](const std::vector<double>& args) {
            const double tag = args.empty() ? -1 : args[0];
            Log().push_back({TsStep(), tag});
            if (OnFire()) OnFire()(tag);
        };
    }
    void TearDown() override
    {
        OnFire() = nullptr;
        TimeSourceFixture::TearDown();
    }
    // A source tagged `tag` (its callback's one argument).
    static int32_t Make(int32_t parent, double period, int32_t units, double tag, int64_t reps = -1, int32_t expiry = 1)
    {
        return static_cast<int32_t>(TsCall("time_source_create", {TV(parent), TV(period), TV(units), Method(), Tag(tag),
                                                                  TV(static_cast<double>(reps)), TV(expiry)})
                                        .Num());
    }
    static std::vector<double> Numbers(const TV& array)
    {
        std::vector<double> out;
        if (array.Kind() != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < Array_Length(array.v.pRefArray); ++i) out.push_back(array.v.pRefArray->items[i].val);
        return out;
    }
    static void Act(const char* name, int32_t index) { TsCall(name, {TV(index)}); }
};

// A child's callback destroys its parent: alone the parent is refused while
// it has children; with its tree it goes, and so do the children this pass
// has not reached, while the parent's sibling runs on. Destroying the tree of
// the game-time root from a callback takes every source under it and keeps
// the root.
TEST_F(TimeCheckSourceTest, ATreeDestroyedFromInsideACallbackGoesWithItsUnvisitedChildren)
{
    const int32_t parent = Make(1, 1, 1, 10);
    Make(parent, 1, 1, 11);
    const int32_t second = Make(parent, 1, 1, 12);
    const int32_t sibling = Make(1, 1, 1, 20);
    Act("time_source_start", parent);
    Act("time_source_start", sibling);
    OnFire() = [&](double tag) {
        if (tag != 11) return;
        ConsoleCapture console;
        TsCall("time_source_destroy", {TV(parent)});
        EXPECT_EQ(console.error.m_text,
                  "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
        TsCall("time_source_destroy", {TV(parent), TV(true)});
        EXPECT_FALSE(Get("time_source_exists", parent).v.val);
        EXPECT_FALSE(Get("time_source_exists", second).v.val);
    };
    Frames(1);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 10}, {1, 11}, {1, 20}}));
    EXPECT_EQ(TimeSource_CountLive(), 1);
    Frames(1);
    EXPECT_EQ(Log().back(), (Fired{2, 20}));

    TimeSource_FreeAll();
    Log().clear();
    TsStep() = 0;
    for (double tag : {1, 2, 3}) Act("time_source_start", Make(1, 1, 1, tag));
    OnFire() = [&](double tag) {
        if (tag == 1) TsCall("time_source_destroy", {TV(1), TV(true)});
    };
    Frames(2);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 1}}));
    EXPECT_EQ(TimeSource_CountLive(), 0);
    EXPECT_EQ(Get("time_source_get_state", 1).Num(), 1);
}

// A callback reconfigures, restarts, resets or pauses its own source.
TEST_F(TimeCheckSourceTest, ACallbackActsOnItsOwnSource)
{
    const int32_t ts = Make(1, 1, 1, 1);
    Act("time_source_start", ts);
    int32_t calls = 0;
    // Reconfigured to 3 repetitions of 2 frames and started again.
    OnFire() = [&](double) {
        if (calls++ > 0) return;
        TsCall("time_source_reconfigure", {TV(ts), TV(2), TV(1), Method(), Tag(5), TV(3), TV(1)});
        EXPECT_EQ(Get("time_source_get_state", ts).Num(), 0);
        Act("time_source_start", ts);
    };
    Frames(8);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 1}, {3, 5}, {5, 5}, {7, 5}}));
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 3);
    EXPECT_EQ(Get("time_source_get_reps_completed", ts).Num(), 3);
    EXPECT_EQ(Get("time_source_get_time_remaining", ts).Num(), 0);

    // Started from inside its last callback: it runs again from the start.
    Log().clear();
    TsStep() = 0;
    TsCall("time_source_reconfigure", {TV(ts), TV(1), TV(1), Method(), Tag(6), TV(1), TV(1)});
    Act("time_source_start", ts);
    calls = 0;
    OnFire() = [&](double) {
        if (calls++ < 2) Act("time_source_start", ts);
    };
    Frames(5);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 6}, {2, 6}, {3, 6}}));

    // Reset from inside: back to state 0, nothing more.
    Log().clear();
    TsStep() = 0;
    TsCall("time_source_reconfigure", {TV(ts), TV(1), TV(1), Method(), Tag(7), TV(-1), TV(1)});
    Act("time_source_start", ts);
    OnFire() = [&](double) { Act("time_source_reset", ts); };
    Frames(3);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 7}}));
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_reps_completed", ts).Num(), 0);

    // Paused from inside: it waits until resumed.
    Log().clear();
    TsStep() = 0;
    Act("time_source_start", ts);
    OnFire() = [&](double) { Act("time_source_pause", ts); };
    Frames(3);
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 2);
    OnFire() = nullptr;
    Act("time_source_resume", ts);
    Frames(2);
    EXPECT_EQ(Log(), (std::vector<Fired>{{1, 7}, {4, 7}, {5, 7}}));
}

// Every built-in that looks a source up prints the not-found line for an
// index that names none and gives nothing back; the built-in roots answer
// with their own refusals and read undefined where they have no value.
TEST_F(TimeCheckSourceTest, AnIndexThatNamesNoSourceIsRefusedByEveryBuiltIn)
{
    const char* kNotFound = "Error: Index 99 does not correspond to an existing time source\n";
    for (const char* name :
         {"time_source_start", "time_source_stop", "time_source_pause", "time_source_resume", "time_source_reset",
          "time_source_get_period", "time_source_get_reps_completed", "time_source_get_reps_remaining",
          "time_source_get_units", "time_source_get_time_remaining", "time_source_get_state", "time_source_get_parent",
          "time_source_get_children", "time_source_destroy", "call_cancel"}) {
        ConsoleCapture console;
        EXPECT_TRUE(TsCall(name, {TV(99)}).IsUndefined()) << name;
        EXPECT_EQ(console.error.m_text, kNotFound) << name;
    }
    {
        ConsoleCapture console;
        EXPECT_FALSE(Get("time_source_exists", 99).v.val);
        TsCall("time_source_destroy", {TV(99), TV(true)});
        TsCall("time_source_reconfigure", {TV(99), TV(1), TV(1), Method()});
        EXPECT_EQ(TsCall("time_source_create", {TV(99), TV(1), TV(1), Method()}).Num(), -1);
        EXPECT_EQ(console.error.m_text, std::string(kNotFound) + kNotFound + kNotFound);
    }
    {
        ConsoleCapture console;
        TsCall("time_source_reconfigure", {TV(1), TV(1), TV(1), Method()});
        TsCall("time_source_stop", {TV(0)});
        TsCall("time_source_reset", {TV(1)});
        TsCall("time_source_resume", {TV(0)});
        TsCall("call_cancel", {TV(2)});  // call_cancel searches the call_later tree only
        TsCall("call_cancel", {TV(0)});
        EXPECT_EQ(console.error.m_text,
                  "Error: Cannot reset a built-in time source\nError: Cannot stop a built-in time source\n"
                  "Error: Cannot reset a built-in time source\n"
                  "Error: Cannot change the state of a stateless built-in time source\n"
                  "Error: Cannot destroy a built-in time source\n"
                  "Error: Index 0 does not correspond to an existing time source\n");
    }
    for (const char* name : {"time_source_get_period", "time_source_get_units", "time_source_get_parent",
                             "time_source_get_reps_completed", "time_source_get_time_remaining"})
        for (int32_t root : {0, 1}) EXPECT_TRUE(Get(name, root).IsUndefined()) << name << " " << root;
    EXPECT_TRUE(Get("time_source_exists", 0).v.val);
    EXPECT_TRUE(Get("time_source_exists", 1).v.val);
    EXPECT_FALSE(Get("time_source_exists", 2).v.val);

    // A real-time source reads its own values.
    const int32_t ts = Make(0, 0.5, 0, 1);
    EXPECT_EQ(Get("time_source_get_parent", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_units", ts).Num(), 0);
    EXPECT_EQ(Get("time_source_get_period", ts).Num(), 0.5);
    EXPECT_EQ(Get("time_source_get_time_remaining", ts).Num(), 0.5);
    EXPECT_EQ(Get("time_source_get_state", ts).Num(), 0);
    EXPECT_EQ(Numbers(Get("time_source_get_children", 0)), (std::vector<double>{static_cast<double>(ts)}));
}

// A tree of mixed units: a frame-based parent, a seconds-based child and
// frame-based grandchildren, one of which destroys its sibling and another
// of which is made by a callback mid-step.
TEST_F(TimeCheckSourceTest, ATreeOfMixedUnitsRunsEachAtItsOwnPeriod)
{
    const int32_t parent = Make(1, 3, 1, 1);
    const int32_t middle = Make(parent, 0.05, 0, 2);  // 3 steps of 16,667 us
    Make(middle, 2, 1, 3);
    const int32_t doomed = Make(middle, 2, 1, 4);
    Act("time_source_start", parent);
    OnFire() = [&](double tag) {
        if (tag == 3 && Get("time_source_exists", doomed).v.val) TsCall("time_source_destroy", {TV(doomed)});
        if (tag == 2) Make(middle, 1, 1, 5);  // made in state 0: never fires
    };
    Frames(6);
    EXPECT_EQ(Log(), (std::vector<Fired>{{2, 3}, {3, 1}, {3, 2}, {4, 3}, {6, 1}, {6, 2}, {6, 3}}));
    EXPECT_EQ(Numbers(Get("time_source_get_children", middle)).size(), 3u);
}

// What the built-in callback below was given: its argument count, then each
// argument (a struct's member "n").
std::vector<double>& Seen()
{
    static std::vector<double> seen;
    return seen;
}
void BuiltinBody(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Seen().push_back(argc);
    for (int32_t i = 0; i < argc; ++i) {
        if (KindOf(&args[i]) == VALUE_STRUCT) {
            RValue* v = args[i].pObj->FindValue("n");
            Seen().push_back(v ? v->val : -99);
        } else {
            Seen().push_back(args[i].val);
        }
    }
}

// The argument array is the source's own copy and keeps a struct in it alive
// after the script's values are gone; a built-in named by its number is a
// callback for both kinds of source.
TEST_F(TimeCheckSourceTest, ArgumentsOutliveTheScriptsValuesAndABuiltInCanBeTheCallback)
{
    if (Function_FindBuiltin("timecheck_ts_body") < 0) Function_Add("timecheck_ts_body", BuiltinBody, -1);
    const int32_t id = Function_FindBuiltin("timecheck_ts_body");
    Seen().clear();
    int32_t ts = -1;
    {
        TV s;
        JS_NewObject(&s.v);
        TV n(42);
        s.v.pObj->AddRValue("n", &n.v, 0);
        TV a;
        RefArray* r = RValue_InitArray(&a.v);
        Array_Resize(r, 2);
        RValue_CopyConstruct(&r->items[0], &s.v);
        RValue_InitReal(&r->items[1], 7);
        ts = static_cast<int32_t>(TsCall("time_source_create", {TV(1), TV(2), TV(1), TV(id), a, TV(2)}).Num());
    }
    ASSERT_GE(ts, 3);
    GC_Collect();
    GC_Collect();
    Act("time_source_start", ts);
    Frames(4);
    EXPECT_EQ(Seen(), (std::vector<double>{2, 42, 7, 2, 42, 7}));
    TsCall("call_later", {TV(1), TV(1), TV(id)});
    Frames(1);
    EXPECT_EQ(Seen().size(), 7u);
}
}  // namespace timecheck_source
