// A timeline run by an instance of a game the runner plays frame by frame,
// set up and steered through its instance variables as game code does: two
// moments at one step, a speed that crosses several moments in a step,
// looping both ways, a position set past the end and back, a moment that
// deletes its own timeline, and a run-time timeline whose moment runs a
// built-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "animation/TimeLine.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"

namespace {

std::function<void(CInstance*, int32_t, int32_t)> g_ck36TimeTlAct;

void Ck36TimeTl_Event(CInstance* self, CInstance*)
{
    if (g_ck36TimeTlAct) g_ck36TimeTlAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kCk36TimeTlEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCk36TimeTlObjects[] = {"obj_tl"};

std::vector<std::string>& Ck36TimeTl_Rows()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n = EventRows_Names(kCk36TimeTlObjects, kCk36TimeTlEvents);
        n.push_back("txs_Timeline_moment");
        return n;
    }();
    return names;
}

void Ck36TimeTl_Set(CInstance* self, const char* name, double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
}
double Ck36TimeTl_Get(CInstance* self, const char* name)
{
    RValue r;
    RValue_InitUnset(&r);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
    const double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

struct Ck36TimeLineRun : RunnerEventGameTest {
    void TearDown() override
    {
        g_ck36TimeTlAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

TEST_F(Ck36TimeLineRun, AnInstanceRunsItsTimelineThroughItsVariables)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder("ck36tl"));
    PackGame g = EventGame_Make("Tl", 320, 240, 1, Ck36TimeTl_Rows());
    EventGame_AddObjects(g, kCk36TimeTlObjects, kCk36TimeTlEvents);
    g.timelines = {PackTimeline{"tl_a", {{0, 2}, {1, 2}, {2, 2}, {2, 2}, {5, 2}}}};
    g.rooms = {EventGame_Room("tl_room", 320, 240, {{10, 20, 0, 100001}})};
    std::string log;
    CInstance* inst = nullptr;
    std::function<void(CInstance*, int32_t)> onMoment;
    g_ck36TimeTlAct = [&](CInstance* self, int32_t type, int32_t num) {
        if (type == EVENT_CREATE) {
            inst = self;
            Ck36TimeTl_Set(self, "timeline_index", 0);
            Ck36TimeTl_Set(self, "timeline_running", 1);
        }
        if (type == EVENT_TIMELINE) {
            log += std::to_string(num) + " ";
            if (onMoment) onMoment(self, num);
        }
        if (type == EVENT_STEP) log += "| ";
    };
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck36TimeTl_Rows, Ck36TimeTl_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NE(inst, nullptr);
    // Steps a frame n times; the moments that ran, "|" after each Step event.
    auto run = [&](int32_t n) {
        log.clear();
        for (int32_t i = 0; i < n; ++i) EXPECT_TRUE(Run_Step());
        return log;
    };
    auto set = [&](double position, double speed, bool loop) {
        Ck36TimeTl_Set(inst, "timeline_position", position);
        Ck36TimeTl_Set(inst, "timeline_speed", speed);
        Ck36TimeTl_Set(inst, "timeline_loop", loop);
    };
    EXPECT_EQ(run(8), "0 | 1 | 2 2 | | | 5 | | | ");
    EXPECT_EQ(Ck36TimeTl_Get(inst, "timeline_position"), 8);

    set(0, 2.5, true);
    EXPECT_EQ(run(6), "0 1 2 2 | | 5 | 0 1 2 2 | | 5 | ");
    EXPECT_EQ(Ck36TimeTl_Get(inst, "timeline_position"), 0);
    set(5, -1, true);
    EXPECT_EQ(run(8), "5 | | | 2 2 | 1 | 0 | 5 | | ");
    EXPECT_EQ(Ck36TimeTl_Get(inst, "timeline_position"), 3);
    set(100, 1, false);
    EXPECT_EQ(run(2), "| | ");
    Ck36TimeTl_Set(inst, "timeline_position", 1);
    EXPECT_EQ(run(3), "1 | 2 2 | | ");

    // Moment 1 deletes the timeline: the step runs nothing more of it, and
    // the instance's index names an empty slot from then on.
    onMoment = [](CInstance*, int32_t step) {
        if (step == 1) CallBuiltinNumbers("timeline_delete", {0});
    };
    set(0, 10, false);
    EXPECT_EQ(run(3), "0 1 | | | ");
    EXPECT_EQ(TimeLine_Exists(0), false);
    EXPECT_EQ(Ck36TimeTl_Get(inst, "timeline_index"), 0);
    onMoment = nullptr;

    // A new timeline takes the index after the last slot; a second moment at
    // step 3 is refused; its one moment runs timeline_add.
    const double made = CallBuiltinResult("timeline_add", {});
    EXPECT_EQ(made, 1);
    const double add = Function_FindBuiltin("timeline_add");
    CallBuiltinNumbers("timeline_moment_add_script", {made, 3, add});
    CallBuiltinNumbers("timeline_moment_add_script", {made, 3, add});
    RValue line;
    RValue_InitReal(&line, made);
    EXPECT_EQ(CallBuiltinResult("timeline_size", {line}), 1);
    Ck36TimeTl_Set(inst, "timeline_index", made);
    set(0, 1, false);
    EXPECT_EQ(run(5), "| | | | | ");
    EXPECT_EQ(TimeLine_Count(), 3);
}

}  // namespace
