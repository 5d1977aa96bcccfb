// Stage 6's controller: stage 4's build with its own waves, the pairs of
// obj_enemy_22 (side pair alarm and extra enemies), the F3 key and the stage
// end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage6 : public StageScene {};

// position, primary_wave, secondary_wave (0: the row has none)
const std::vector<StageWaveRow> kStage6Schedule = {
    {4850, 12, 9}, {4400, 1, 9}, {3300, 1, 5}, {2800, 12, 5}, {2200, 6, 10},
    {1600, 6, 0},  {1100, 12, 9}, {700, 0, 7},  {600, 0, 7},
};

constexpr int32_t kStage6VkF3 = 114;

}  // namespace

// The climb driven from row to row with spawners that never finish: "[+] "
// and "[+]s " at 4850, "[x] " and "[x]s " after; the waves of 4850 kept.
TEST_F(Stage6, ScheduleWithBusySpawners)
{
    Enter(6, 4880);
    DriveRows(kStage6Schedule, false);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 12);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 9);
    EXPECT_EQ(Log(), R"(6 [+] 4850
6 [+]s 4850
7 [x] 4850
7 [x]s 4850
8 [x] 4850
8 [x]s 4850
14 [x] 4400
14 [x]s 4400
15 [x] 4400
15 [x]s 4400
16 [x] 4400
16 [x]s 4400
22 [x] 3300
22 [x]s 3300
23 [x] 3300
23 [x]s 3300
24 [x] 3300
24 [x]s 3300
30 [x] 2800
30 [x]s 2800
31 [x] 2800
31 [x]s 2800
32 [x] 2800
32 [x]s 2800
38 [x] 2200
38 [x]s 2200
39 [x] 2200
39 [x]s 2200
40 [x] 2200
40 [x]s 2200
46 [x] 1600
47 [x] 1600
48 [x] 1600
54 [x] 1100
54 [x]s 1100
55 [x] 1100
55 [x]s 1100
56 [x] 1100
56 [x]s 1100
62 [x]s 700
63 [x]s 700
64 [x]s 700
70 [x]s 600
71 [x]s 600
72 [x]s 600
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

// Each row met with both spawners idle starts its waves; at rank 10 rows
// 3300, 2200 and 1100 send an obj_enemy_17 while none is about.
TEST_F(Stage6, ScheduleStartsEachRowInTurn)
{
    Enter(6, 4880, {{"player_rank", 10}});
    // Up to row 3300, where the rank enemy is read in the step that made it.
    DriveRows({kStage6Schedule.begin(), kStage6Schedule.begin() + 2}, true);
    ClearWaveFlags();
    CameraTo(3300);
    std::vector<int32_t> rank;
    for (int32_t i = 0; i < 20 && rank.empty(); ++i) {
        Play();
        rank = game.Instances("obj_enemy_17");
    }
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(Var(rank[0], "x"), 320);
    EXPECT_NEAR(Var(rank[0], "y"), 3300 - 360, 0.5);
    PlayPast(3300);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 1);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 5);
    DriveRows({kStage6Schedule.begin() + 3, kStage6Schedule.end()}, true);
    EXPECT_EQ(game.Instances("obj_enemy_17"), rank);
}

// Alarm 1: two obj_enemy_22 at x 192 and 448 on the view's top edge, even
// with some about; the extra enemies, due while one is about, send none.
TEST_F(Stage6, SidePairsAndExtraPairsOfEnemy22)
{
    Enter(6, 3600, {{"player_rank", 10}, {"game_starting", 0}});
    const double top = game.GlobalReal("y_camera_begin");
    FireAlarm(1);
    game.Step();
    EXPECT_EQ(game.Count("obj_enemy_22"), 0);  // the ship still entering
    EXPECT_EQ(Alarm(1), 1800);
    // One about that loops inside the playfield for the next 400 steps.
    game.Create("obj_enemy_22", 420, 3000);
    FireAlarm(1);
    Play();
    // Each of a pair has taken its first loop step: 2 cos(0.01) px inwards,
    // 2 sin(0.025) px down.
    auto expectPair = [](std::pair<double, double> at, double x, double y, double inwards) {
        EXPECT_NEAR(at.first, x + inwards * 2 * std::cos(0.01), 1e-3) << x;
        EXPECT_NEAR(at.second, y + 2 * std::sin(0.025), 1e-3) << x;
    };
    const auto pair = Places("obj_enemy_22");
    ASSERT_EQ(pair.size(), 3u);
    expectPair(pair[1], 192, top, 1);
    expectPair(pair[2], 448, top, -1);
    // The extra-enemy timer runs out with obj_enemy_22 about: none, reset.
    Play(200);
    EXPECT_EQ(game.Count("obj_enemy_22"), 3);
    EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 0);
    GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_22)});
    Play(200);
    EXPECT_EQ(game.Count("obj_enemy_22"), 0);
    Play();
    const double extraTop = game.GlobalReal("y_camera_begin");  // as the step read it
    const auto extra = Places("obj_enemy_22");
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra[0], std::make_pair(192.0, extraTop));
    EXPECT_EQ(extra[1], std::make_pair(448.0, extraTop));
}

// Alarm 0 as stage 4's: nothing at rank 10, re-armed 3600; a mini-boss at 11.
TEST_F(Stage6, MiniBossAlarm)
{
    Enter(6, 4880, {{"player_rank", 10}});
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_1"), 0);
    EXPECT_EQ(Alarm(0), 3600);
    game.SetGlobal("player_rank", 11);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_1"), 1);
    EXPECT_EQ(Alarm(0), 1800);
}

// F3 (stages 5 to 7): rank 50 and 400 coins.
TEST_F(Stage6, F3RaisesRankAndCoins)
{
    Enter(6, 4880);
    game.KeyDown(kStage6VkF3);
    game.Step();
    game.KeyUp(kStage6VkF3);
    EXPECT_EQ(game.GlobalReal("player_rank"), 50);
    EXPECT_EQ(game.GlobalReal("bullet_coins"), 400);
}

TEST_F(Stage6, StageEndShowsBannerFrameFive)
{
    Enter(6, 360);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    ExpectStageEnd(5);
    EXPECT_EQ(game.ErrorLines(), "");
}
