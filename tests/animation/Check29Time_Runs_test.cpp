// Time sources and timelines as a game runs them, step by step: a game-time
// source across a change of step length (the game slowed down), one that
// pauses, stops or resets itself from its own callback and is started again,
// and real timelines run by an instance at half speed, backwards, looping,
// with a moment that moves the position and one that changes the moment list.
#include <functional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "TimeSourceTest.h"
#include "animation/TimeLine.h"
#include "objects/Event_Steps.h"

namespace check29time_runs {

using namespace timesource_test;

struct Check29TimeSources : TimeSourceFixture {
    // The steps the callbacks ran in since the last call, then forgotten.
    static std::vector<int32_t> Took()
    {
        std::vector<int32_t> out;
        for (const TsRecord& r : TsCalls()) out.push_back(r.step);
        TsCalls().clear();
        return out;
    }
    static double Read(const char* name, int32_t index) { return Get(name, index).Num(); }
};

TEST_F(Check29TimeSources, AGameTimeSourceFollowsTheStepLength)
{
    // 0.1 s for ever: five steps of 20 ms, then steps of 50 ms carry 20 ms on.
    const TV s = TsCall("time_source_create", {TV(1), TV(0.1), TV(0), Method(), NoArgs(), TV(-1)});
    TsCall("time_source_start", {s});
    for (int32_t i = 0; i < 6; ++i) Frame(20000);
    for (int32_t i = 0; i < 6; ++i) Frame(50000);
    EXPECT_EQ(Took(), (std::vector<int32_t>{5, 8, 10, 12}));
    EXPECT_NEAR(Read("time_source_get_time_remaining", static_cast<int32_t>(s.Num())), 0.08, 1e-9);

    // Real time of frames without a game step reaches the source at the next step.
    const TV r = TsCall("time_source_create", {TV(0), TV(0.05), TV(0), Method(), NoArgs(), TV(-1)});
    TsCall("time_source_destroy", {s});
    TsCall("time_source_start", {r});
    TsStep() = 0;
    for (int32_t i = 0; i < 9; ++i) Frame(10000, i % 3 == 2);
    EXPECT_EQ(Took(), (std::vector<int32_t>{6}));
}

TEST_F(Check29TimeSources, ACallbackPausesStopsOrResetsItsOwnSource)
{
    const TV s = TsCall("time_source_create", {TV(1), TV(2), TV(1), Method(), NoArgs(), TV(-1)});
    const int32_t index = static_cast<int32_t>(s.Num());
    struct Case {
        const char* act;
        int32_t state;               // after the callback
        double timeRemaining;        // frames
        std::vector<int32_t> again;  // steps it runs in, started or resumed at step 10
    } cases[] = {
        {"time_source_pause", TS_STATE_PAUSED, 2, {12, 14}},
        {"time_source_stop", TS_STATE_STOPPED, 2, {12, 14}},
        {"time_source_reset", TS_STATE_INITIAL, 2, {12, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        TsCall("time_source_reconfigure", {s, TV(2), TV(1), Method(), NoArgs(), TV(-1)});
        TsCall("time_source_start", {s});
        TsStep() = 0;
        const char* act = c.act;
        OnCall() = [act, index](const std::vector<double>&) { TsCall(act, {TV(index)}); };
        Frames(6);
        EXPECT_EQ(Took(), (std::vector<int32_t>{2}));
        EXPECT_EQ(Read("time_source_get_state", index), c.state);
        EXPECT_EQ(Read("time_source_get_time_remaining", index), c.timeRemaining);
        OnCall() = nullptr;
        Frames(4);
        TsCall(c.state == TS_STATE_PAUSED ? "time_source_resume" : "time_source_start", {s});
        Frames(4);
        EXPECT_EQ(Took(), c.again);
    }
}

}  // namespace check29time_runs

using namespace objtest;

namespace {

std::function<void(CInstance*)> g_check29TimeAct;

// Every moment logs its step, then does what the test asks.
void Check29TimeMoment(CInstance* self, CInstance*)
{
    Log().push_back(std::to_string(g_CurrentEventNumber));
    if (g_check29TimeAct) g_check29TimeAct(self);
}

struct Check29TimeMoments : GameTest {
    CInstance* inst = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        PackGame g = TickerTimelineGame({PackTimeline{"tl_wave", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {5, 0}}}});
        Table().assign(1, Check29TimeMoment);
        ASSERT_TRUE(LoadPacked(g, nullptr));
        Object_RebuildEventLists();
        inst = Create(0);
        inst->SetTimelineIndex(0);
        inst->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    }
    void TearDown() override
    {
        g_check29TimeAct = nullptr;
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
    // The moments that run in that many steps from pos at speed.
    std::string Run(int32_t steps, float pos, float speed, bool loop)
    {
        inst->SetTimelinePosition(pos);
        inst->SetTimelineSpeed(speed);
        if (loop) inst->m_instanceFlags |= INSTANCE_TIMELINE_LOOP;
        else inst->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
        Log().clear();
        for (int32_t s = 0; s < steps; ++s) Instance_UpdateTimelines();
        std::string out;
        for (const std::string& m : Log()) out += (out.empty() ? "" : " ") + m;
        return out;
    }
};

}  // namespace

TEST_F(Check29TimeMoments, MomentsRunAtTheStepsThePositionPasses)
{
    EXPECT_EQ(Run(14, 0, 0.5f, false), "0 1 2 3 5");
    EXPECT_EQ(Run(8, 5, -1, false), "5 3 2 1 0");
    EXPECT_EQ(inst->m_pathTimeline->timelinePosition, -3);
    EXPECT_EQ(Run(7, 0, 2, true), "0 1 2 3 5 0 1 2 3 5 0 1");
    EXPECT_EQ(Run(7, 5, -2, true), "5 3 2 1 0 5 3 2 1 0 5");

    // A moment that moves the position back keeps it there.
    g_check29TimeAct = [](CInstance* self) {
        if (g_CurrentEventNumber == 2) self->SetTimelinePosition(0);
    };
    EXPECT_EQ(Run(8, 0, 1, false), "0 1 2 0 1 2 0 1");

    // In one long step, moment 1 clears moment 2 and adds one at 4 that runs a
    // built-in: 3, 4 and 5 still run in that step.
    g_check29TimeAct = [](CInstance*) {
        if (g_CurrentEventNumber != 1) return;
        ds_test::Call("timeline_moment_clear", {ds_test::V(0), ds_test::V(2)});
        ds_test::Call("timeline_moment_add_script",
                      {ds_test::V(0), ds_test::V(4), ds_test::V(Function_FindBuiltin("timeline_add"))});
    };
    const int32_t before = TimeLine_Count();
    EXPECT_EQ(Run(1, 0, 10, false), "0 1 3 5");
    EXPECT_EQ(TimeLine_Count(), before + 1);
    EXPECT_EQ(ds_test::Call("timeline_size", {ds_test::V(0)}).Num(), 5);
    EXPECT_EQ(ds_test::Call("timeline_max_moment", {ds_test::V(0)}).Num(), 5);
}
