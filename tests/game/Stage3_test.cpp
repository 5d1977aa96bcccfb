// Stage 3's controller: the wall pair and what it holds back, and the alarms
// (its schedule, rewind, boss, parallax layers and end: StagesTable_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage3 : public StageScene {};

}  // namespace

// 4200 for a strong player: the pair of obj_enemy_12 and then the walls, one
// mirrored at the view's top, one 300 px above it. While a wall stands, the
// wall-tested pair of 7100, the mini-boss and the side trio stay away (the
// alarms re-arm, the trio keeps its side), the waves do not.
TEST_F(Stage3, WallPairHoldsBackTheSetPieces)
{
    Enter(3, 0, {{"player_rank", 11}});
    CounterTo(4200);
    Play(2);
    EXPECT_EQ(game.Count("obj_enemy_12"), 2);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 10);
    const std::vector<int32_t> walls = game.Instances("obj_wall");
    ASSERT_EQ(walls.size(), 2u);
    const double expected[2][4] = {{296, 0, 1, -1}, {346, -300, 0, 1}};  // x, y, side_off, image_xscale
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Var(walls[i], "x"), expected[i][0]) << i;
        EXPECT_NEAR(Var(walls[i], "y"), expected[i][1], 0.5) << i;
        EXPECT_EQ(Var(walls[i], "side_off"), expected[i][2]) << i;
        EXPECT_EQ(Var(walls[i], "image_xscale"), expected[i][3]) << i;
    }
    GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_12)});
    ClearWaveFlags();
    CounterTo(7100);
    Play(2);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 8);
    EXPECT_EQ(game.Count("obj_enemy_2") + game.Count("obj_enemy_12"), 0);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_2"), 0);
    EXPECT_EQ(Alarm(0), 1800);
    FireAlarm(1);
    Play();
    EXPECT_EQ(game.Count("obj_enemy_7"), 0);
    EXPECT_EQ(Alarm(1), 900);
    EXPECT_EQ(Var(Controller(), "enemy_7_toggle"), 1);
    // Row 4200 met while its wave runs: "[x] ", no walls.
    GameHarness_Real("instance_destroy", {testval::Num(obj_wall)});
    CounterTo(4200);
    Play(2);
    EXPECT_EQ(game.Count("obj_wall"), 0);
    EXPECT_NE(Log().find("[x] 4200\n"), std::string::npos) << Log();
    // The walls gone, the pair of 7100 comes.
    ClearWaveFlags();
    CounterTo(7100);
    Play(2);
    EXPECT_EQ(game.Count("obj_enemy_2"), 2);
}

// The alarms without a wall: the mini-boss (obj_mini_boss_2 at (249, -32),
// depth -10) below count 13000 for a strong player; the carriers from the
// top centre, two at once if need be, every 1200 or 2400 steps by rank.
TEST_F(Stage3, MiniBossAndCarrierAlarms)
{
    Enter(3, 0, {{"player_rank", 11}});
    EXPECT_EQ(Alarm(0), 1800 - 1);
    EXPECT_EQ(Alarm(1), 900 - 1);
    EXPECT_EQ(Alarm(2), 2400 - 1);
    FireAlarm(0);
    Play();
    const std::vector<int32_t> boss = game.Instances("obj_mini_boss_2");
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_EQ(Var(boss[0], "x"), 249);
    EXPECT_EQ(Var(boss[0], "y"), -32 + 0.5);  // made at -32, then its own first Step (no scroll)
    EXPECT_EQ(Var(boss[0], "depth"), -10);
    game.SetGlobal("spawn_timer_level", 13000);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_2"), 1);
    game.SetGlobal("player_rank", 10);
    FireAlarm(0);
    Play();
    EXPECT_EQ(Alarm(0), 2700);

    for (int32_t i = 1; i <= 2; ++i) {
        FireAlarm(2);
        Play();
        EXPECT_EQ(game.Count("obj_power_up"), i);
        EXPECT_EQ(Alarm(2), 1200);
    }
    // The glow made at (320, 0) has followed its carrier's first Step down 0.3.
    EXPECT_EQ(Places("obj_power_up_effect").at(0).first, 320.0);
    EXPECT_NEAR(Places("obj_power_up_effect").at(0).second, 0.3, 1e-3);
    game.SetGlobal("boss_is_dying", 1);
    FireAlarm(2);
    Play();
    EXPECT_EQ(game.Count("obj_power_up"), 2);
}
