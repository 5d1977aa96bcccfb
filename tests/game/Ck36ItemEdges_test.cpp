// Items and weapons at their edges: counters that hold no number, and what a
// pause does not hold (the force field's end, a capsule taken, a lost ship's
// second shots).
#include <gtest/gtest.h>

#include "ItemsTest.h"

namespace {

class Ck36ItemEdges : public ItemsScene {
protected:
    void SetUndefined(int32_t id, const char* variable)
    {
        GameHarness_Real("variable_instance_set", {testval::Num(id), testval::Str(variable), testval::Undef()});
    }
};

// A bomb whose wave count holds no number sends no wave and does not end; a
// fire hold that holds none makes no fire-rate capsule. Neither is an error.
TEST_F(Ck36ItemEdges, CountersThatHoldNoNumber)
{
    Ship(320, 300);
    Set(ship, "is_appearing", 0);
    Set(ship, "respawn_time", 300);
    Set(ship, "is_bombing", 1);
    SetUndefined(ship, "bomb_count");
    game.Step(20);
    EXPECT_EQ(Count(obj_bomb_particle), 0);
    EXPECT_EQ(Get(ship, "is_bombing"), 1);
    EXPECT_EQ(Count(obj_flash_screen), 0);

    game.SetGlobal("max_speed", 2.7);
    GameHarness_Real("variable_global_set", {testval::Str("fire_hold"), testval::Undef()});
    for (int32_t i = 0; i < 20; ++i) {
        const int32_t capsule = Make(obj_power_up_coin, 200, 100);
        const double kind = Get(capsule, "sprite_index");
        EXPECT_NE(kind, spr_capsule_rate) << i;
        EXPECT_NE(kind, spr_capsule_speed) << i;
        GameHarness_Real("instance_destroy", {testval::Num(capsule), testval::Num(0)});
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// The pause holds neither the force field's end nor a capsule's gift.
TEST_F(Ck36ItemEdges, PauseHoldsNoFieldEndAndNoGift)
{
    game.SetGlobal("pause", 1);
    const int32_t field = Make(obj_player_shield, 200, 100);
    game.Step();
    Set(field, "hit_count", 19);
    game.Step();
    EXPECT_TRUE(Exists(field));
    Set(field, "hit_count", 20);
    EXPECT_EQ(StepSounds(), 1);
    EXPECT_FALSE(Exists(field));

    Ship(320, 300);
    game.SetGlobal("bombs", 0);
    const double rank = Global("player_rank");
    const int32_t capsule = Make(obj_power_up_coin, 320, 300);
    Set(capsule, "sprite_index", spr_capsule_bomb);
    game.Step();
    EXPECT_FALSE(Exists(capsule));
    EXPECT_EQ(Global("bombs"), 1);
    EXPECT_EQ(Global("player_rank") - rank, 2);
}

// A ship lost while paused takes both second shots with it; without a ship
// the orbiting shot waits out the pause, then goes, and the piercing shot holds.
TEST_F(Ck36ItemEdges, SecondShotsOfALostShip)
{
    Ship(320, 300);
    game.SetGlobal("lives", 3);
    game.SetGlobal("pause", 1);
    Make(obj_bullet_6, 320, 300);
    Make(obj_bullet_5, 320, 284);
    GameHarness_Real("instance_destroy", {testval::Num(ship), testval::Num(1)});
    EXPECT_EQ(Count(obj_bullet_5) + Count(obj_bullet_6), 0);
}

TEST_F(Ck36ItemEdges, SecondShotsWithoutAShip)
{
    game.SetGlobal("pause", 1);
    const int32_t orbit = Make(obj_bullet_6, 320, 300);
    const int32_t pierce = Make(obj_bullet_5, 320, 284);
    game.Step(3);
    EXPECT_TRUE(Exists(orbit));
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(orbit));
    ASSERT_TRUE(Exists(pierce));
    EXPECT_EQ(Get(pierce, "y"), 284);
}

}  // namespace
