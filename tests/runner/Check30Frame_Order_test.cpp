// The order of a step's events and of room changes asked for from each kind
// of event, in a game run by the runner on a virtual clock: three rooms (the
// second persistent) and one object type whose events all log themselves;
// and the frame clock (delta_time, fps, the wait of each room's speed).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../debug/LinkClient.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/FunctionTypes.h"
#include "core/StackTrace.h"
#include "core/Variable_BuiltIn.h"
#include "debug/Debug_LinkState.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

constexpr EventRowKind kCheck30FrameEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_ALARM, 0},
    {EVENT_STEP, STEP_BEGIN},
    {EVENT_STEP, STEP_NORMAL},
    {EVENT_STEP, STEP_END},
    {EVENT_DRAW, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
    {EVENT_CLEANUP, 0},
};
constexpr const char* kCheck30FrameObjects[] = {"obj_f30"};

std::vector<std::string> g_check30FrameLog;
// What an event does besides logging itself: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_check30FrameAct;

void Check30Frame_Event(CInstance* self, CInstance*)
{
    g_check30FrameLog.push_back(std::to_string(g_RunState.roomIndex) + ":" + std::to_string(self->m_id % 10) + ":" +
                                EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber));
    if (g_check30FrameAct) g_check30FrameAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Check30Frame_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCheck30FrameObjects, kCheck30FrameEvents);
    return names;
}

// Room 0: 100001 and 100002; room 1 (persistent): 100003; room 2: 100004.
struct Check30Frame_Rooms : RunnerEventGameTest {
    std::string extraArguments;
    void SetUp() override
    {
        g_check30FrameLog.clear();
        g_check30FrameAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("f30"));
        PackGame g = EventGame_Make("Order", 320, 240, 3, Check30Frame_RowNames());
        EventGame_AddObjects(g, kCheck30FrameObjects, kCheck30FrameEvents);
        PackRoom first = EventGame_Room("f30_first", 320, 240, {{10, 20, 0, 100001}, {30, 40, 0, 100002}});
        PackRoom kept = EventGame_Room("f30_kept", 320, 240, {{50, 60, 0, 100003}});
        kept.persistent = true;
        PackRoom last = EventGame_Room("f30_last", 320, 240, {{70, 80, 0, 100004}});
        g.rooms = {first, kept, last};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check30Frame_RowNames, Check30Frame_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin(extraArguments));
    }
    void TearDown() override
    {
        g_check30FrameAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args), nullptr);
        RValue_Release(&r);
    }
    static std::string Joined()
    {
        std::string s;
        for (const std::string& e : g_check30FrameLog) s += e + " ";
        g_check30FrameLog.clear();
        return s;
    }
};

TEST_F(Check30Frame_Rooms, StartAndOneStepRunInTheirOrder)
{
    EXPECT_EQ(Joined(), "0:1:create 0:2:create 0:1:gamestart 0:2:gamestart 0:1:roomstart 0:2:roomstart ");
    Instance_FindById(100002)->SetAlarm(0, 1);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(), "0:1:begin 0:2:begin 0:2:alarm 0:1:step 0:2:step 0:1:end 0:2:end 0:1:draw 0:2:draw ");
}

// A room change asked for by an event ends the step after that batch.
struct Check30Frame_ChangeFrom : Check30Frame_Rooms, testing::WithParamInterface<const char*> {};

TEST_P(Check30Frame_ChangeFrom, TheRestOfTheStepIsSkipped)
{
    const std::string from = GetParam();
    Instance_FindById(100001)->SetAlarm(0, 1);
    g_check30FrameAct = [from](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id == 100001 && EventGame_KindName(type, sub) == from && g_RunState.roomIndex == 0)
            Call("room_goto", {Num(2)});
    };
    Joined();
    ASSERT_TRUE(Run_Step());
    const std::string log = Joined();
    const std::vector<std::string> order = {"begin", "alarm", "step", "end", "draw"};
    // The asking instance's events up to the asking one ran; no instance's
    // event of a later batch did.
    bool past = false;
    for (const std::string& e : order) {
        EXPECT_EQ(log.find("0:1:" + e) != std::string::npos, !past) << e << " in " << log;
        if (past) {
            EXPECT_EQ(log.find("0:2:" + e), std::string::npos) << e << " in " << log;
        }
        if (e == from) past = true;
    }
    EXPECT_NE(log.find("0:1:roomend 0:2:roomend 0:1:cleanup 0:2:cleanup 2:4:create 2:4:roomstart"), std::string::npos)
        << log;
    EXPECT_EQ(g_RunState.roomIndex, 2);
}

