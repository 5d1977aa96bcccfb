// Game start, room changes, game end and restart as a game run by the runner's
// frames meets them: which events run, in which room and how often, when the
// changes are asked for from the events of a room start. Every object event
// runs one test function that logs it and does what the test asks.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace Ck37Flow {

using testval::Num;

constexpr EventRowKind kRoomEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_STEP, STEP_NORMAL},
    {EVENT_DRAW, DRAW_NORMAL},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
// Object 0 and object 1, the persistent one.
constexpr const char* kRoomObjects[] = {"obj_f37a", "obj_f37keep"};

// One line per event run: "<self id>:<event>@<running room>".
std::vector<std::string> g_roomLog;
// What an event does after it is logged: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_roomAct;

void RoomEvent(CInstance* self, CInstance*)
{
    g_roomLog.push_back(std::to_string(self->m_id) + ":" +
                        EventGame_KindName(g_CurrentEventType, g_CurrentEventNumber) + "@" +
                        std::to_string(g_RunState.roomIndex));
    if (g_roomAct) g_roomAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& RoomRowNames()
{
    static std::vector<std::string> names = EventRows_Names(kRoomObjects, kRoomEvents);
    return names;
}

int RoomCount(const std::string& line)
{
    int n = 0;
    for (const std::string& l : g_roomLog) n += l == line;
    return n;
}

// The log from its first line equal to from, or empty.
std::vector<std::string> RoomLogFrom(const std::string& from)
{
    for (size_t i = 0; i < g_roomLog.size(); ++i)
        if (g_roomLog[i] == from) return {g_roomLog.begin() + i, g_roomLog.end()};
    return {};
}

std::string RoomLogText()
{
    std::string s;
    for (const std::string& l : g_roomLog) s += l + " ";
    return s;
}

// Three rooms of version-2 data: room 0 holds 100001 (object 0) and 100002
// (the persistent object 1), room 1 holds 100011, room 2 (persistent) 100021.
// The test sets g_roomAct before Start when the first room's events act.
struct Ck37FlowRooms : RunnerEventGameTest {
    void Start()
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("f37"));
        PackGame g = EventGame_Make("Flow37", 320, 240, 3, RoomRowNames());
        EventGame_AddObjects(g, kRoomObjects, kRoomEvents, kRoomObjects[1]);
        g.rooms = {EventGame_Room("f37_r0", 320, 240, {{10, 20, 0, 100001}, {50, 60, 1, 100002}}),
                   EventGame_Room("f37_r1", 320, 240, {{10, 20, 0, 100011}}),
                   EventGame_Room("f37_r2", 320, 240, {{10, 20, 0, 100021}})};
        g.rooms[2]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RoomRowNames, RoomEvent>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    // Shuts the game down here (its last events join the log).
    void End()
    {
        Run_End();
        started = false;
    }
    void TearDown() override
    {
        g_roomAct = nullptr;
        RunnerEventGameTest::TearDown();
        g_roomLog.clear();
    }
};

// A request a Create event of the first room makes waits for the room start's
// end: the first room's instances get Game Start each once, after their Create
// and before Room Start, whatever was asked for.
struct Ck37FlowGameStart : Ck37FlowRooms, testing::WithParamInterface<const char*> {};

TEST_P(Ck37FlowGameStart, ReachesTheFirstRoomAfterACreateAskedForAChange)
{
    const std::string asked = GetParam();
    int calls = 0;
    g_roomAct = [&asked, &calls](CInstance* self, int32_t type, int32_t) {
        if (type != EVENT_CREATE || self->m_id != 100001 || calls++ > 0) return;
        if (asked == "room_goto") Real("room_goto", {Num(1)});
        else Real(asked.c_str(), {});
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<std::string> firstRoom = {"100001:create@0",    "100002:create@0",    "100001:gamestart@0",
                                                "100002:gamestart@0", "100001:roomstart@0", "100002:roomstart@0"};
    ASSERT_GE(g_roomLog.size(), firstRoom.size()) << RoomLogText();
    EXPECT_EQ(std::vector<std::string>(g_roomLog.begin(), g_roomLog.begin() + firstRoom.size()), firstRoom)
        << RoomLogText();
    const bool running = Run_Step();
    if (asked == "room_goto") {
        EXPECT_TRUE(running);
        EXPECT_EQ(g_RunState.roomIndex, 1);
    } else if (asked == "game_end") {
        EXPECT_FALSE(running);
    } else {
        // The restarted run starts the first room again, with Game Start.
        EXPECT_TRUE(running);
        EXPECT_EQ(RoomCount("100001:gamestart@0"), 2) << RoomLogText();
        EXPECT_EQ(RoomCount("100002:gamestart@0"), 2) << RoomLogText();
    }
    // Once a game run.
    EXPECT_LE(RoomCount("100002:gamestart@0"), asked == "game_restart" ? 2 : 1) << RoomLogText();
}

INSTANTIATE_TEST_SUITE_P(Requests, Ck37FlowGameStart, testing::Values("room_goto", "game_end", "game_restart"));

// Requests made by a Create and then by a Game Start event of the first room:
// the later one wins, unless the earlier one ends the game, which stands and
// refuses the room change.
struct StartRequests {
    const char* name;
    int32_t createRoom, gameStartRoom;  // a room to go to, or -1 for game_end
    int32_t room;                       // where the game is after the first frame, -1 when it ended
};

inline void PrintTo(const StartRequests& c, std::ostream* os) { *os << c.name; }

struct Ck37FlowStartRequests : Ck37FlowRooms, testing::WithParamInterface<StartRequests> {};

TEST_P(Ck37FlowStartRequests, TheLaterWinsUnlessTheEarlierEndsTheGame)
{
    const StartRequests c = GetParam();
    g_roomAct = [c](CInstance* self, int32_t type, int32_t sub) {
        if (self->m_id != 100001) return;
        const bool create = type == EVENT_CREATE, gameStart = type == EVENT_OTHER && sub == OTHER_GAME_START;
        if (!create && !gameStart) return;
        const int32_t room = create ? c.createRoom : c.gameStartRoom;
        if (room >= 0) Real("room_goto", {Num(room)});
        else Real("game_end", {});
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    g_roomAct = nullptr;
    EXPECT_EQ(Run_Step(), c.room >= 0);
    if (c.room >= 0) {
        EXPECT_EQ(g_RunState.roomIndex, c.room);
    }
    const bool refused =
        std::string(consoles.error.Text()).find("Unable to change room when exiting the game\n") != std::string::npos;
    EXPECT_EQ(refused, c.createRoom < 0 && c.gameStartRoom >= 0) << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(Requests, Ck37FlowStartRequests,
                         testing::Values(StartRequests{"TwoRoomChanges", 1, 2, 2},
                                         StartRequests{"GameEndThenARoomChange", -1, 2, -1},
                                         StartRequests{"ARoomChangeThenGameEnd", 2, -1, -1}),
                         [](const testing::TestParamInfo<StartRequests>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace Ck37Flow
