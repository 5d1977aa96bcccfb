// Stage 4's controller: primary and secondary waves side by side with their
// own log lines, the rank enemy, the ladder topped at 4860, the mini-boss
// growing in from below, the side pairs, the extra enemy and the stage end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

constexpr int32_t kStage4VkF1 = 112;

class Stage4 : public StageScene {};

// position, primary_wave, secondary_wave (0: the row has none)
const std::vector<StageWaveRow> kStage4Schedule = {
    {4850, 8, 7}, {4300, 9, 7},  {3800, 8, 7},  {3300, 9, 5}, {2800, 10, 5},
    {2200, 7, 6}, {1600, 9, 0},  {1100, 10, 6}, {700, 0, 7},  {600, 0, 7},
};

}  // namespace

// The climb driven from row to row with spawners that never finish: "[+] "
// and "[+]s " at 4850, then "[x] " and "[x]s " on every later step of a row,
// the waves of 4850 kept.
TEST_F(Stage4, ScheduleWithBusySpawners)
{
    Enter(4, 4880);
    DriveRows(kStage4Schedule, false);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 8);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 7);
    EXPECT_EQ(Log(), R"(6 [+] 4850
6 [+]s 4850
7 [x] 4850
7 [x]s 4850
8 [x] 4850
8 [x]s 4850
14 [x] 4300
14 [x]s 4300
15 [x] 4300
15 [x]s 4300
16 [x] 4300
16 [x]s 4300
22 [x] 3800
22 [x]s 3800
23 [x] 3800
23 [x]s 3800
24 [x] 3800
24 [x]s 3800
30 [x] 3300
30 [x]s 3300
31 [x] 3300
31 [x]s 3300
32 [x] 3300
32 [x]s 3300
38 [x] 2800
38 [x]s 2800
39 [x] 2800
39 [x]s 2800
40 [x] 2800
40 [x]s 2800
46 [x] 2200
46 [x]s 2200
47 [x] 2200
47 [x]s 2200
48 [x] 2200
48 [x]s 2200
54 [x] 1600
55 [x] 1600
56 [x] 1600
62 [x] 1100
62 [x]s 1100
63 [x] 1100
63 [x]s 1100
64 [x] 1100
64 [x]s 1100
70 [x]s 700
71 [x]s 700
72 [x]s 700
78 [x]s 600
79 [x]s 600
80 [x]s 600
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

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
    std::vector<int32_t> rank;
    for (int32_t i = 0; i < 20 && rank.empty(); ++i) {
        Play();
        rank = game.Instances("obj_enemy_17");
    }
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

TEST_F(Stage4, StageEndShowsBannerFrameThree)
{
    Enter(4, 360);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    ExpectStageEnd(3);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The whole climb as played from the stage's entry with F1 on and the
// spawners ending their waves: "[+] " and "[+]s " on the first step of each
// row's position, "[x] " and "[x]s " on the steps it still holds, up to the
// boss at the top.
TEST_F(Stage4, ClimbedFromEntryToTheBoss)
{
    Enter(4, 4880, {{"invincible", 0}});
    game.KeyDown(kStage4VkF1);
    Run();
    game.KeyUp(kStage4VkF1);
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    for (int32_t i = 0; i < 13000 && !game.GlobalReal("boss_is_alive"); ++i) Run();
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 360);
    EXPECT_EQ(game.GlobalReal("checkpoint_y"), 360);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 10);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 7);
    const std::string golden = GoldenLog("stage4_climb.log");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(Log(), golden);
    EXPECT_EQ(game.ErrorLines(), "");
}
