// Room changes, game end and restart asked for from every kind of event, in a
// game run by the runner on a virtual clock: where instances made and
// destroyed in those events land, what a restart keeps, and the frame pacing
// after a game speed change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

constexpr EventRowKind kCheck32LoopEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_STEP, STEP_BEGIN},
    {EVENT_STEP, STEP_NORMAL},
    {EVENT_STEP, STEP_END},
    {EVENT_DRAW, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
    {EVENT_CLEANUP, 0},
    {EVENT_OTHER, ASYNC_NETWORKING},
};
// Object 0 plain, object 1 persistent.
constexpr const char* kCheck32LoopObjects[] = {"obj_l32", "obj_l32p"};

std::vector<std::string> g_check32LoopLog;
std::function<void(CInstance*, int32_t, int32_t)> g_check32LoopAct;

void Check32Loop_Event(CInstance* self, CInstance*)
{
    g_check32LoopLog.push_back(std::to_string(g_RunState.roomIndex) + ":" + std::to_string(self->m_id % 100) + ":" +
                               EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber));
    if (g_check32LoopAct) g_check32LoopAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Check32Loop_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCheck32LoopObjects, kCheck32LoopEvents);
    return names;
}

// Room 0: 100001 (plain) and 100002 (persistent); room 1: 100003; room 2: 100004.
struct Check32Loop : RunnerEventGameTest {
    std::function<void(CInstance*, int32_t, int32_t)> startAct;
    void Start()
    {
        g_check32LoopLog.clear();
        g_check32LoopAct = startAct;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("l32"));
        PackGame g = EventGame_Make("Loop", 320, 240, 3, Check32Loop_RowNames());
        EventGame_AddObjects(g, kCheck32LoopObjects, kCheck32LoopEvents, "obj_l32p");
        PackRoom first = EventGame_Room("l32_first", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}});
        PackRoom second = EventGame_Room("l32_second", 320, 240, {{50, 60, 0, 100003}});
        PackRoom last = EventGame_Room("l32_last", 320, 240, {{70, 80, 0, 100004}});
        g.rooms = {first, second, last};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check32Loop_RowNames, Check32Loop_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_check32LoopAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static std::string Joined()
    {
        std::string s;
        for (const std::string& e : g_check32LoopLog) s += e + " ";
        g_check32LoopLog.clear();
        return s;
    }
    static int32_t Count(int32_t object) { return static_cast<int32_t>(Call("instance_number", {Num(object)})); }
};

bool Check32Loop_Is(int32_t type, int32_t sub, int32_t wantType, int32_t wantSub)
{
    return type == wantType && sub == wantSub;
}

// A persistent instance destroyed by its Room End does not travel; one made
// by a Room End travels with its Create run once, in the room it was made in.
TEST_F(Check32Loop, RoomEndDestroysAndCreatesPersistentInstances)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Joined();
    g_check32LoopAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (!Check32Loop_Is(type, sub, EVENT_OTHER, OTHER_ROOM_END) || g_RunState.roomIndex != 0) return;
        if (self->m_id == 100002) Call("instance_destroy", {}, self);
        if (self->m_id == 100001) Call("instance_create_depth", {Num(1), Num(2), Num(0), Num(1)}, self);
    };
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(),
              "0:1:roomend 0:5:create 0:2:roomend 0:2:destroy 0:2:cleanup 0:5:roomend 0:1:cleanup 1:3:create "
              "1:5:roomstart 1:3:roomstart ");
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_EQ(Count(1), 1);
    g_check32LoopAct = nullptr;
    Call("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(), "1:5:roomend 1:3:roomend 1:3:cleanup 2:4:create 2:5:roomstart 2:4:roomstart ");
}

