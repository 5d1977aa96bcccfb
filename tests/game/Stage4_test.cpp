// Stage 4's controller: the schedule with idle spawners, the rank enemy, the
// ladder topped at 4860, the mini-boss growing in from below, the side pairs
// and the extra enemy (its schedule with busy spawners, its end and the climb
// to the boss: StagesTable_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage4 : public StageScene {};

}  // namespace

// Each row met with both spawners idle starts its waves; 1600 leaves the
// secondary wave alone, 700 and 600 the primary one; no rank enemy at rank 0.
TEST_F(Stage4, ScheduleStartsEachRowInTurn)
{
    Enter(4, 4880);
    DriveRows(kStage4Schedule, true);
    EXPECT_EQ(game.Count("obj_enemy_17"), 0);
    EXPECT_EQ(Log().find("s 1600"), std::string::npos);
    EXPECT_EQ(Log().find("] 700"), std::string::npos);
    EXPECT_NE(Log().find("[+]s 700"), std::string::npos);
}

// The ladder's top band ends at 4860: 4860 itself leaves checkpoint_y, 4859
// sets it.
TEST_F(Stage4, LadderTopBandEndsAt4860)
{
    Enter(4, 4880);
    CameraTo(4861);
    for (int32_t i = 0; i < 20 && game.GlobalReal("cur_check_point") > 4859; ++i) {
        Play();
        const double p = game.GlobalReal("cur_check_point");
        EXPECT_EQ(game.GlobalReal("checkpoint_y"), p < 4860 ? 4860 : 4880) << p;
    }
    EXPECT_EQ(game.GlobalReal("checkpoint_y"), 4860);
}

// Rows 3300, 2200 and 1100 send one obj_enemy_17 at rank 10 when none is
// about; the wave starts either way.
TEST_F(Stage4, RankEnemyAtRankTen)
{
    Enter(4, 4880, {{"player_rank", 10}});
    CameraTo(3300);
    const std::vector<int32_t> rank = PlayUntilMade("obj_enemy_17");
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(Var(rank[0], "x"), 320);
    EXPECT_NEAR(Var(rank[0], "y"), 3300 - 360, 0.5);  // read in the step that made it
    PlayPast(3300);
    ClearWaveFlags();
    CameraTo(2200);
    PlayPast(2200);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 7);
    EXPECT_EQ(game.Count("obj_enemy_17"), 1);
}

// Alarm 0 (first at 2700): for a strong player a mini-boss grows in from
// below the view, also while a ship enters, sides alternating; re-armed 1800
// or, at rank 10 and without a mini-boss, 3600.
TEST_F(Stage4, MiniBossGrowsInEvenWhileTheShipEnters)
{
    Enter(4, 4880, {{"player_rank", 11}});
    EXPECT_EQ(Alarm(0), 2700 - 1);
    const double bottom = game.GlobalReal("y_camera_end");
    FireAlarm(0);
    game.Step();  // respawn still set
    std::vector<int32_t> boss = game.Instances("obj_mini_boss_1");
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_EQ(Var(boss[0], "x"), 249);
    // Made at the view's bottom + 32, scale 0.3; its own first Step has run
    // since (no scroll while the ship enters): up 0.3, grown 0.0015.
    EXPECT_NEAR(Var(boss[0], "y"), bottom + 32 - 0.3, 1e-3);
    EXPECT_NEAR(Var(boss[0], "image_xscale"), 0.3 + 0.0015, 1e-6);
    EXPECT_EQ(Alarm(0), 1800);
    FireAlarm(0);
    Play();
    boss = game.Instances("obj_mini_boss_1");
    ASSERT_EQ(boss.size(), 2u);
    EXPECT_EQ(Var(boss[1], "x"), 391);
    game.SetGlobal("player_rank", 10);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_1"), 2);
    EXPECT_EQ(Alarm(0), 3600);
}

// Alarm 1 (first at 5400): two obj_enemy_18 32 px inside the playfield's
// edges on the view's top, at any rank; none while the ship enters.
TEST_F(Stage4, SidePairsComeAtAnyRank)
{
    Enter(4, 4880);
    EXPECT_EQ(Alarm(1), 5400 - 1);
    FireAlarm(1);
    game.Step();  // respawn still set
    EXPECT_EQ(game.Count("obj_enemy_18"), 0);
    EXPECT_EQ(Alarm(1), 1800);
    const double top = game.GlobalReal("y_camera_begin");
    FireAlarm(1);
    Play();
    // Made on the view's top, each has sunk its 2 px in that step.
    const auto pair = Places("obj_enemy_18");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], std::make_pair(217.0, top + 2));
    EXPECT_EQ(pair[1], std::make_pair(423.0, top + 2));
}

// The census calls in one obj_enemy_17 (depth -10) in place of a pair.
TEST_F(Stage4, ExtraEnemyIsOneRankEnemy)
{
    Enter(4, 3600, {{"player_rank", 10}, {"game_starting", 0}});
    Play(200);
    EXPECT_EQ(game.Count("obj_enemy_17"), 0);
    Play();
    const std::vector<int32_t> extra = game.Instances("obj_enemy_17");
    ASSERT_EQ(extra.size(), 1u);
    EXPECT_EQ(Var(extra[0], "depth"), -10);
}
