// From the title to the continue screen: the first stage with no lives left,
// two credits and two continues, so the stage opens its continue screen.
#pragma once

#include <gtest/gtest.h>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

inline void ContinueScreen_Open(GameHarness& game)
{
    GameHarness_Real("room_goto", {testval::Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    game.SetGlobal("credits", 2);
    game.SetGlobal("continue_times", 2);
    game.SetGlobal("lives", 0);
    game.SetGlobal("continue_game", 1);
}