INSTANTIATE_TEST_SUITE_P(Events, Check30Frame_ChangeFrom, testing::Values("begin", "alarm", "step", "end", "draw"));

// Room changes asked for from Room End, Room Start and Game End, twice in
// one step and into a persistent room, each carried out at the frame's end.
TEST_F(Check30Frame_Rooms, ChangesFromRoomEventsFollowTheRoomSwitch)
{
    Joined();
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(), "0:1:roomend 0:2:roomend 0:1:cleanup 0:2:cleanup 1:3:create 1:3:roomstart ");
    // A persistent room restarted: Room End and Room Start, no Create again.
    Call("room_restart");
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(), "1:3:roomend 1:3:roomstart ");
    // A change asked for by Room End gives way to the change under way.
    g_check30FrameAct = [](CInstance*, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_ROOM_END) Call("room_goto", {Num(0)});
    };
    Call("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 2);
    EXPECT_EQ(Joined(), "1:3:roomend 2:4:create 2:4:roomstart ");
    // The later of two changes in one step is the one made.
    g_check30FrameAct = nullptr;
    Call("room_goto", {Num(1)});
    Call("room_goto", {Num(0)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 0);
    Joined();
    // One asked for by Room Start waits a frame, in which no event runs and
    // nothing is drawn.
    g_check30FrameAct = [](CInstance*, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_ROOM_START && g_RunState.roomIndex == 1) Call("room_goto_next");
    };
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 1);
    Joined();
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 2);
    EXPECT_EQ(Joined(), "1:3:roomend 2:4:create 2:4:roomstart ");
    // A room change from Game End is refused: the restart starts the first room.
    g_check30FrameAct = [](CInstance*, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_GAME_END) Call("room_goto", {Num(2)});
    };
    Call("game_restart");
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game"),
              std::string::npos);
    EXPECT_EQ(Joined(),
              "2:4:roomend 2:4:gameend 2:4:cleanup 2:3:cleanup 0:1:create 0:2:create 0:1:gamestart 0:2:gamestart "
              "0:1:roomstart 0:2:roomstart ");
    g_check30FrameAct = nullptr;
    Call("game_end", {Num(3)});
    Call("game_end");
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(g_ExitCode, 3);
}

// delta_time is the time between the starts of the last two steps: a period
// of the game speed, and the whole length of a slow step after it (whose
// next frame does not wait); fps counts the frames of the last second.
TEST_F(Check30Frame_Rooms, DeltaTimeFollowsSlowStepsAndFpsCountsTheSecond)
{
    std::vector<double> deltas, fps;
    int32_t step = 0;
    g_check30FrameAct = [&](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001 || type != EVENT_STEP || sub != STEP_NORMAL) return;
        deltas.push_back(EventGame_Variable("delta_time"));
        fps.push_back(EventGame_Variable("fps"));
        if (step++ == 3) clock.now += 50000;  // a slow step
    };
    for (int i = 0; i < 130; ++i) ASSERT_TRUE(Run_Step());
    ASSERT_EQ(deltas.size(), 130u);
    EXPECT_EQ(std::vector<double>(deltas.begin() + 1, deltas.begin() + 7),
              (std::vector<double>{16666, 16666, 16666, 50000, 16666, 16666}));
    EXPECT_EQ(fps[50], 0);
    EXPECT_GE(fps[129], 59);
    EXPECT_LE(fps[129], 60);
}

// While a restart the debugger asked for is under way, game_end does
// nothing: a Room End or Game End event of the ending game that ended the
// game turned the debugger's restart into the game's exit.
struct Check30Frame_Debugger : Check30Frame_Rooms {
    Check30Frame_Debugger() { extraArguments = "-debugserver 0 -debugserveraddress 127.0.0.1"; }
};

