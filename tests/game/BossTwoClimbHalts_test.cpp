// The stage-2 boss while the climb halts with it already in view, played
// through the harness: screen bombs in a row in the last stretch of the
// climb, then the fight at the top of the room.
#include <gtest/gtest.h>

#include <string>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;

constexpr int32_t kCheck23VkBomb = 88;  // "X"
constexpr double kCheck23Boss2Limit = 350;

bool Check23_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

// One step with the ship kept from harm.
void Check23_Step(GameHarness& game)
{
    game.SetGlobal("invincible", 1);
    game.Step();
}

bool Check23_Inside(GameHarness& game, int32_t id)
{
    const double x = game.InstanceReal(id, "x");
    const double y = game.InstanceReal(id, "y");
    return x >= game.GlobalReal("x_camera_playfield_begin") && x <= game.GlobalReal("x_camera_playfield_end") &&
           y >= game.GlobalReal("y_camera_begin") && y <= game.GlobalReal("y_camera_end");
}

}  // namespace

// Four screen bombs back to back while the view's top is 60, 50 or 40 px
// from the top of the room: the boss, already in view, counts down to its
// charge in the halts. The charge waits for the top, and there the boss
// fights in view and its death ends the stage. Before, the charge began in a
// halt and the boss, no longer steered once the climb went on, flew on out of
// the view (or stood at a corner the view left behind): it never came back
// and the stage could not end.
TEST(GameCheck23_Boss2ClimbHalts, BombsInARowBeforeTheTopLeaveTheStageAbleToEnd)
{
    for (const double top : {60.0, 50.0, 40.0}) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check23_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("level", 2);
        game.SetGlobal("checkpoint_y", 480);
        game.SetGlobal("game_starting", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check23_StepUntilRoom(game, room_level_2, 300)) << top;
        game.SetGlobal("bombs", 5);
        const int32_t boss = game.Instances("obj_boss_2").at(0);
        for (int32_t i = 0; i < 2000 && game.GlobalReal("y_camera_begin") > top; ++i) Check23_Step(game);
        ASSERT_LE(game.GlobalReal("y_camera_begin"), top);
        ASSERT_EQ(game.GlobalReal("respawn"), 0);
        bool chargedBeforeTop = false;
        for (int32_t bomb = 0; bomb < 4; ++bomb) {
            game.KeyDown(kCheck23VkBomb);
            Check23_Step(game);
            game.KeyUp(kCheck23VkBomb);
            Check23_Step(game);
            ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1) << top << " bomb " << bomb;
            for (int32_t i = 0; i < 400 && game.Count("obj_bomb_nucleo") > 0; ++i) {
                Check23_Step(game);
                if (game.GlobalReal("y_camera_begin") > 0 && game.InstanceReal(boss, "is_attacking") == 1)
                    chargedBeforeTop = true;
            }
        }
        // The boss's countdown ran out in the halts.
        EXPECT_LE(game.InstanceReal(boss, "attack_timer"), 0) << top;
        EXPECT_FALSE(chargedBeforeTop) << top;
        for (int32_t i = 0; i < 2000 && game.GlobalReal("y_camera_begin") > 0; ++i) Check23_Step(game);
        ASSERT_LE(game.GlobalReal("y_camera_begin"), 0);
        // At the top it charges, fights in view, and its death ends the stage.
        bool charged = false;
        bool alwaysInside = true;
        for (int32_t i = 0; i < 600; ++i) {
            Check23_Step(game);
            charged = charged || game.InstanceReal(boss, "is_attacking") == 1;
            alwaysInside = alwaysInside && Check23_Inside(game, boss);
        }
        EXPECT_TRUE(charged) << top;
        EXPECT_TRUE(alwaysInside) << top;
        game.SetGlobal("hit_count_boss_2", kCheck23Boss2Limit);
        for (int32_t i = 0; i < 400 && game.GlobalReal("boss_is_destroyed") != 1; ++i) Check23_Step(game);
        EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1) << top;
        EXPECT_EQ(game.ErrorLines(), "") << top;
    }
}
