// Stage 5's controller: the platform, the rank enemy of 300, the alarms and
// the restart during the boss fight (its schedule, rewinds, boss and end:
// StagesTable_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage5 : public StageScene {};

}  // namespace

// 7900: the platform at (185, -220) under the enemies, once, also while the
// game is paused on that count.
TEST_F(Stage5, PlatformComesOnceAlsoWhilePaused)
{
    Enter(5, 0);
    CounterTo(7900);
    Play(2);
    game.SetGlobal("pause", 1);
    game.Step(4);
    game.SetGlobal("pause", 0);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 7900);
    const std::vector<int32_t> platform = game.Instances("obj_platform_1");
    ASSERT_EQ(platform.size(), 1u);
    EXPECT_EQ(Var(platform[0], "x"), 185);
    EXPECT_NEAR(Var(platform[0], "y"), -220, 1);
}

// 300 has no primary wave: at rank 10 it sends an obj_enemy_17 at (320, 0)
// while no primary wave runs, none while one does; its secondary wave either
// way; no line.
TEST_F(Stage5, RankEnemyAt300OnlyWhileNoPrimaryWaveRuns)
{
    Enter(5, 0, {{"player_rank", 10}});
    game.SetGlobal("is_check_point", 1);
    CounterTo(300);
    Play(2);
    EXPECT_EQ(game.Count("obj_enemy_17"), 0);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 8);
    ClearWaveFlags();
    CounterTo(300);
    Play(2);
    const auto rank = Places("obj_enemy_17");
    ASSERT_EQ(rank.size(), 1u);
    EXPECT_EQ(rank[0], std::make_pair(320.0, 0.0));
    EXPECT_EQ(Log(), "");
}

// Alarm 0: the mini-boss for a strong player, re-armed 1800, else 2700;
// Alarm 1: the side pair of obj_enemy_18 at (217, 0) and (423, 0).
TEST_F(Stage5, MiniBossAndSidePairAlarms)
{
    Enter(5, 0, {{"player_rank", 11}});
    EXPECT_EQ(Alarm(0), 1800 - 1);
    EXPECT_EQ(Alarm(1), 900 - 1);
    FireAlarm(0);
    FireAlarm(1);
    Play();
    const auto boss = Places("obj_mini_boss_2");
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_EQ(boss[0], std::make_pair(249.0, -32.0 + 0.5));  // made at -32, then its own first Step
    EXPECT_EQ(Alarm(0), 1800);
    const auto pair = Places("obj_enemy_18");
    ASSERT_EQ(pair.size(), 2u);
    // Made at y 0, each has sunk its 2 px in that step.
    EXPECT_EQ(pair[0], std::make_pair(217.0, 2.0));
    EXPECT_EQ(pair[1], std::make_pair(423.0, 2.0));
    EXPECT_EQ(Alarm(1), 900);
    game.SetGlobal("player_rank", 10);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_2"), 1);
    EXPECT_EQ(Alarm(0), 2700);
}

// Re-entered during a boss fight at 14200 (boss_is_alive kept): resumed at
// 13001 without a boss; no census or extra-enemy count, the boss's carriers
// from the top centre once the ship's entry is over.
TEST_F(Stage5, RestartDuringTheBossFight)
{
    Enter(5, 14200, {{"boss_is_alive", 1}, {"player_rank", 10}});
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 13002);
    EXPECT_EQ(game.Count("obj_boss_5"), 0);
    EXPECT_EQ(game.Count("obj_power_up"), 0);
    Play();
    EXPECT_EQ(Places("obj_power_up"), (std::vector<std::pair<double, double>>{{320, 0}}));
    Play(250);
    EXPECT_EQ(Var(Controller(), "extra_enemy_timer"), 0);
    EXPECT_EQ(game.Count("obj_enemy_17"), 0);
}
