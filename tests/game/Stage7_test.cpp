// Stage 7's controller: the counter's schedule (8100 starting primary wave
// 10), the rewind, the two wall pairs of obj_wall_2 and what they hold back,
// the pairs of obj_enemy_22, the parallax layers, obj_boss_7 at 14000 and,
// after the stage, room 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

constexpr int32_t kStage7VkF1 = 112;

class Stage7 : public StageScene {
protected:
    // The walls as (x, y, side_off, image_xscale), in creation order.
    std::vector<std::vector<double>> Walls()
    {
        std::vector<std::vector<double>> out;
        for (int32_t id : game.Instances("obj_wall_2"))
            out.push_back({Var(id, "x"), Var(id, "y"), Var(id, "side_off"), Var(id, "image_xscale")});
        return out;
    }
    const std::vector<std::vector<double>> kPair = {{296, 0, 1, -1}, {346, -300, 0, 1}};
};

// count, primary_wave, secondary_wave (0: unchanged)
const std::vector<StageWaveRow> kStage7Schedule = {
    {300, 10, 5},   {1800, 10, 10},  {3200, 11, 5},   {4200, 10, 0},   {5700, 13, 9},
    {6600, 0, 9},   {7100, 14, 0},   {8100, 10, 0},   {9100, 13, 9},   {9600, 0, 9},
    {10600, 14, 0}, {11600, 14, 0},  {12600, 13, 10}, {13600, 0, 10},
};

}  // namespace

// The counter driven from row to row, each row met with both spawners idle:
// one line per primary row, for 9600's walls and for 13600's secondary wave;
// the row's waves.
TEST_F(Stage7, ScheduleStartsEachRowInTurn)
{
    Enter(7, 0);
    DriveRows(kStage7Schedule, true);
    EXPECT_EQ(game.Count("obj_enemy_22"), 0);
    EXPECT_EQ(Log(), R"(3 [+] 300
6 [+] 1800
9 [+] 3200
12 [+] 4200
15 [+] 5700
21 [+] 7100
24 [+] 8100
27 [+] 9100
30 [+] 9600
33 [+] 10600
36 [+] 11600
39 [+] 12600
42 [+] 13600
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

// 8100 starts primary wave 10 and raises its flag; the secondary wave is
// left alone.
TEST_F(Stage7, Row8100StartsPrimaryWaveTen)
{
    Enter(7, 0);
    game.SetGlobal("secondary_wave", 9);
    CounterTo(8100);
    Play(2);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 10);
    EXPECT_EQ(game.GlobalReal("is_check_point"), 1);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 9);
    EXPECT_EQ(game.GlobalReal("is_check_point_secondary"), 0);
}

// The rewind: 5000 to 4000 (the walls of 4200 come again), past the boss to
// 13990, the boss back nine steps after the new ship.
TEST_F(Stage7, NewShipRewindsTheCounter)
{
    Enter(7, 0);
    EXPECT_EQ(RewoundFrom(5000), 4000);
    EXPECT_EQ(RewoundFrom(14300), 13990);
    Play(9);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
    EXPECT_EQ(game.Count("obj_boss_7"), 1);
}

TEST_F(Stage7, BossComesOnceAt14000)
{
    Enter(7, 0);
    ExpectBossOnceAt14000("obj_boss_7", snd_music_boss_7);
}

// 4200 for a strong player: "[+] 4200", the pair of obj_enemy_22 at the
// view's top, wave 10, then the walls. While a wall stands the pair of 7100,
// the mini-boss and the side trio stay away; the waves do not.
TEST_F(Stage7, WallPairHoldsBackTheSetPieces)
{
    Enter(7, 0, {{"player_rank", 11}});
    CounterTo(4200);
    Play(2);
    const auto pair = Places("obj_enemy_22");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0], std::make_pair(192.0, 0.0));
    EXPECT_EQ(pair[1], std::make_pair(448.0, 0.0));
    EXPECT_EQ(game.GlobalReal("primary_wave"), 10);
    EXPECT_EQ(Walls(), kPair);
    EXPECT_EQ(Log(), "3 [+] 4200\n");
    GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_22)});
    ClearWaveFlags();
    CounterTo(7100);
    FireAlarm(0);
    FireAlarm(1);
    Play(2);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 14);
    EXPECT_EQ(game.Count("obj_enemy_22"), 0);
    EXPECT_EQ(game.Count("obj_mini_boss_2"), 0);
    EXPECT_EQ(game.Count("obj_enemy_7"), 0);
    EXPECT_EQ(Var(Controller(), "enemy_7_toggle"), 1);
    // 4200 met while its wave runs: "[x] ", no walls.
    GameHarness_Real("instance_destroy", {testval::Num(obj_wall_2)});
    CounterTo(4200);
    Play(2);
    EXPECT_EQ(game.Count("obj_wall_2"), 0);
    EXPECT_NE(Log().find("[x] 4200\n"), std::string::npos) << Log();
}

// 9600: while no primary wave runs, "[+] 9600" and the walls, once, also
// while paused on that count, the flag left down; while one runs, no line and
// no walls; the secondary wave either way.
TEST_F(Stage7, LateWallsComeOnceAlsoWhilePaused)
{
    Enter(7, 0);
    CounterTo(9600);
    Play(2);
    game.SetGlobal("pause", 1);
    game.Step(4);
    game.SetGlobal("pause", 0);
    EXPECT_EQ(Walls(), kPair);
    EXPECT_EQ(game.GlobalReal("is_check_point"), 0);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 9);
    EXPECT_EQ(Log(), "3 [+] 9600\n");
    GameHarness_Real("instance_destroy", {testval::Num(obj_wall_2)});
    ClearWaveFlags();
    game.SetGlobal("is_check_point", 1);
    game.SetGlobal("secondary_wave", 0);
    CounterTo(9600);
    Play(2);
    EXPECT_EQ(game.Count("obj_wall_2"), 0);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 9);
    EXPECT_EQ(Log(), "3 [+] 9600\n");
}

TEST_F(Stage7, ParallaxLayers)
{
    Enter(7, 0);
    ExpectParallaxSpeeds();
}

// After the last boss: banner frame 6, and the fader's way through the
// interlude ends in room 10.
TEST_F(Stage7, StageEndLeadsToRoomTen)
{
    Enter(7, 0);
    ExpectStageEnd(6);
    game.DrawEvents(true);
    for (int32_t i = 0; i < 2000 && game.Room() != room_credits; ++i) game.Step();
    EXPECT_EQ(game.Room(), room_credits);
    EXPECT_EQ(game.GlobalReal("level"), 8);
}

// The whole stage as played from its entry with F1 on and the spawners ending
// their waves: "[+] " at each primary row on the step of its count, "[x] "
// at 9100 while 8100's wave still runs; the counter also runs through the
// ship's entry; obj_boss_7 on the 14000th counted step.
TEST_F(Stage7, PlayedFromEntryToTheBoss)
{
    Enter(7, 0, {{"invincible", 0}});
    game.KeyDown(kStage7VkF1);
    Run();
    game.KeyUp(kStage7VkF1);
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    for (int32_t i = 0; i < 15000 && game.Count("obj_boss_7") == 0; ++i) Run();
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 13);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 10);
    EXPECT_EQ(Log(), R"(300 [+] 300
1800 [+] 1800
3200 [+] 3200
4200 [+] 4200
5700 [+] 5700
7100 [+] 7100
8100 [+] 8100
9100 [x] 9100
9600 [+] 9600
10600 [+] 10600
11600 [+] 11600
12600 [+] 12600
13600 [+] 13600
)");
    EXPECT_EQ(game.ErrorLines(), "");
}
