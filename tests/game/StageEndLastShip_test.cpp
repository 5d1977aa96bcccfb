// The last ship lost as a stage's boss goes, played through the harness: the
// dying ship still flies out and the fader takes the game on to the next
// stage with its continue screen or its game over.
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

constexpr int32_t kLastShipVkLeft = 37;  // onto "SIM"
constexpr int32_t kLastShipVkConfirm = 90;  // "Z"

bool LastShip_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool LastShip_Drew(const GameHarness& game, const char* text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void LastShip_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

// Stage 1's boss fight with the last ship and `credits`; the boss goes and
// the ship is hit in one step.
void LastShip_LoseAsTheBossGoes(GameHarness& game, double credits)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(LastShip_StepUntilRoom(game, room_title, 10));
    game.Step();
    game.SetGlobal("checkpoint_y", 360);
    game.SetGlobal("lives", 1);
    game.SetGlobal("credits", credits);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(LastShip_StepUntilRoom(game, room_level_1, 300));
    game.Step(400);
    ASSERT_EQ(game.Count("obj_player"), 1);
    GameHarness_Real("instance_destroy", {Num(obj_boss_1)});
    game.SetGlobal("boss_is_destroyed", 1);
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

}  // namespace

// The next stage comes up with no ship while none is left: not during its
// continue screen, not under its "GAME OVER". A continue then brings the ship
// with the new lives. Before, the new stage's start made a ship whatever the
// lives, which flew and fought under the countdown and the game-over text.
TEST(GameCheck21Shell_LastShip, NextStageComesWithoutAShip)
{
    for (const double credits : {0.0, 2.0}) {
        GameHarness game;
        LastShip_LoseAsTheBossGoes(game, credits);
        ASSERT_TRUE(LastShip_StepUntilRoom(game, room_level_2, 800)) << credits;
        game.Step(60);
        EXPECT_EQ(game.Count("obj_player"), 0) << credits;
        EXPECT_EQ(game.GlobalReal("lives"), 0) << credits;
        EXPECT_EQ(game.GlobalReal("level"), 2) << credits;
        if (credits == 0) {
            EXPECT_TRUE(LastShip_Drew(game, "GAME OVER"));
            EXPECT_TRUE(LastShip_StepUntilRoom(game, room_title, 500));
        } else {
            ASSERT_TRUE(LastShip_Drew(game, "CONTINUE [2] ?"));
            LastShip_Press(game, kLastShipVkLeft);
            LastShip_Press(game, kLastShipVkConfirm);
            ASSERT_TRUE(LastShip_StepUntilRoom(game, room_interlude, 5));
            ASSERT_TRUE(LastShip_StepUntilRoom(game, room_level_2, 300));
            game.Step(5);
            EXPECT_EQ(game.Count("obj_player"), 1);
            EXPECT_EQ(game.GlobalReal("lives"), 5);
            EXPECT_EQ(game.GlobalReal("level"), 2);
        }
        EXPECT_EQ(game.ErrorLines(), "") << credits;
    }
}

// A continue taken while the fader darkens over the stage just won: the
// fader, carried into the stage intro, advances the level once at black and
// the game goes on in the next stage with the continue's ships.
TEST(GameCheck21Shell_LastShip, ContinueTakenUnderTheFaderGoesOnToTheNextStage)
{
    GameHarness game;
    LastShip_LoseAsTheBossGoes(game, 2);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") == 0; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.Count("obj_fader"), 1);
    LastShip_Press(game, kLastShipVkLeft);
    LastShip_Press(game, kLastShipVkConfirm);
    ASSERT_TRUE(LastShip_StepUntilRoom(game, room_interlude, 5));
    ASSERT_TRUE(LastShip_StepUntilRoom(game, room_level_2, 600));
    game.Step(5);
    EXPECT_EQ(game.GlobalReal("level"), 2);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 0);
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.Count("obj_fader"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}
