// The ship's weapons and items in the real first stage where two rules meet:
// the last ship lost in the middle of a screen bomb, and two capsules taken
// in one step.
#include <gtest/gtest.h>

#include "Game_AssetIds.h"
#include "StagePlay.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

using namespace stage_play;

class Ck34WeapPlay : public StagePlayTest {
protected:
    int32_t Ck34Capsule(int32_t kind)
    {
        const int32_t capsule = static_cast<int32_t>(GameHarness_Real(
            "instance_create_layer",
            {Num(Get(Ship(), "x")), Num(Get(Ship(), "y")), Str("battlefield"), Num(obj_power_up_coin)}));
        Set(capsule, "sprite_index", kind);
        return capsule;
    }
};

// The bomb's waves come only from the ship's running steps: lost with its
// last ship, the bomb sends no more and its core stays, still clearing the
// enemy shots, through the continue screen. The continue's new entry has no
// core or particle left, climbs again once the ship has flown in, and its
// ship bombs anew from the stock the lost bomb left.
TEST_F(Ck34WeapPlay, LastShipLostMidBombLeavesTheCoreToTheContinue)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("lives", 1);
    game.SetGlobal("credits", 2);
    game.SetGlobal("continue_times", 2);
    game.SetGlobal("bombs", 2);
    Press(kVkBomb);
    ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1);
    game.Step(40);  // three waves out
    ASSERT_EQ(game.GlobalReal("bombs"), 1);
    game.SetGlobal("invincible", 0);
    Set(Ship(), "is_alive", 0);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) {
        game.Step();
        EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1) << i;
    }
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    EXPECT_EQ(Ship(), kNoone);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);
    // No fourth wave: the particles in flight reached the core and went.
    game.Step(60);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    // An enemy shot on the continue screen goes at the core's next flash.
    const int32_t shot = static_cast<int32_t>(
        GameHarness_Real("instance_create_layer",
                         {Num(250), Num(game.GlobalReal("y_camera_begin") + 100), Str("enemies"), Num(obj_bomb_1)}));
    Set(shot, "speed", 0);
    Set(shot, "cur_speed", 0);
    game.Step(7);
    EXPECT_FALSE(Exists(shot));
    // "Yes": the stage again, without the old bomb.
    Press(kVkLeft);
    game.Step();
    Press(kVkFire);
    ASSERT_TRUE(UntilRoom(room_interlude, 5));
    ASSERT_TRUE(UntilRoom(room_level_1, 400));
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 0);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 0);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") > 0.5; ++i) game.Step();
    game.Step();
    EXPECT_GT(game.GlobalReal("view_speed"), 0);
    EXPECT_EQ(game.GlobalReal("bombs"), 1);
    Press(kVkBomb);
    EXPECT_EQ(game.GlobalReal("bombs"), 0);
    EXPECT_EQ(Get(Ship(), "is_bombing"), 1);
    EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
    EXPECT_EQ(game.Count("obj_bomb_particle"), 4);
    // The controller, which steps before the ship, holds the climb from the next step.
    game.Step();
    EXPECT_EQ(game.GlobalReal("view_speed"), 0);
}

// Two capsules on the ship in one step: each gives its gift and its rank,
// the bombs past any stock; a speed and a rate capsule together give both.
TEST_F(Ck34WeapPlay, TwoCapsulesInOneStepGiveBoth)
{
    StartStage(1, room_level_1);
    ASSERT_TRUE(ShipReady());
    game.SetGlobal("invincible", 1);
    game.SetGlobal("bombs", 9);
    const double rank = game.GlobalReal("player_rank");
    const int32_t first = Ck34Capsule(spr_capsule_bomb);
    const int32_t second = Ck34Capsule(spr_capsule_bomb);
    game.Step();
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_EQ(game.GlobalReal("bombs"), 11);
    EXPECT_NEAR(game.GlobalReal("player_rank") - rank, 4, 1e-9);
    Ck34Capsule(spr_capsule_speed);
    Ck34Capsule(spr_capsule_rate);
    game.Step();
    EXPECT_EQ(game.Count("obj_power_up_coin"), 0);
    EXPECT_DOUBLE_EQ(game.GlobalReal("max_speed"), 2.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 8);
    EXPECT_NEAR(game.GlobalReal("player_rank") - rank, 8, 1e-9);
    // At the caps a capsule of either kind changes nothing more.
    Ck34Capsule(spr_capsule_speed);
    Ck34Capsule(spr_capsule_rate);
    game.Step();
    EXPECT_DOUBLE_EQ(game.GlobalReal("max_speed"), 2.7);
    EXPECT_EQ(game.GlobalReal("fire_hold"), 8);
    // The faster ship: 2.7 pixels a step to the right (positions are single precision).
    const double x = Get(Ship(), "x");
    game.KeyDown(kVkRight);
    game.Step();
    game.KeyUp(kVkRight);
    EXPECT_NEAR(Get(Ship(), "x") - x, 2.7, 1e-4);
}

}  // namespace
