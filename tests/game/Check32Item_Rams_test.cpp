// An item carrier over the ship and its force field at once: the force field
// takes the contact and ends, the ship is unharmed, and the carrier pays its
// 100 points, its explosion and its capsule once.
#include <gtest/gtest.h>

#include "ItemsTest.h"

namespace {

class Check32ItemRams : public ItemsScene {};

TEST_F(Check32ItemRams, CarrierOverShipAndForceFieldPaysOnce)
{
    game.SetGlobal("pause", 1);
    Ship();
    game.SetGlobal("respawn", 0);
    game.SetGlobal("invincible", 0);
    const int32_t shield = Make(obj_player_shield, 320, 300);
    const int32_t carrier = Make(obj_power_up, 320, 300);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(carrier));
    EXPECT_EQ(Global("score") - score, 100);
    EXPECT_EQ(Count(obj_power_up_coin), 1);
    EXPECT_EQ(Count(obj_explosion_big), 1);
    // The force field took the contact: it ends, the ship is unharmed.
    EXPECT_EQ(Get(ship, "is_alive"), 1);
    EXPECT_EQ(Get(shield, "is_alive"), 0);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(shield));
    EXPECT_EQ(Global("score") - score, 100);
}

// Every weapon over one carrier in the same step: each sets its is_alive, the
// carrier goes in its next step and pays once.
TEST_F(Check32ItemRams, CarrierUnderEveryWeaponPaysOnce)
{
    game.SetGlobal("pause", 1);
    const int32_t carrier = Make(obj_power_up, 320, 120);
    for (int32_t weapon : {obj_bullet_1, obj_bullet_2, obj_bullet_4, obj_bullet_5, obj_bullet_6, obj_bomb_particle})
        Make(weapon, 320, 120, "enemies");
    const double score = Global("score");
    game.Step();
    ASSERT_TRUE(Exists(carrier));
    EXPECT_EQ(Get(carrier, "is_alive"), 0);
    // The main shots are used up by the hit; the others fly on.
    EXPECT_EQ(Count(obj_bullet_1) + Count(obj_bullet_2) + Count(obj_bullet_4), 0);
    EXPECT_EQ(Count(obj_bullet_5) + Count(obj_bullet_6) + Count(obj_bomb_particle), 3);
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_FALSE(Exists(carrier));
    EXPECT_EQ(Global("score") - score, 100);
    EXPECT_EQ(Count(obj_power_up_coin), 1);
    EXPECT_EQ(Count(obj_explosion_big), 1);
    EXPECT_EQ(Global("is_power_up"), 0);
}

}  // namespace
