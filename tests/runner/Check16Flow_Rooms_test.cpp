// Room changes and the rooms' cameras as game code meets them in a game run
// by the runner's frame: a room change asked for by a CleanUp event as a
// restart ends the rooms, and the view cameras of persistent rooms across
// restarts. Object events run one test function that logs them and does what
// the test asks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

// What an event does after it is logged: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_a16fAct;
// One line per event run: "<type>:<sub>:<self id>".
std::vector<std::string> g_a16fLog;

void Check16Flow_Event(CInstance* self, CInstance*)
{
    g_a16fLog.push_back(std::to_string(g_CurrentEventType) + ":" + std::to_string(g_CurrentEventNumber) + ":" +
                        std::to_string(self->m_id));
    if (g_a16fAct) g_a16fAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

// The events every object type has.
constexpr EventRowKind kA16fEvents[] = {
    {EVENT_CREATE, 0},        {EVENT_DESTROY, 0},         {EVENT_CLEANUP, 0},
    {EVENT_STEP, 0},          {EVENT_ALARM, 0},           {EVENT_DRAW, 0},
    {EVENT_OTHER, OTHER_ROOM_START}, {EVENT_OTHER, OTHER_ROOM_END}, {EVENT_OTHER, OTHER_USER0},
    {EVENT_OTHER, OTHER_GAME_END},
};
// Object 0, object 1, and object 2, the persistent one.
constexpr const char* kA16fObjects[] = {"obj_a16f_a", "obj_a16f_b", "obj_a16f_keep"};
enum : int32_t { kA16fA = 0, kA16fB = 1, kA16fKeep = 2 };

std::vector<std::string>& Check16Flow_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kA16fObjects, kA16fEvents);
    return names;
}

// Three rooms of version-2 data, each with an instance layer "Field":
// room 0 holds 100001 (a), 100002 (b) and 100003 (keep); room 1 holds
// 100011 (a); room 2, persistent, holds 100021 (b).
struct Check16FlowRooms : RunnerEventGameTest {
    void SetUp() override
    {
        g_a16fLog.clear();
        g_a16fAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("a16f"));
        PackGame g = EventGame_Make("Flow", 320, 240, 3, Check16Flow_RowNames());
        EventGame_AddObjects(g, kA16fObjects, kA16fEvents, kA16fObjects[kA16fKeep]);
        g.rooms = {EventGame_Room("a16f_r0", 320, 240,
                                  {{10, 20, kA16fA, 100001}, {30, 40, kA16fB, 100002}, {50, 60, kA16fKeep, 100003}}),
                   EventGame_Room("a16f_r1", 320, 240, {{10, 20, kA16fA, 100011}}),
                   EventGame_Room("a16f_r2", 320, 240, {{10, 20, kA16fB, 100021}})};
        g.rooms[2]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check16Flow_RowNames, Check16Flow_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        g_a16fLog.clear();
    }
    void TearDown() override
    {
        g_a16fAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static int Count(const std::string& line)
    {
        int n = 0;
        for (const std::string& l : g_a16fLog) n += l == line;
        return n;
    }
    static std::string Line(int32_t type, int32_t sub, int32_t id)
    {
        return std::to_string(type) + ":" + std::to_string(sub) + ":" + std::to_string(id);
    }
};

}  // namespace

namespace {

// As the game restarts, the rooms go with their instances' CleanUp events:
// the running room's and that of a persistent room left earlier. A room
// change one of them asks for is refused as from a Game End event, and the
// restarted game starts in its first room.
struct Check16FlowRestartCleanUp : Check16FlowRooms, testing::WithParamInterface<int32_t> {};

TEST_P(Check16FlowRestartCleanUp, ARoomChangeFromACleanUpLeavesTheRestartInTheFirstRoom)
{
    const int32_t cleaned = GetParam();
    if (cleaned == 100021) {
        // Room 2 is persistent: left for room 1, it waits with its instance.
        Real("room_goto", {Num(2)});
        ASSERT_TRUE(Run_Step());
        Real("room_goto", {Num(1)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, 1);
    }
    g_a16fAct = [cleaned](CInstance* self, int32_t type, int32_t) {
        if (type == EVENT_CLEANUP && self->m_id == cleaned) Real("room_goto", {Num(2)});
    };
    g_a16fLog.clear();
    Real("game_restart", {});
    ASSERT_TRUE(Run_Step());
    g_a16fAct = nullptr;
    EXPECT_EQ(Count(Line(EVENT_CLEANUP, 0, cleaned)), 1);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count(Line(EVENT_CREATE, 0, 100001)), 1);  // the restarted run's first room
    EXPECT_EQ(Count(Line(EVENT_CREATE, 0, 100021)), 0);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game\n"),
              std::string::npos)
        << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(Rooms, Check16FlowRestartCleanUp, testing::Values(100001, 100021),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == 100001 ? "RunningRoom" : "PersistentRoomLeftEarlier");
                         });

}  // namespace

namespace {

// The next camera id camera_create hands out (the lowest free slot), the
// camera given back at once.
double Check16Flow_NextCameraId()
{
    const double id = Check16FlowRooms::Real("camera_create", {});
    Check16FlowRooms::Real("camera_destroy", {Num(id)});
    return id;
}

// Each run-time room copies its views' cameras as it starts; a persistent
// room keeps its copies while it waits and finds them again. A restart ends
// every room for good: the copies go with them (the running persistent room's
// and those of one left earlier), and the restarted game does not hold more
// cameras for each restart.
struct Check16FlowRestartCameras : Check16FlowRooms, testing::WithParamInterface<bool> {};

TEST_P(Check16FlowRestartCameras, ARestartTakesThePersistentRoomsCopiesWithIt)
{
    const bool leftEarlier = GetParam();
    Real("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    const double view0 = Real("view_get_camera", {Num(0)});
    ASSERT_GE(view0, 0);
    const double free = Check16Flow_NextCameraId();
    // Left and entered again, the room finds its copies.
    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    Real("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Real("view_get_camera", {Num(0)}), view0);
    EXPECT_NE(Real("camera_get_view_width", {Num(view0)}), -1.0);  // it exists
    for (int32_t round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (leftEarlier) {
            Real("room_goto", {Num(0)});
            ASSERT_TRUE(Run_Step());
        }
        Real("game_restart", {});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, 0);
        Real("room_goto", {Num(2)});
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Check16Flow_NextCameraId(), free);
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, Check16FlowRestartCameras, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "LeftEarlier" : "Running");
                         });

}  // namespace
