// The stage-5 boss: its bob on the eased curve, the burst of ten rotating
// crosses, the aimed spread and the dive.
#include <cmath>

#include "BossTest.h"

namespace {

class Boss5 : public BossScene {};

TEST_F(Boss5, BobsOnTheEasedCurve)
{
    game.SetGlobal("player_rank", 11);  // the first burst, which halts the bob, comes later
    const int32_t boss = Place(obj_boss_5, 320, 78);
    const struct {
        int32_t step;
        double y;
    } bob[] = {{1, 80}, {2, 84.08}, {76, 113.07}, {151, 123.30}, {300, 130.00}};
    int32_t at = 0;
    for (const auto& b : bob) {
        game.Step(b.step - at);
        at = b.step;
        EXPECT_NEAR(Get(boss, "y"), b.y, 0.005) << b.step;
    }
}

// Ten volleys at Steps 202 to 292, each a cross at cur_dir and its quarter
// turns; the burst ends at Step 293.
TEST_F(Boss5, CrossVolleysOfTheFirstBurst)
{
    const int32_t boss = Place(obj_boss_5, 320, -32);
    int32_t at = 0;
    for (int32_t n = 0; n < 10; ++n) {
        std::vector<int32_t> cross;
        const int32_t took = StepsUntil("obj_bomb_2", cross, 300);
        ASSERT_GT(took, 0);
        at += took;
        EXPECT_EQ(at, 202 + 10 * n);
        EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_5_fire);
        // cur_dir has moved on by 2 since the volley; it wrapped to 0 at Step 181.
        const double dir = Get(boss, "cur_dir") - 2;
        EXPECT_EQ(dir, 2.0 * (at - 182)) << at;
        ASSERT_EQ(cross.size(), 4u);
        const double arms[] = {0, -180, -90, -270};
        for (size_t k = 0; k < 4; ++k) {
            const double want = std::fmod(dir + arms[k] + 720, 360);
            EXPECT_NEAR(std::fmod(Get(cross[k], "direction") + 720, 360), want, 1e-9) << at << " " << k;
            EXPECT_EQ(Get(cross[k], "cur_speed"), 1);
        }
    }
    game.Step();
    EXPECT_EQ(Get(boss, "is_shooting"), 0);
    EXPECT_EQ(Get(boss, "sprite_index"), spr_boss_5_burst);
}

// The first dive at Step 301: it homes on the ship until 16 pixels above it
// and flies back to where it was.
TEST_F(Boss5, DivesAtTheShipAndFliesBack)
{
    const int32_t boss = Place(obj_boss_5, 320, 100);
    Ship(300, 300);
    game.Step(300);
    EXPECT_EQ(Get(boss, "is_attacking"), 0);
    game.Step();
    EXPECT_EQ(Get(boss, "is_attacking"), 1);
    const double oldX = Get(boss, "old_xpos");
    const double oldY = Get(boss, "old_ypos");
    int32_t steps = 0;
    while (!(Get(boss, "is_returning") > 0.5) && steps++ < 200) game.Step();
    EXPECT_GE(Get(boss, "y"), 300 - 16 - 1e-6);
    steps = 0;
    while (Get(boss, "is_attacking") > 0.5 && steps++ < 300) game.Step();
    EXPECT_NEAR(Get(boss, "x"), oldX, 1e-5);
    EXPECT_NEAR(Get(boss, "y"), oldY, 1e-5);
    EXPECT_EQ(Get(boss, "attack_timer"), 300);
}

TEST_F(Boss5, DiesAndEndsTheStage)
{
    const int32_t boss = Place(obj_boss_5, 320, 100);
    game.Step();
    game.SetGlobal("hit_count_boss_5", 400);
    const double score = Global("score");
    game.Step(251);
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("score") - score, 1500);
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
}

}  // namespace
