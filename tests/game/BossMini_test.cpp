// The mid-bosses: the first one's growth, crossing with fans and its rings on
// the way out; the second one's descent, wait and pairs; shots that pass a
// growing one; 1,500 points when shot down, nothing when gone off screen.
#include "BossTest.h"

namespace {

using testval::Num;

class BossMini : public BossScene {};

TEST_F(BossMini, FirstGrowsInThenCrossesFiringFans)
{
    const int32_t mini = Place(obj_mini_boss_1, 455 - 64, 392);
    Set(mini, "image_xscale", 0.3);
    Set(mini, "image_yscale", 0.3);
    Set(mini, "image_alpha", 0.3);
    Set(mini, "xpositive", 1);
    game.Step();
    EXPECT_NEAR(Get(mini, "y"), 391.7, 1e-4);
    EXPECT_NEAR(Get(mini, "image_xscale"), 0.3015, 1e-6);
    // A shot passes while it grows.
    const int32_t shot = Bullet(Get(mini, "x"), Get(mini, "y"));
    game.Step();
    EXPECT_EQ(Get(mini, "hit_count"), 0);
    GameHarness_Real("instance_destroy", {Num(shot), Num(0)});
    // Full size: it rises to 150 below the top of the view, then crosses.
    Set(mini, "image_xscale", 1);
    Set(mini, "y", 152);
    game.Step(2);
    EXPECT_EQ(Get(mini, "movement"), 1);
    game.Step(2);
    EXPECT_EQ(Get(mini, "movement"), 2);  // at y 150, its alarm set to come next step
    const double x = Get(mini, "x");
    std::vector<int32_t> fan;
    EXPECT_EQ(StepsUntil("obj_bomb_6", fan, 5), 1);
    ASSERT_EQ(fan.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(Get(fan[k], "image_angle"), 230 + 45.0 * k);
        EXPECT_EQ(Get(fan[k], "cur_speed"), 2);
        EXPECT_EQ(Get(fan[k], "ystart"), Get(mini, "y") + 25);
    }
    EXPECT_LT(Get(mini, "x"), x);  // xpositive crosses to the left
    EXPECT_EQ(StepsUntil("obj_bomb_6", fan, 70), 60);
    EXPECT_EQ(Get(mini, "hit_count"), 0);
    const int32_t hit = Bullet(Get(mini, "x"), Get(mini, "y"));
    game.Step();
    EXPECT_FALSE(Exists(hit));
    EXPECT_EQ(Get(mini, "hit_count"), 5);
}

// At the far edge it leaves upwards with rings of eight, two in its life.
TEST_F(BossMini, FirstFiresAtMostTwoRingsOnItsWayOut)
{
    const int32_t mini = Place(obj_mini_boss_1, 185 + 48.5, 200);
    Set(mini, "movement", 2);
    Set(mini, "xpositive", 1);
    game.Step();
    EXPECT_EQ(Get(mini, "movement"), 3);
    std::vector<int32_t> ring;
    EXPECT_EQ(StepsUntil("obj_bomb_8", ring, 5), 1);
    EXPECT_EQ(Fresh("obj_bomb_6").size(), 0u);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_EQ(Get(ring[0], "cur_speed"), 1);
    EXPECT_EQ(Get(ring[7], "image_angle"), 316);
    EXPECT_EQ(StepsUntil("obj_bomb_8", ring, 70), 60);
    EXPECT_EQ(MadeOver("obj_bomb_8", 240), 0);
    EXPECT_EQ(Get(mini, "bomb_turn"), 0);
}

TEST_F(BossMini, SecondComesDownWaitsAndFiresPairs)
{
    game.SetGlobal("level", 2);
    const int32_t mini = Place(obj_mini_boss_2, 250, -32);
    EXPECT_EQ(Get(mini, "xpositive"), 1);
    game.Step(223);
    EXPECT_EQ(Get(mini, "movement"), 0);
    EXPECT_EQ(Fresh("obj_bomb_9").size(), 0u);
    game.Step();
    EXPECT_EQ(Get(mini, "movement"), 1);  // y 80 reached at its 224th step
    std::vector<int32_t> pair;
    EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 60), 17);  // the alarm of step 241
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(Get(pair[0], "xstart"), 240);
    EXPECT_EQ(Get(pair[1], "xstart"), 260);
    EXPECT_EQ(Get(pair[0], "direction"), 270);
    game.Step(300);
    EXPECT_GT(Get(mini, "x"), 250);  // the wait is over, drifting right
}

// Shot down: 500 and the label's 1000; gone at the side: nothing.
TEST_F(BossMini, WorthFifteenHundredWhenShotDown)
{
    for (int32_t object : {obj_mini_boss_1, obj_mini_boss_2}) {
        const int32_t mini = Place(object, 320, 150);
        const double score = Global("score");
        Set(mini, "hit_count", 50);
        game.Step();
        EXPECT_FALSE(Exists(mini)) << object;
        EXPECT_EQ(Global("score") - score, 1500) << object;
        const std::vector<int32_t> label = Fresh("obj_wave_bonus");
        ASSERT_EQ(label.size(), 1u);
        EXPECT_EQ(Get(label[0], "image_index"), 3);
    }
    const int32_t gone = Place(obj_mini_boss_2, 455 + 17, 150);
    const double score = Global("score");
    game.Step();
    EXPECT_FALSE(Exists(gone));
    EXPECT_EQ(Global("score"), score);
}

}  // namespace
