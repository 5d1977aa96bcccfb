// The stage-2 boss: its ring by rank, its pairs, and the corner charge with
// its attack animation and the flight back.
#include <cmath>

#include "BossTest.h"

namespace {

class Boss2 : public BossScene {};

TEST_F(Boss2, RingOfSixteenBySpeedOfRank)
{
    for (const auto& [rank, speed] : {std::pair{0.0, 2.0}, std::pair{11.0, 3.0}}) {
        game.SetGlobal("player_rank", rank);
        Place(obj_boss_2, 320, 100);
        game.Step();
        const std::vector<int32_t> ring = Fresh("obj_bomb_5");
        ASSERT_EQ(ring.size(), 16u) << rank;
        for (size_t k = 0; k < ring.size(); ++k) {
            EXPECT_EQ(Get(ring[k], "image_angle"), 1 + 22.5 * k) << rank;
            EXPECT_EQ(Get(ring[k], "cur_speed"), speed) << rank;
        }
        DestroyAll(obj_boss_2);
        DestroyAll(obj_enemy_shot_parent);
    }
}

// Five pairs 20 pixels apart straight down, 15 steps apart, the first on the
// 201st active step; the boss stands still meanwhile.
TEST_F(Boss2, BurstOfFivePairs)
{
    const int32_t boss = Place(obj_boss_2, 320, 100);
    Set(boss, "attack_timer", 10000);  // no charge in the way
    std::vector<int32_t> pair;
    EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 300), 201);
    ASSERT_EQ(pair.size(), 2u);
    const double x = Get(boss, "x");
    EXPECT_EQ(Get(pair[0], "xstart"), x - 10);
    EXPECT_EQ(Get(pair[1], "xstart"), x + 10);
    for (int32_t shot : pair) {
        EXPECT_EQ(Get(shot, "direction"), 270);
        EXPECT_EQ(Get(shot, "depth"), -1000);
        EXPECT_EQ(Get(shot, "cur_speed"), 2);
    }
    for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 20), 15);
    EXPECT_EQ(Get(boss, "x"), x);
    EXPECT_EQ(Get(boss, "is_shooting"), 0);
}

// From x 320 or more the charge heads for the bottom-left corner, else the
// right one; the animation's rounded last frame sends it back to where it
// started, and the next charge waits 300 steps.
TEST_F(Boss2, ChargeToTheFarCornerAndBack)
{
    for (const auto& [x, cornerX] : {std::pair{330.0, 185.0 + 64}, std::pair{300.0, 455.0 - 64}}) {
        const int32_t boss = Place(obj_boss_2, x, 100);
        Set(boss, "attack_timer", 0);
        game.Step();
        EXPECT_EQ(Get(boss, "destination_x"), cornerX) << x;
        EXPECT_EQ(Get(boss, "destination_y"), 360 - 32) << x;
        const double oldX = Get(boss, "old_xpos");
        const double oldY = Get(boss, "old_ypos");
        int32_t steps = 0;
        while (Get(boss, "sprite_index") != spr_boss_2_attack && steps++ < 200) game.Step();
        EXPECT_NEAR(Get(boss, "x"), cornerX + (cornerX < 320 ? 1 : -1), 1e-6) << x;  // slid one pixel
        EXPECT_NEAR(Get(boss, "y"), 328, 1e-6) << x;
        steps = 0;
        while (!(Get(boss, "is_returning") > 0.5) && steps++ < 100) game.Step();
        EXPECT_LT(steps, 100) << x;
        EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_2) << x;
        steps = 0;
        while (Get(boss, "is_attacking") > 0.5 && steps++ < 300) game.Step();
        EXPECT_NEAR(Get(boss, "x"), oldX, 1e-5) << x;
        EXPECT_NEAR(Get(boss, "y"), oldY, 1e-5) << x;
        EXPECT_EQ(Get(boss, "attack_timer"), 300) << x;
        EXPECT_EQ(Get(boss, "xchange"), 0) << x;
        DestroyAll(obj_boss_2);
        DestroyAll(obj_enemy_shot_parent);
    }
}

// Dying: the sway stops, every shot (the rings go on) is cleared in the step
// it is made, and the boss is gone after 251 steps.
TEST_F(Boss2, DyingFreezesItAndClearsItsShots)
{
    const int32_t boss = Place(obj_boss_2, 320, 100);
    game.Step(5);
    game.SetGlobal("hit_count_boss_2", 350);
    game.Step();
    const double x = Get(boss, "x");
    Fresh("obj_explosion_big");
    EXPECT_EQ(MadeOver("obj_bomb_5", 240), 0);  // cleared in the step they are made
    EXPECT_EQ(Get(boss, "x"), x);
    game.Step(10);
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
}

}  // namespace