// game_end from a Destroy event: no later batch of the step runs, and the
// shut-down performs Room End, Game End and CleanUp on what is left.
TEST_F(Check32Loop, GameEndFromADestroyEvent)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Joined();
    g_check32LoopAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id == 100001 && Check32Loop_Is(type, sub, EVENT_STEP, STEP_NORMAL))
            Call("instance_destroy", {}, self);
        if (Check32Loop_Is(type, sub, EVENT_DESTROY, 0)) Call("game_end", {Num(7)});
    };
    EXPECT_FALSE(Run_Step());
    const std::string step = Joined();
    EXPECT_EQ(step.find(":end"), std::string::npos) << step;
    EXPECT_EQ(step.find(":draw"), std::string::npos) << step;
    Run_End();
    started = false;
    EXPECT_EQ(Joined(), "0:2:roomend 0:2:gameend 0:2:cleanup ");
    EXPECT_EQ(g_ExitCode, 7);
}

// A restart after a persistent instance travelled starts the first room
// with the definition's instances only; instances made by Game End events
// get their own Game End and CleanUp and go with the ended game.
TEST_F(Check32Loop, RestartKeepsNothingOfTheEndedRun)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    Joined();
    g_check32LoopAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id == 100002 && Check32Loop_Is(type, sub, EVENT_OTHER, OTHER_GAME_END)) {
            Call("instance_create_depth", {Num(1), Num(2), Num(0), Num(1)}, self);
            Call("instance_create_depth", {Num(1), Num(2), Num(0), Num(0)}, self);
        }
    };
    Call("game_restart");
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(),
              "1:2:roomend 1:3:roomend 1:2:gameend 1:5:create 1:6:create 1:3:gameend 1:5:gameend "
              "1:6:gameend 1:2:cleanup 1:5:cleanup 1:3:cleanup 1:6:cleanup 0:1:create 0:2:create "
              "0:1:gamestart 0:2:gamestart 0:1:roomstart 0:2:roomstart ");
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count(0), 1);
    EXPECT_EQ(Count(1), 1);
    EXPECT_NE(Instance_FindById(100002), nullptr);
}

// A room change asked for while the first room starts (by Create or Game
// Start) is made before the first frame; game_end asked for by Create lets
// the room start finish and ends the game at the first frame's end.
TEST_F(Check32Loop, ChangesAskedForByTheFirstRoomsStart)
{
    startAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id == 100001 && Check32Loop_Is(type, sub, EVENT_OTHER, OTHER_GAME_START))
            Call("room_goto", {Num(2)});
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Joined(),
              "0:1:create 0:2:create 0:1:gamestart 0:2:gamestart 0:1:roomstart 0:2:roomstart 0:1:roomend "
              "0:2:roomend 0:1:cleanup 2:4:create 2:2:roomstart 2:4:roomstart ");
    EXPECT_EQ(g_RunState.roomIndex, 2);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 2);
}

TEST_F(Check32Loop, GameEndFromTheFirstRoomsCreate)
{
    startAct = [](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id == 100001 && Check32Loop_Is(type, sub, EVENT_CREATE, 0)) Call("game_end");
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string start = Joined();
    EXPECT_NE(start.find("0:1:roomstart 0:2:roomstart"), std::string::npos) << start;
    EXPECT_FALSE(Run_Step());
    EXPECT_EQ(Joined(), "");
}

// game_set_speed paces from the next frame on; a speed of 0 runs unpaced,
// delta_time then measures the frames themselves.
TEST_F(Check32Loop, GameSpeedChangedInTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<int64_t> frames;
    std::vector<double> deltas;
    const auto frame = [&](int64_t work) {
        const int64_t before = clock.now;
        clock.now += work;
        ASSERT_TRUE(Run_Step());
        frames.push_back(clock.now - before);
        deltas.push_back(EventGame_Variable("delta_time"));
    };
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(frame(0));
    Call("game_set_speed", {Num(30), Num(0)});
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(frame(0));
    EXPECT_EQ(Call("game_get_speed", {Num(1)}), 1000000.0 / 30);
    Call("game_set_speed", {Num(0), Num(0)});
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(frame(5000));
    EXPECT_EQ(Call("game_get_speed", {Num(0)}), 0);
    EXPECT_EQ(std::vector<int64_t>(frames.begin() + 1, frames.end()),
              (std::vector<int64_t>{16666, 33333, 33333, 5000, 5000}));
    EXPECT_EQ(std::vector<double>(deltas.begin() + 2, deltas.end()), (std::vector<double>{33333, 33333, 5000, 5000}));
}

