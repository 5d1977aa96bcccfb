// Legacy joystick events across a follow-on game: the answer whether any
// object handles them belongs to the game that asked.
#include <SDL.h>

#include "../objects/Event_TestGame.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "sys/pads/SysJoystick.h"

namespace {

using objtest::LogEvent;
using objtest::ObjectDef;

struct InputCheckEvents : objtest::GameTest {
    SDL_Joystick* joystick = nullptr;
    int index = -1;
    void SetUp() override
    {
        GameTest::SetUp();
        Joystick_Reset();
        ASSERT_TRUE(SysJoystick_Init());
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
    }
    void TearDown() override
    {
        if (joystick) SDL_JoystickClose(joystick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        SysJoystick_Quit();
        Joystick_Reset();
        IO_ResetState();
        GameTest::TearDown();
    }
};

TEST_F(InputCheckEvents, AFollowOnGameAsksAgainWhetherItHandlesTheJoystick)
{
    // The first game has no joystick event: the question is answered no.
    ASSERT_TRUE(objtest::LoadGame({ObjectDef{"keys", -1, {{5, 'K', LogEvent}}}}));
    Create(0);
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    HandleJoystick();
    EXPECT_TRUE(objtest::Log().empty());

    // The game ends; the next one handles joystick 1's first button.
    WithList_Clear();
    Object_FreeEventLists();
    Object_FreeTable();
    IO_ResetState();
    ASSERT_TRUE(objtest::LoadGame({ObjectDef{"pad", -1, {{6, 21, LogEvent}}}}));
    Create(0);
    objtest::Log().clear();
    HandleJoystick();
    EXPECT_EQ(objtest::Log().size(), 1u);
}

}  // namespace
