// The game played at the edges of its flow, through the harness: the last
// ship lost in the step the stage boss goes, so that the stage-end fader
// switches rooms while the game is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck11VkCoin = 53;  // "5"

bool Check11_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool Check11_Drew(const GameHarness& game, const char* text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

}  // namespace

// The last ship explodes as the boss of stage 1 is destroyed: the dying ship
// still flies out, the fader comes and switches to the next stage's intro
// while the game is over (with a coin put in meanwhile, too). The intro
// passes the game over on to the stage room, whose "GAME OVER" then runs its
// course back to the title: the intro never stands still on a black screen.
TEST(GameCheck11Play, LastShipLostAsTheBossGoesEndsTheGame)
{
    for (const bool coin : {false, true}) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check11_StepUntilRoom(game, room_title, 10));
        game.Step();
        // The boss fight at the top of the stage, with the last ship.
        game.SetGlobal("checkpoint_y", 360);
        game.SetGlobal("lives", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check11_StepUntilRoom(game, room_level_1, 300));
        game.Step(400);
        ASSERT_EQ(game.Count("obj_player"), 1);
        // The boss goes and the ship is hit in the same step.
        GameHarness_Real("instance_destroy", {Num(obj_boss_1)});
        game.SetGlobal("boss_is_destroyed", 1);
        GameHarness_Real("variable_instance_set",
                         {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
        int32_t frames = 0;
        for (; frames < 300 && game.GlobalReal("game_over") != 1; ++frames) game.Step();
        ASSERT_EQ(game.GlobalReal("game_over"), 1) << coin;
        if (coin) {
            game.KeyDown(kCheck11VkCoin);
            game.Step();
            game.KeyUp(kCheck11VkCoin);
            game.Step();
            ASSERT_EQ(game.GlobalReal("continue_times"), 1);
        }
        ASSERT_TRUE(Check11_StepUntilRoom(game, room_interlude, 300)) << coin;
        EXPECT_EQ(game.GlobalReal("level"), 2) << coin;
        ASSERT_TRUE(Check11_StepUntilRoom(game, room_level_2, 5)) << coin;
        game.Step(2);
        EXPECT_TRUE(Check11_Drew(game, "GAME OVER")) << coin;
        EXPECT_EQ(game.GlobalReal("continue_game"), 0) << coin;
        EXPECT_TRUE(Check11_StepUntilRoom(game, room_title, 500)) << coin;
        EXPECT_EQ(game.ErrorLines(), "") << coin;
    }
}
