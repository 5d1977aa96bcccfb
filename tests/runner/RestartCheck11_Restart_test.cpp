// game_restart as game code calls it, in a game run by the runner: after a
// game_end in the same step, with GPU states pushed and never popped, from a
// CleanUp event that makes a persistent instance as the game ends, asked for
// by the debugger, and the step count a restarted run starts from. Object
// events run one test function that logs them and does what the test asks.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../debug/LinkClient.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "debug/Debug_LinkState.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "render/Graphics_RenderState.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;

// What an event does after it is logged: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_ra11Act;
// One line per event run: "<type>:<sub>:<self id>".
std::vector<std::string> g_ra11Log;

void RestartCheck11_Event(CInstance* self, CInstance*)
{
    g_ra11Log.push_back(std::to_string(g_CurrentEventType) + ":" + std::to_string(g_CurrentEventNumber) + ":" +
                        std::to_string(self->m_id));
    if (g_ra11Act) g_ra11Act(self, g_CurrentEventType, g_CurrentEventNumber);
}

// The events both object types have.
constexpr EventRowKind kRa11Events[] = {
    {EVENT_CREATE, 0}, {EVENT_STEP, 0}, {EVENT_CLEANUP, 0}, {EVENT_OTHER, OTHER_GAME_END}, {EVENT_OTHER, OTHER_ROOM_START},
};
// Object 0 and object 1, the persistent one.
constexpr const char* kRa11Objects[] = {"obj_ra11", "obj_ra11_keep"};

// Code entry i runs row i: every event of both types.
std::vector<std::string>& RestartCheck11_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kRa11Objects, kRa11Events);
    return names;
}

// One 320 x 240 room "ra11_room" (version-2 data) holding 100001 of obj_ra11
// and 100002 of obj_ra11_keep on the instance layer "Field".
struct RestartCheck11 : RunnerEventGameTest {
    std::string extraArguments;  // set by a derived fixture's constructor

    void SetUp() override
    {
        g_ra11Log.clear();
        g_ra11Act = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ra11"));
        PackGame g = EventGame_Make("Restart", 320, 240, 1, RestartCheck11_RowNames());
        EventGame_AddObjects(g, kRa11Objects, kRa11Events, kRa11Objects[1]);
        g.rooms = {EventGame_Room("ra11_room", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RestartCheck11_RowNames, RestartCheck11_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin(extraArguments));
    }
    void TearDown() override
    {
        g_ra11Act = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static int Count(const std::string& line)
    {
        int n = 0;
        for (const std::string& l : g_ra11Log) n += l == line;
        return n;
    }
};

// game_end ran the game-end code and announced the end; a game_restart later
// in the step does not take it back: the game ends with its exit code, and
// the restarted run never starts. Asked the other way round, the game end
// replaces the restart.
struct RestartCheck11Order : RestartCheck11, testing::WithParamInterface<bool> {};

TEST_P(RestartCheck11Order, AGameEndStandsAgainstARestartInTheSameStep)
{
    const bool endFirst = GetParam();
    g_ra11Act = [endFirst](CInstance* self, int32_t type, int32_t) {
        if (type != EVENT_STEP || self->m_id != 100001) return;
        if (!endFirst) Real("game_restart", {});
        Real("game_end", {Num(3)});
        if (endFirst) Real("game_restart", {});
    };
    g_ra11Log.clear();
    EXPECT_FALSE(Run_Step());
    g_ra11Act = nullptr;
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_EQ(Count("0:0:100001"), 0);  // no second run was started
    const bool refused =
        std::string(consoles.error.Text()).find("Unable to restart the game when exiting the game\n") != std::string::npos;
    EXPECT_EQ(refused, endFirst) << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(Orders, RestartCheck11Order, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "EndThenRestart" : "RestartThenEnd");
                         });

// States the ended game pushed and never popped are not the restarted
// game's: it starts from the states the game was prepared with, and the
// stack does not grow with each restart.
TEST_F(RestartCheck11, ARestartLeavesNoPushedGpuStateBehind)
{
    ASSERT_EQ(Real("gpu_get_blendenable", {}), 1.0);
    const double zwrite = Real("gpu_get_zwriteenable", {});
    const int32_t bottom = g_RenderStateManager.stackDepth;
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Real("gpu_set_blendenable", {Num(0)});
        Real("gpu_set_zwriteenable", {Num(zwrite == 0.0)});
        Real("gpu_push_state", {});
        Real("gpu_push_state", {});
        Real("game_restart", {});
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Real("gpu_get_blendenable", {}), 1.0);
        EXPECT_EQ(Real("gpu_get_zwriteenable", {}), zwrite);
        EXPECT_EQ(g_RenderStateManager.stackDepth, bottom);
    }
}

// As the game restarts, the persistent instance's CleanUp makes another
// persistent instance each time it runs: the new one goes with the ended
// game without a CleanUp of its own, and the restart goes on.
TEST_F(RestartCheck11, ACleanUpThatMakesAPersistentInstanceLetsTheGameEnd)
{
    constexpr int kCap = 40;  // without the cap the game would never end
    int cleanUps = 0;
    g_ra11Act = [&cleanUps](CInstance* self, int32_t type, int32_t) {
        if (type == EVENT_CLEANUP && self->m_objectIndex == 1 && ++cleanUps < kCap)
            Real("instance_create_depth", {Num(0), Num(0), Num(0), Num(1)});
    };
    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());
    g_ra11Act = nullptr;
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(Count("12:0:100002"), 1);
    EXPECT_EQ(Count("0:0:100002"), 2);  // the restarted run made it again
    EXPECT_EQ(Real("instance_number", {Num(1)}), 1.0);
}

// The restarted run counts its steps from 0 again.
TEST_F(RestartCheck11, ARestartedRunCountsItsStepsFromZero)
{
    for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(Run_Step());
    const int32_t counted = g_DrawStepCounter;
    EXPECT_GE(counted, 3);
    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());  // the step's draw gives way to the restart
    EXPECT_EQ(g_DrawStepCounter, 0);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_DrawStepCounter, 1);
}

// A restart the debugger asks for holds the breakpoints disarmed while the
// restart's events run; the restarted run, which may never change room, has
// them armed again.
struct RestartCheck11Link : RestartCheck11 {
    RestartCheck11Link() { extraArguments = "-debugserver 0 -debugserveraddress 127.0.0.1"; }
};

TEST_F(RestartCheck11Link, ARestartTheDebuggerAsksForArmsTheBreakpointsAgain)
{
    ASSERT_GT(Debug_LinkPort(), 0);
    link_test::Client debugger(Debug_LinkPort());
    ASSERT_TRUE(debugger.Login());
    debugger.Send(link_test::Request(14));  // restart
    ASSERT_TRUE(link_test::PumpUntil([] { return g_RoomSwitchCode == ROOM_SWITCH_RESTART; }));
    EXPECT_TRUE(g_DebugLink.breakpointsHeld);
    g_ra11Log.clear();
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Count("7:3:100001"), 1);  // the ended game's Game End
    EXPECT_EQ(Count("0:0:100001"), 1);  // the restarted run's Create
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_FALSE(g_DebugLink.breakpointsHeld);
}

}  // namespace
