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

int g_steps = 0;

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
    if (++g_steps == 1) Command_GameRestart();
}

struct RoomSwitchingTest : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        g_steps = 0;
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

}  // namespace