void Check32Loop_SetVariable(const char* name, int32_t index, double value)
{
    RValue v = Num(value);
    ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find(name), index, &v)) << name;
}

double Check32Loop_GetVariable(const char* name, int32_t index)
{
    RValue r;
    RValue_InitUnset(&r);
    Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), index, &r);
    const double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

// A room change asked for by a Draw event ends the step there: the room
// being left does not scroll its backgrounds once more (a persistent room
// would be found one step further on when the game comes back to it).
TEST_F(Check32Loop, ChangeFromDrawLeavesTheBackgroundsWhereTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(Check32Loop_SetVariable("room_persistent", NO_ARRAY_INDEX, 1));
    ASSERT_NO_FATAL_FAILURE(Check32Loop_SetVariable("background_hspeed", 0, 3));
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Check32Loop_GetVariable("background_x", 0), 3);
    g_check32LoopAct = [](CInstance* self, int32_t type, int32_t) {
        if (self->m_id == 100001 && type == EVENT_DRAW && g_RunState.roomIndex == 0) Call("room_goto", {Num(1)});
    };
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 1);
    g_check32LoopAct = nullptr;
    Call("room_goto", {Num(0)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_RunState.roomIndex, 0);
    // The return was asked for before the step in room 1, which thus ran no
    // event and drew nothing: the backgrounds moved in the first step only.
    EXPECT_EQ(Check32Loop_GetVariable("background_x", 0), 3);
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Check32Loop_GetVariable("background_x", 0), 6);
}

// Moving past the room order's ends or to a room that does not exist is an
// error; a script that catches it keeps running where it is, and with errors
// not raised the game ends at the frame's end.
TEST_F(Check32Loop, ChangesToNoRoomAreErrors)
{
    struct Case {
        int32_t from;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {2, [] { Call("room_goto_next"); }},
        {0, [] { Call("room_goto_previous"); }},
        {1, [] { Call("room_goto", {Num(3)}); }},
        {1, [] { Call("room_goto", {Num(-5)}); }},
        {1, [] { Check32Loop_SetVariable("room", NO_ARRAY_INDEX, 99); }},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        Call("room_goto", {Num(c.from)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, c.from);
        EXPECT_THROW(c.ask(), ZBTXSException);
        EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_NONE);
        g_ErrorSuppress = true;
        c.ask();
        g_ErrorSuppress = false;
        EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_ABORT);
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    g_ErrorSuppress = true;
    Call("room_goto", {Num(3)});
    g_ErrorSuppress = false;
    EXPECT_FALSE(Run_Step());
}

// A restart ends the persistent rooms left earlier too (their instances get
// CleanUp); entering such a room in the new run makes it anew.
TEST_F(Check32Loop, RestartEndsPersistentRoomsLeftEarlier)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    ASSERT_NO_FATAL_FAILURE(Check32Loop_SetVariable("room_persistent", NO_ARRAY_INDEX, 1));
    Call("room_goto", {Num(2)});
    ASSERT_TRUE(Run_Step());
    Joined();
    Call("game_restart");
    ASSERT_TRUE(Run_Step());
    const std::string restart = Joined();
    EXPECT_NE(restart.find(":3:cleanup"), std::string::npos) << restart;
    EXPECT_EQ(restart.find(":3:gameend"), std::string::npos) << restart;
    Call("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(Joined(), "0:1:roomend 0:2:roomend 0:1:cleanup 1:3:create 1:2:roomstart 1:3:roomstart ");
}

}  // namespace
