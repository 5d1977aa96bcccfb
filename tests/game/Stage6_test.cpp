// Stage 6's controller: stage 4's build with its own waves, the rank enemies
// of the schedule, the pairs of obj_enemy_22 (side pair alarm and extra
// enemies), the mini-boss and the F3 key (its schedule with busy spawners and
// its end: StagesTable_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage6 : public StageScene {};

constexpr int32_t kStage6VkF3 = 114;

}  // namespace

// Each row met with both spawners idle starts its waves; at rank 10 rows
// 3300, 2200 and 1100 send an obj_enemy_17 while none is about.
TEST_F(Stage6, ScheduleStartsEachRowInTurn)
{
    Enter(6, 4880, {{"player_rank", 10}});
    // Up to row 3300, where the rank enemy is read in the step that made it.
    DriveRows({kStage6Schedule.begin(), kStage6Schedule.begin() + 2}, true);
    ClearWaveFlags();
    CameraTo(3300);
    const std::vector<int32_t> rank = PlayUntilMade("obj_enemy_17");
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
