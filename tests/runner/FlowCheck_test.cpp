// Room switches carried out at the end of a frame, checked through the event
// order that a small two-room game logs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"

namespace {

// What an event does after it is logged (instance, event type, sub-kind).
std::function<void(CInstance*, int32_t, int32_t)> g_act;

void FlowEvent(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (g_act) g_act(self, g_CurrentEventType, g_CurrentEventNumber);
}

struct FlowCheckTest : roomtest::TwoRoomGameTest {
    void TearDown() override
    {
        g_act = nullptr;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        roomtest::TwoRoomGameTest::TearDown();
    }
    // Both objects log their creation, step and room events.
    void Load()
    {
        const std::vector<objtest::EventDef> events = {
            {EVENT_PRECREATE, 0, FlowEvent},
            {EVENT_CREATE, 0, FlowEvent},
            {EVENT_STEP, 0, FlowEvent},
            {EVENT_OTHER, OTHER_GAME_END, FlowEvent},
            {EVENT_OTHER, OTHER_ROOM_START, FlowEvent},
            {EVENT_OTHER, OTHER_ROOM_END, FlowEvent}};
        ASSERT_NO_FATAL_FAILURE(
            LoadRooms({objtest::ObjectDef("obj_keeper", -1, events), objtest::ObjectDef("obj_plain", -1, events)}));
    }
    int Count(const std::string& line) const
    {
        return static_cast<int>(std::count(objtest::Log().begin(), objtest::Log().end(), line));
    }
};

// game_end in a Room End event of a room change: the game ends. The next room
// still starts (a room change asked for there is refused) and its instances
// end with the game; the loop stops at the end of a frame.
TEST_F(FlowCheckTest, GameEndInRoomEndOfARoomChangeEndsTheGame)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_act = [](CInstance* self, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_ROOM_END && self->m_id == 100001) Run_GameEndBuiltin(2);
        if (type == EVENT_CREATE && self->m_id == 100003) Command_RoomGoto(0);
    };
    Command_RoomGoto(1);
    objtest::Log().clear();
    Run_Frame();
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 1);
    EXPECT_EQ(Count("obj_plain:7:4:100003"), 1);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game\n"),
              std::string::npos);
    for (int frame = 0; frame < 3 && g_RunState.running == 1; ++frame) Run_Frame();
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(g_ExitCode, 2);
    g_act = nullptr;
    Run_EndGame();
    EXPECT_EQ(Count("obj_plain:7:3:100003"), 1);  // Game End in the room it ended in
}

// game_end in a Game End event of a restart: the ended game does not start
// again.
TEST_F(FlowCheckTest, GameEndInGameEndOfARestartStopsTheGame)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_act = [](CInstance* self, int32_t type, int32_t sub) {
        if (type == EVENT_OTHER && sub == OTHER_GAME_END && self->m_id == 100001) Run_GameEndBuiltin(5);
    };
    Command_GameRestart();
    objtest::Log().clear();
    Run_Frame();
    g_act = nullptr;
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_ExitCode, 5);
    EXPECT_EQ(Count("obj_keeper:0:0:100001"), 0);  // no second run was started
    EXPECT_NE(std::string(consoles.error.Text()).find("Game ended before loading first room\n"), std::string::npos);
}

}  // namespace
