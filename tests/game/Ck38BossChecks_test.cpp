// The last boss's launch period with no ship about, a flyer and a mid-boss
// that leave the screen in the step that beats them, and the first mid-boss's
// whole road from below the view to out through its top.
#include "BossTest.h"

namespace Ck38Boss {

class Ck38BossChecks : public BossScene {
protected:
    // The last boss without its cannons, one step before a downward sweep
    // begins at y 80.
    int32_t Ck38BossAtTheTop()
    {
        const int32_t boss = Place(obj_boss_7, 320, 100);
        DestroyAll(obj_boss_7_canon);
        Set(boss, "start", 280);
        Set(boss, "dest", 80);
        Set(boss, "time", 399);
        Set(boss, "movement", 1);
        game.Step(2);  // the last step of the upward sweep, then the swap
        return boss;
    }
};

// With no ship the period launches nothing but runs its 200 steps, and
// launching_new keeps falling; a burst that falls due during it waits, and
// its first pair comes in the step after the period ends.
TEST_F(Ck38BossChecks, LaunchPeriodWithoutAShipRunsOutAndHoldsTheBurst)
{
    const int32_t boss = Ck38BossAtTheTop();
    game.Step();
    EXPECT_EQ(Get(boss, "y"), 80);
    ASSERT_EQ(Get(boss, "is_launching"), 1);
    Set(boss, "shooting_timer", 150);
    Fresh("obj_boss_7_fly");
    Fresh("obj_bomb_7");
    EXPECT_EQ(MadeOver("obj_boss_7_fly", 198), 0);
    EXPECT_EQ(Fresh("obj_bomb_7").size(), 0u);
    EXPECT_EQ(Get(boss, "is_launching"), 1);
    EXPECT_EQ(Get(boss, "launching_new"), -199);
    EXPECT_EQ(Get(boss, "is_shooting"), 1);
    game.Step();
    EXPECT_EQ(Get(boss, "is_launching"), 0);
    EXPECT_EQ(Get(boss, "launching_count"), 0);
    EXPECT_EQ(Fresh("obj_bomb_7").size(), 0u);
    EXPECT_EQ(Get(boss, "y"), 80);
    game.Step();
    EXPECT_EQ(Fresh("obj_bomb_7").size(), 2u);
    EXPECT_NEAR(Get(boss, "y"), 80.5, 1e-9);  // the sweep goes on, no second period
    EXPECT_EQ(Get(boss, "is_launching"), 0);
}

// Leaving wins over being shot down in the same step: no points, no
// explosion, no label. Shot down in view, each pays once.
TEST_F(Ck38BossChecks, LeavingInTheStepThatBeatsItPaysNothing)
{
    const double score = Global("score");
    const int32_t fly = Place(obj_boss_7_fly, 320, 369);
    Set(fly, "direction", 270);
    Set(fly, "hit_count", 5);
    const int32_t mini = Place(obj_mini_boss_2, 500, 100);
    Set(mini, "movement", 1);
    Set(mini, "hit_count", 50);
    Fresh("obj_explosion_big");
    game.Step();
    EXPECT_FALSE(Exists(fly));
    EXPECT_FALSE(Exists(mini));
    EXPECT_EQ(Global("score"), score);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 0u);
    EXPECT_EQ(game.Count("obj_wave_bonus"), 0);

    const int32_t fly2 = Place(obj_boss_7_fly, 320, 100);
    Set(fly2, "hit_count", 5);
    const int32_t mini2 = Place(obj_mini_boss_2, 320, 100);
    Set(mini2, "movement", 1);
    Set(mini2, "hit_count", 50);
    game.Step();
    EXPECT_EQ(Global("score") - score, 50 + 500 + 1000);
    EXPECT_EQ(Fresh("obj_explosion_big").size(), 2u);
    EXPECT_EQ(game.Count("obj_wave_bonus"), 1);
}

// From the right-hand edge: 467 steps growing, rising to 150 below the top,
// crossing left with a fan of three every 60 steps from its first crossing
// step, two rings of eight on its way up at the far side, then fans again
// while it drifts on and rises out through the top without points.
TEST_F(Ck38BossChecks, FirstMidBossRoadFromBelowToOutThroughTheTop)
{
    const int32_t mini = Place(obj_mini_boss_1, 391, 392);
    for (const char* v : {"image_xscale", "image_yscale", "image_alpha"}) Set(mini, v, 0.3);
    Set(mini, "xpositive", 1);
    const double score = Global("score");
    int32_t phaseAt[4] = {0, -1, -1, -1};
    int32_t fansCrossing = 0, rings = 0, fansLeaving = 0;
    int32_t n = 0;
    Fresh("obj_bomb_6");
    Fresh("obj_bomb_8");
    for (; n < 3000 && Exists(mini); ++n) {
        game.Step();
        const int32_t fan = static_cast<int32_t>(Fresh("obj_bomb_6").size());
        rings += static_cast<int32_t>(Fresh("obj_bomb_8").size());
        if (phaseAt[3] < 0) fansCrossing += fan;
        else fansLeaving += fan;
        if (!Exists(mini)) break;
        const int32_t m = static_cast<int32_t>(Get(mini, "movement"));
        ASSERT_TRUE(m >= 0 && m <= 3);
        if (phaseAt[m] < 0) phaseAt[m] = n + 1;
    }
    EXPECT_EQ(phaseAt[1], 468);
    EXPECT_EQ(phaseAt[2], 671);
    EXPECT_EQ(phaseAt[3], 986);
    EXPECT_EQ(fansCrossing, 6 * 3);  // alarms at 672, 732, ..., 972
    EXPECT_EQ(rings, 2 * 8);
    // Fans come back once it drifts on (those created beyond the playfield's
    // edge leave at once).
    EXPECT_GT(fansLeaving, 0);
    EXPECT_NEAR(n, 1894, 2);
    EXPECT_EQ(Global("score"), score);
}

}  // namespace Ck38Boss
