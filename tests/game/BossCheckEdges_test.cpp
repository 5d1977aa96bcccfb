// Boss edge cases no other test reaches: the stage-5 cross's turn past 360
// and its limit falling back with the rank, the second mid-boss's first pair,
// a launch period of the last boss while the ship returns, and a cannon that
// outlives its boss.
#include "BossTest.h"

namespace {

using testval::Num;

class BossCheckEdges : public BossScene {};

// cur_dir runs 356, 358, 360, 0, 2: the wrap only comes once past 360.
// A limit that falls from 500 to 400 with the rank starts the death sequence
// at the next step of a counter already at 450.
TEST_F(BossCheckEdges, StageFiveTurnWrapAndLimitByRank)
{
    game.SetGlobal("player_rank", 11);
    const int32_t boss = Place(obj_boss_5, 320, 100);
    Set(boss, "movement", 1);
    Set(boss, "cur_dir", 356);
    game.SetGlobal("hit_count_boss_5", 450);
    for (double want : {358.0, 360.0, 0.0, 2.0}) {
        game.Step();
        EXPECT_EQ(Get(boss, "cur_dir"), want);
    }
    EXPECT_EQ(Global("boss_is_dying"), 0);
    game.SetGlobal("player_rank", 10);
    game.Step();
    EXPECT_EQ(Global("boss_is_dying"), 1);
}

// The alarm runs from the step after creation, every 60 steps; the first
// pair comes with the first alarm after the mid-boss is down (20 steps at
// 0.5 from y 70 to 80), at (x - 10, y + 10) and (x + 10, y + 10).
TEST_F(BossCheckEdges, SecondMidBossFirstPairAfterComingDown)
{
    const int32_t mini = Place(obj_mini_boss_2, 250, 70);
    std::vector<int32_t> pair;
    EXPECT_EQ(StepsUntil("obj_bomb_9", pair, 200), 61);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(Get(pair[0], "xstart"), 240);
    EXPECT_EQ(Get(pair[1], "xstart"), 260);
    EXPECT_EQ(Get(pair[0], "ystart"), Get(mini, "y") + 10);
    EXPECT_EQ(Get(pair[0], "direction"), 270);
}

// While the ship returns a launch period launches nothing and launching_new
// stands; its 200 steps still run. Once the return ends the next flyer goes
// at once and the rest 25 steps apart, within what is left of the period.
TEST_F(BossCheckEdges, LaunchPeriodWhileTheShipReturns)
{
    const int32_t boss = Place(obj_boss_7, 320, 80);
    DestroyAll(obj_boss_7_canon);
    Set(boss, "movement", 1);
    const int32_t ship = Ship(320, 300);
    // The ship keeps the global in step with its own return.
    Set(ship, "is_respawn", 1);
    Set(ship, "respawn_time", 0);
    game.SetGlobal("respawn", 1);
    game.Step();
    EXPECT_EQ(Get(boss, "is_launching"), 1);
    game.Step(50);
    EXPECT_EQ(Get(boss, "launching_new"), 0);
    EXPECT_EQ(Fresh("obj_boss_7_fly").size(), 0u);
    Set(ship, "respawn_time", 300);
    game.SetGlobal("respawn", 0);
    game.Step();
    EXPECT_EQ(Fresh("obj_boss_7_fly").size(), 1u);
    EXPECT_EQ(Get(boss, "launching_time"), 52);
    game.Step(148);
    EXPECT_EQ(Get(boss, "is_launching"), 0);
    EXPECT_EQ(Fresh("obj_boss_7_fly").size(), 3u);
}

// During the boss's death sequence the player's shots leave a cannon alone
// and the bomb's particles still wear it down; the boss's end leaves a
// standing cannon in place, and it fires again.
TEST_F(BossCheckEdges, CannonThroughAndAfterTheBossDeath)
{
    const int32_t boss = Place(obj_boss_7, 320, 80);
    const int32_t left = static_cast<int32_t>(Get(boss, "canon_left"));
    Ship(320, 300);
    game.Step(2);
    game.SetGlobal("hit_count_boss_7", 500);
    game.Step();
    ASSERT_EQ(Global("boss_is_dying"), 1);
    game.Step();  // the boss stands still from here; the cannon follows a step behind
    const double x = Get(left, "x");
    const double y = Get(left, "y");
    const int32_t shot = Bullet(x, y);
    game.Step();
    EXPECT_EQ(Get(left, "hit_count"), 0);
    GameHarness_Real("instance_destroy", {Num(shot), Num(0)});
    const int32_t particle = game.Create("obj_bomb_particle", x, y, -10);
    game.Step();
    EXPECT_GE(Get(left, "hit_count"), 1);
    GameHarness_Real("instance_destroy", {Num(particle), Num(0)});
    Fresh("obj_bomb_12");
    game.Step(246);
    EXPECT_TRUE(Exists(boss));  // the sequence's 250th step
    game.Step();
    EXPECT_FALSE(Exists(boss));
    EXPECT_EQ(Global("boss_is_dying"), 0);
    ASSERT_TRUE(Exists(left));
    EXPECT_EQ(Get(left, "x"), x);
    EXPECT_EQ(Get(left, "y"), y);
    EXPECT_EQ(Fresh("obj_bomb_12").size(), 0u);  // held while the boss died
    EXPECT_GT(MadeOver("obj_bomb_12", 121), 0);
}

}  // namespace
