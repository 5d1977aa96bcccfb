// The consolation item carrier a lost ship brings, played through the harness
// after the lives have gone up: by a continue and by an extra life.
#include <gtest/gtest.h>

#include <string>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck19VkLeft = 37;
constexpr int32_t kCheck19VkConfirm = 90;  // "Z"

bool Check19_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check19_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

// Waits for the stage's ship and for the end of its entry; false after the limit.
bool Check19_ShipReady(GameHarness& game, int32_t limit)
{
    for (int32_t i = 0; i < limit; ++i) {
        if (game.Count("obj_player") == 1 && game.GlobalReal("respawn") == 0) return true;
        game.SetGlobal("invincible", 1);
        game.Step();
    }
    return false;
}

void Check19_Kill(GameHarness& game)
{
    game.SetGlobal("invincible", 0);
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

// From the step the new ship's entry ends: a carrier within a few steps.
bool Check19_CarrierComes(GameHarness& game)
{
    for (int32_t i = 0; i < 5; ++i) {
        if (game.Count("obj_power_up") > 0) return true;
        game.SetGlobal("invincible", 1);
        game.Step();
    }
    return game.Count("obj_power_up") > 0;
}

}  // namespace

// Every ship lost brings one carrier once the next ship's entry is over, with
// no lives gained before and also after the lives have gone up: the
// continue's five ships, and a life won at a score threshold. Before, the count the carrier compares with stayed at
// its lowest, so after a continue no lost ship brought a carrier, and after
// an extra life the next loss brought none.
TEST(GameCheck19Lives, EveryLostShipBringsACarrierAfterTheLivesWentUp)
{
    // 0: no lives gained (the plain case), 1: a continue, 2: an extra life.
    for (const int32_t how : {0, 1, 2}) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check19_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("level", 1);
        game.SetGlobal("game_starting", 1);
        if (how == 1) {
            game.SetGlobal("credits", 1);
            game.SetGlobal("lives", 1);
            game.SetGlobal("game_lives", 1);
        }
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check19_StepUntilRoom(game, room_level_1, 300)) << how;
        ASSERT_TRUE(Check19_ShipReady(game, 400)) << how;
        if (how == 1) {
            Check19_Kill(game);
            for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
            ASSERT_EQ(game.GlobalReal("continue_game"), 1);
            Check19_Press(game, kCheck19VkLeft);
            Check19_Press(game, kCheck19VkConfirm);
            ASSERT_TRUE(Check19_StepUntilRoom(game, room_interlude, 5));
            ASSERT_TRUE(Check19_StepUntilRoom(game, room_level_1, 300));
            ASSERT_TRUE(Check19_ShipReady(game, 400));
            ASSERT_EQ(game.GlobalReal("lives"), 5);
        } else if (how == 2) {
            // One extra life at 30000.
            game.SetGlobal("score", 30000);
            for (int32_t i = 0; i < 5 && game.GlobalReal("lives") != 4; ++i) game.Step();
            ASSERT_EQ(game.GlobalReal("lives"), 4);
        }
        // The fresh stage (or restart) gave no carrier of its own.
        GameHarness_Real("instance_destroy", {Num(obj_power_up)});
        const double before = game.GlobalReal("lives");
        Check19_Kill(game);
        ASSERT_TRUE(Check19_StepUntilRoom(game, room_interlude, 400)) << how;
        ASSERT_TRUE(Check19_StepUntilRoom(game, room_level_1, 300)) << how;
        ASSERT_TRUE(Check19_ShipReady(game, 400)) << how;
        EXPECT_EQ(game.GlobalReal("lives"), before - 1) << how;
        EXPECT_TRUE(Check19_CarrierComes(game)) << how;
        EXPECT_EQ(game.ErrorLines(), "") << how;
    }
}
