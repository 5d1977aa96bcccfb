// The stage-3 and stage-6 bosses: the way down to y 80, the eased sweep and
// its swap step, the aimed volley, the pairs spread by the burst frame, and
// the stage-6 boss's wait for the fight.
#include <cmath>

#include "BossTest.h"

namespace {

class Boss3 : public BossScene {};

// scp_ease kind 2 from 80 to 130 over 300 steps.
double Boss3_Eased(double t) { return 80 + 50 * std::sqrt(1 - (t / 300 - 1) * (t / 300 - 1)); }

TEST_F(Boss3, ComesDownThenSweepsWithASwapStep)
{
    const int32_t boss = Place(obj_boss_3, 320, 40);
    game.Step(19);
    EXPECT_EQ(Get(boss, "y"), 78);
    EXPECT_EQ(Get(boss, "movement"), 0);
    game.Step();
    EXPECT_EQ(Get(boss, "y"), 80);  // the sweep already ran, at time 0
    EXPECT_EQ(Get(boss, "movement"), 1);
    double x = Get(boss, "x");
    game.Step();
    EXPECT_NEAR(Get(boss, "y"), Boss3_Eased(1), 1e-4);
    EXPECT_NEAR(Get(boss, "x"), x + 0.01, 1e-4);
    game.Step(298);
    EXPECT_NEAR(Get(boss, "y"), Boss3_Eased(299), 1e-4);
    x = Get(boss, "x");
    const double y = Get(boss, "y");
    game.Step();  // the swap step
    EXPECT_EQ(Get(boss, "x"), x);
    EXPECT_EQ(Get(boss, "y"), y);
    EXPECT_EQ(Get(boss, "start"), 130);
    EXPECT_EQ(Get(boss, "dest"), 80);
}

// Three shots aimed level with the ship, off by up to 80, 160 and 240 pixels;
// none without a ship.
TEST_F(Boss3, AimedVolleyEveryHundredTwentySteps)
{
    Place(obj_boss_3, 320, 100);
    game.Step();
    EXPECT_EQ(Fresh("obj_bomb_11").size(), 0u);
    DestroyAll(obj_boss_3);
    const int32_t boss = Place(obj_boss_3, 320, 100);
    Ship(320, 300);
    game.Step();
    const std::vector<int32_t> volley = Fresh("obj_bomb_11");
    ASSERT_EQ(volley.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const double dir = Get(volley[k], "direction") * M_PI / 180;
        // Where the shot's line meets the ship's row, 198 pixels below it.
        const double offset = std::cos(dir) / -std::sin(dir) * (300 - Get(volley[k], "ystart"));
        EXPECT_LE(std::fabs(offset), 80.0 * (k + 1) + 1e-6) << k;
        EXPECT_EQ(Get(volley[k], "cur_speed"), 2);
    }
    EXPECT_EQ(Get(boss, "i"), 4);
    EXPECT_EQ(MadeOver("obj_bomb_11", 119), 0);
    EXPECT_EQ(MadeOver("obj_bomb_11", 1), 3);
}

// The pair's offset and angle both grow with the frame of the burst sprite.
TEST_F(Boss3, PairsSpreadByTheBurstFrame)
{
    const int32_t boss = Place(obj_boss_3, 320, 78);
    std::vector<int32_t> pair;
    EXPECT_EQ(StepsUntil("obj_bomb_4", pair, 250), 201);
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_3_burst);
    for (int32_t n = 0; n < 4; ++n) {
        if (n > 0) {
            EXPECT_EQ(StepsUntil("obj_bomb_4", pair, 20), 15);
        }
        ASSERT_EQ(pair.size(), 2u);
        const double bx = Get(boss, "x");
        const double spread = Get(pair[0], "direction") - 270;
        EXPECT_GE(spread, 0);
        EXPECT_NEAR(Get(pair[0], "xstart"), bx + 20 + spread, 1e-4);
        EXPECT_NEAR(Get(pair[1], "xstart"), bx - 20 - spread, 1e-4);
        EXPECT_NEAR(Get(pair[1], "direction"), 270 - spread, 1e-4);
        EXPECT_NEAR(Get(pair[0], "ystart"), Get(boss, "y") + 20, 1e-4);
    }
    EXPECT_EQ(StepsUntil("obj_bomb_4", pair, 20), 15);
    game.Step();
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_3);
}

// Without the fight announced the stage-6 boss neither moves nor fires; its
// hit limit already runs.
TEST_F(Boss3, StageSixWaitsForTheFight)
{
    const int32_t boss = Place(obj_boss_6, 320, -48);
    Ship(320, 300);
    game.Step(130);
    EXPECT_EQ(Get(boss, "y"), -48);
    EXPECT_EQ(Fresh("obj_bomb_11").size(), 0u);
    game.SetGlobal("boss_is_alive", 1);
    game.Step();
    EXPECT_EQ(Get(boss, "y"), -46);
    std::vector<int32_t> volley;
    EXPECT_EQ(StepsUntil("obj_bomb_11", volley, 120), 110);  // the alarm kept its rhythm
    ASSERT_EQ(volley.size(), 3u);
    // Fired before the step moved the boss on its sweep.
    EXPECT_NEAR(Get(volley[0], "ystart"), Get(boss, "y") + 15, 0.5);
    game.SetGlobal("hit_count_boss_6", 450);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 1);
    EXPECT_EQ(Get(boss, "image_blend"), 8421504);
}

TEST_F(Boss3, StageSixDestroyResetsTheSpawnTimer)
{
    const int32_t boss = Place(obj_boss_6, 320, 100);
    game.SetGlobal("spawn_timer_level", 77);
    game.Step();
    Set(boss, "is_alive", 0);
    game.Step();
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("spawn_timer_level"), 0);
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
}

}  // namespace
