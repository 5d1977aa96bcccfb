// Stage 1's boss fight and a pause: the wait between its secondary waves
// stands still while the game is paused, so that a pause taken while one of
// them runs does not cut it off and hold back every later one.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;

// The title reached, then stage 1 entered at the top of the room (the boss
// fight on from the first step) with F1's invincibility on.
void Check29StageEnterTop(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_title);
    game.Step(20);
    game.SetGlobal("checkpoint_y", 360);
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("respawn", 0);
    game.SetGlobal("initialized", 1);
    game.SetGlobal("invincible", 1);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step();
    ASSERT_EQ(game.Room(), room_level_1);
    game.DrawEvents(false);
}

// Steps with the ship's entry over until the secondary flag reads `flag`
// (at most `limit` steps); false if it never does.
bool Check29StagePlayUntilSecondary(GameHarness& game, double flag, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i) {
        if (game.GlobalReal("is_check_point_secondary") == flag) return true;
        game.SetGlobal("respawn", 0);
        game.Step();
    }
    return game.GlobalReal("is_check_point_secondary") == flag;
}

double Check29StageBossWaveTimer(GameHarness& game)
{
    const int32_t controller = game.Instances("obj_level_1").at(0);
    return game.InstanceReal(controller, "enemy_4_timer");
}

}  // namespace

// A pause of 900 steps taken 50 steps into a secondary wave of the fight: the
// wait stands still through it, the wave ends once play goes on, and the
// next expiry starts the next wave 3.
TEST(Check29StageBossWaves, PauseInASecondaryWaveHoldsTheWait)
{
    GameHarness game;
    Check29StageEnterTop(game);
    ASSERT_TRUE(Check29StagePlayUntilSecondary(game, 1, 10));
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 3);
    for (int32_t i = 0; i < 50; ++i) {
        game.SetGlobal("respawn", 0);
        game.Step();
    }
    ASSERT_EQ(game.GlobalReal("is_check_point_secondary"), 1);
    const double wait = Check29StageBossWaveTimer(game);
    game.SetGlobal("pause", 1);
    for (int32_t i = 0; i < 900; ++i) {
        game.SetGlobal("respawn", 0);
        game.Step();
    }
    EXPECT_EQ(Check29StageBossWaveTimer(game), wait);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 3);
    game.SetGlobal("pause", 0);

    // The wave ends well before the next expiry, which starts the next one.
    ASSERT_TRUE(Check29StagePlayUntilSecondary(game, 0, static_cast<int32_t>(wait) - 1));
    ASSERT_TRUE(Check29StagePlayUntilSecondary(game, 1, 800));
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 3);
    EXPECT_EQ(game.ErrorLines(), "");
}
