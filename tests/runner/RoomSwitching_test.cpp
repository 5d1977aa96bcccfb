// A restart inside the running loop: what the ended game leaves behind in its
// last events does not reach the restarted one, and what the platform already
// knows (connected pads) is told to it again.
#include <gtest/gtest.h>

#include <string>

#include "../objects/Event_TestGame.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "input/IO_Gamepad.h"
#include "library/Async_Queue.h"
#include "render/Graphics_Primitive.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "text/Graphics_Text.h"

namespace {

int g_switchSteps = 0;

void Log(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

// The ended game's Game End leaves a text alignment and a draw colour set.
void GameEndDraws(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    Text_SetHAlign(2);
    Text_SetVAlign(1);
    Draw_SetColour(0x0000FF);
}

// The first step of the first run asks for the restart.
void StepRestartsOnce(CInstance*, CInstance*)
{
    if (++g_switchSteps == 1) Command_GameRestart();
}

// Room 0's creation code ends the game; its keeper's Room Start then asks
// for room 1.
void CreationCodeEndsTheGame(CInstance*, CInstance*)
{
    objtest::Log().push_back("room0 creation code");
    Run_GameEndBuiltin(4);
}
void RoomStartGoesOn(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    Command_RoomGoto(1);
}

struct RoomSwitchingTest : roomtest::TwoRoomGameTest {
    CompiledFunctionEntry roomRow{"txs_RoomCC_room0", reinterpret_cast<TCompiledFunction>(CreationCodeEndsTheGame),
                                  nullptr};

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        g_switchSteps = 0;
    }
    void Load()
    {
        objtest::ObjectDef keeper("obj_keeper", -1,
                                  {{EVENT_OTHER, OTHER_GAME_START, Log},
                                   {EVENT_OTHER, OTHER_GAME_END, GameEndDraws},
                                   {EVENT_STEP, 0, StepRestartsOnce}});
        objtest::ObjectDef plain("obj_plain", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}));
    }
    // Room 0 with CreationCodeEndsTheGame as its creation code.
    void LoadEndingCreationCode()
    {
        objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_OTHER, OTHER_ROOM_START, RoomStartGoesOn}});
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Log}});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}));
        roomCode = new CCode(0, 0);
        roomCode->m_row = &roomRow;
        Room_Get(0)->m_creationCode = roomCode;
    }
    int Count(const std::string& line) const
    {
        int n = 0;
        for (const std::string& l : objtest::Log()) n += l == line;
        return n;
    }
};

TEST_F(RoomSwitchingTest, RestartResetsTheDrawStateTheEndedGameLeft)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    Run_Frame();  // the step asks for the restart, carried out at the frame's end
    ASSERT_EQ(g_RunState.running, 1);
    // The ended game's Game End ran, then the restarted game started.
    EXPECT_EQ(Count("obj_keeper:7:3:100001"), 1);
    EXPECT_EQ(Count("obj_keeper:7:2:100001"), 2);
    EXPECT_EQ(Text_GetHAlign(), 0);
    EXPECT_EQ(Text_GetVAlign(), 0);
    EXPECT_NE(Draw_GetColour(), 0x0000FFu);
}

TEST_F(RoomSwitchingTest, RestartAnnouncesTheConnectedPadsAgain)
{
    Load();
    Gamepad_CreateSlots(0);
    Gamepad_Get(1)->SetConnected(true);
    Gamepad_Get(3)->SetConnected(true);
    ConsoleCapture consoles;
    Run_Start();
    const int32_t before = Async_PeekNextId();
    Run_Frame();
    ASSERT_EQ(g_RunState.running, 1);
    // One "gamepad discovered" for each connected pad, none for the others.
    EXPECT_EQ(Async_PeekNextId(), before + 2);
    // A room change is no restart: nothing is announced.
    Command_RoomGotoNext();
    Run_Frame();
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Async_PeekNextId(), before + 2);
    Gamepad_Shutdown();
    Async_ClearRequests();
}

// The game ends at the end of the frame: Room Start still runs in the room
// whose creation code ended it, but a room change it asks for is refused as
// in any event of an ending game, and room 1 never starts.
TEST_F(RoomSwitchingTest, GameEndInCreationCodeRefusesARoomChangeFromRoomStart)
{
    LoadEndingCreationCode();
    ConsoleCapture consoles;
    Run_Start();
    EXPECT_EQ(Count("room0 creation code"), 1);
    EXPECT_EQ(Count("obj_keeper:7:4:100001"), 1);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game\n"),
              std::string::npos);
    Run_Frame();
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 0);  // room 1's instance was never made
    EXPECT_EQ(g_ExitCode, 4);
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
}

}  // namespace
