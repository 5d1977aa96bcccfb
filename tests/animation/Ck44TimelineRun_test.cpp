// Timelines run by the instances of a game the runner plays frame by frame,
// steered through the instance variables as game code does.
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

namespace Ck44Timeline {

std::function<void(CInstance*, int32_t, int32_t)> g_ck44TlAct;

void Ck44Tl_Event(CInstance* self, CInstance*)
{
    if (g_ck44TlAct) g_ck44TlAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kCk44TlEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCk44TlObjects[] = {"obj_tl"};

std::vector<std::string>& Ck44Tl_Rows()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n = EventRows_Names(kCk44TlObjects, kCk44TlEvents);
        n.push_back("txs_Timeline_moment");
        return n;
    }();
    return names;
}

void Ck44Tl_Set(CInstance* self, const char* name, double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
}

struct Ck44TimelineRun : RunnerEventGameTest {
    void TearDown() override
    {
        g_ck44TlAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

// A moment that deletes its own timeline ends that timeline's step: the
// timeline that moves down into its index is not run in its place.
TEST_F(Ck44TimelineRun, AMomentDeletingItsTimelineRunsNoOtherTimeline)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder("ck44tl"));
    PackGame g = EventGame_Make("Tl", 320, 240, 1, Ck44Tl_Rows());
    EventGame_AddObjects(g, kCk44TlObjects, kCk44TlEvents);
    g.timelines = {PackTimeline{"tl_a", {{0, 2}, {1, 2}, {2, 2}}}, PackTimeline{"tl_b", {{4, 2}, {6, 2}}}};
    g.rooms = {EventGame_Room("tl_room", 320, 240, {{10, 20, 0, 100001}})};
    std::string log;
    g_ck44TlAct = [&](CInstance* self, int32_t type, int32_t num) {
        if (type == EVENT_CREATE) {
            Ck44Tl_Set(self, "timeline_index", 0);
            Ck44Tl_Set(self, "timeline_speed", 10);
            Ck44Tl_Set(self, "timeline_running", 1);
        }
        if (type == EVENT_TIMELINE) {
            log += std::to_string(num) + " ";
            if (num == 1) CallBuiltinNumbers("timeline_delete", {0});
        }
        if (type == EVENT_STEP) log += "| ";
    };
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck44Tl_Rows, Ck44Tl_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    EXPECT_TRUE(Run_Step());
    EXPECT_EQ(log, "0 1 | ");
}

}  // namespace Ck44Timeline