TEST_F(Check30Frame_Debugger, GameEndDoesNothingWhileItsRestartIsUnderWay)
{
    ASSERT_GT(Debug_LinkPort(), 0);
    link_test::Client debugger(Debug_LinkPort());
    ASSERT_TRUE(debugger.Login());
    debugger.Send(link_test::Request(14));  // restart
    ASSERT_TRUE(link_test::PumpUntil([] { return g_RoomSwitchCode == ROOM_SWITCH_RESTART; }));
    g_check30FrameAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (type != EVENT_OTHER || g_RunState.roomIndex != 0) return;
        if (self->m_id == 100001 && sub == OTHER_ROOM_END) Call("game_end", {Num(4)});
        if (self->m_id == 100002 && sub == OTHER_GAME_END) Call("game_end", {Num(6)});
    };
    Joined();
    ASSERT_TRUE(Run_Step());
    g_check30FrameAct = nullptr;
    // Both instances' events ran, and the restarted run started.
    EXPECT_EQ(Joined(),
              "0:1:roomend 0:2:roomend 0:1:gameend 0:2:gameend 0:1:cleanup 0:2:cleanup 0:1:create 0:2:create "
              "0:1:gamestart 0:2:gamestart 0:1:roomstart 0:2:roomstart ");
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(g_ExitCode, 6);  // the code given is kept all the same
    EXPECT_EQ(std::string(consoles.release.Text()).find("###game_end###"), std::string::npos);
    // The restarted run ends as asked.
    Call("game_end", {Num(5)});
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(g_ExitCode, 5);
}

}  // namespace

// The frame wait of older data, paced by the running room's speed.
namespace {

constexpr EventRowKind kCheck30FramePacingEvents[] = {{EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCheck30FramePacingObjects[] = {"obj_f30p"};

std::function<void()> g_check30FramePacingStep;

void Check30FramePacing_Event(CInstance*, CInstance*)
{
    if (g_check30FramePacingStep) g_check30FramePacingStep();
}

std::vector<std::string>& Check30FramePacing_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCheck30FramePacingObjects, kCheck30FramePacingEvents);
    return names;
}

// Room 0 at speed 30, room 1 at speed 50, each with one instance.
struct Check30FramePacing : RunnerEventGameTest {
    void SetUp() override
    {
        g_check30FramePacingStep = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("f30p"));
        PackGame g = EventGame_Make("Pacing", 320, 240, 2, Check30FramePacing_RowNames());
        g.header.majorVersion = 1;
        EventGame_AddObjects(g, kCheck30FramePacingObjects, kCheck30FramePacingEvents);
        PackRoom slow = EventGame_Room("f30p_slow", 320, 240, {{10, 20, 0, 100001}});
        slow.speed = 30;
        PackRoom fast = EventGame_Room("f30p_fast", 320, 240, {{10, 20, 0, 100002}});
        fast.speed = 50;
        g.rooms = {slow, fast};
        ASSERT_NO_FATAL_FAILURE(
            WriteGame(g, EventRows_FillLink<Check30FramePacing_RowNames, Check30FramePacing_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_check30FramePacingStep = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // The virtual time one frame takes.
    int64_t Frame()
    {
        const int64_t before = clock.now;
        EXPECT_TRUE(Run_Step());
        return clock.now - before;
    }
};

// Each frame waits out the running room's period; a slow step's frame is
// followed by one that does not wait; a speed of 0.7 passes the check, is
// stored as 0 and runs as 1 from the next frame; the next room's speed paces
// from the frame after the switch.
TEST_F(Check30FramePacing, FramesWaitTheRoomsPeriod)
{
    Frame();  // the first frame's wait may be left to the present
    std::vector<int64_t> frames;
    for (int i = 0; i < 2; ++i) frames.push_back(Frame());
    bool slow = true;
    g_check30FramePacingStep = [&slow, this] {
        if (slow) clock.now += 50000;
        slow = false;
    };
    for (int i = 0; i < 3; ++i) frames.push_back(Frame());
    RValue v = testval::Num(0.7);
    ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("room_speed"), NO_ARRAY_INDEX, &v));
    EXPECT_EQ(g_RunRoom->m_speed, 0);
    frames.push_back(Frame());
    EXPECT_EQ(g_RunRoom->m_speed, 1);
    Command_RoomGoto(1);
    for (int i = 0; i < 3; ++i) frames.push_back(Frame());
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(frames, (std::vector<int64_t>{33333, 33333, 33333 + 50000, 0, 33333, 1000000, 1000000, 20000, 20000}));
}

}  // namespace
