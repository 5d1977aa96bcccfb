// Stage 3's controller: the counter's schedule, the rewind after a new ship,
// the wall pair and what it holds back, the alarms, the parallax layers, the
// boss at 14000 and the stage end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

// Rows of the screen between the HUD's top and bottom lines.
constexpr int32_t kStage3RowsFrom = 45;
constexpr int32_t kStage3RowsTo = 340;
constexpr uint32_t kStage3Black = 0xFF000000u;

using Stage3Columns = std::vector<std::vector<uint32_t>>;

// The downward shift (0 to 40 px) that best lays the pictures of the first
// columns over the second, scored on the pixels that show something.
int32_t Stage3_Shift(const Stage3Columns& before, const Stage3Columns& after)
{
    int32_t best = -1;
    size_t bestMatches = 0;
    for (int32_t s = 0; s <= 40; ++s) {
        size_t matches = 0;
        for (size_t c = 0; c < before.size(); ++c)
            for (size_t y = 0; y + s < after[c].size(); ++y)
                matches += before[c][y] != kStage3Black && before[c][y] == after[c][y + s];
        if (matches > bestMatches) {
            bestMatches = matches;
            best = s;
        }
    }
    return best;
}

class Stage3 : public StageScene {};

// count, primary_wave, secondary_wave (0: unchanged)
const std::vector<StageWaveRow> kStage3Schedule = {
    {300, 10, 6},  {1800, 10, 2}, {3200, 1, 6},  {4200, 10, 0},  {5700, 10, 7},  {5900, 0, 7},   {7100, 8, 0},  {8100, 9, 0},
    {9100, 10, 7}, {9500, 0, 7},  {10600, 1, 0}, {11000, 0, 6},  {11600, 8, 0},  {12600, 10, 7}, {13000, 0, 2},
};

}  // namespace

// The counter driven from row to row, each row met with both spawners idle:
// one line per primary row (and for 13000's secondary wave), the row's waves.
TEST_F(Stage3, ScheduleStartsEachRowInTurn)
{
    Enter(3, 0);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 1);
    DriveRows(kStage3Schedule, true);
    EXPECT_EQ(Log(), R"(3 [+] 300
6 [+] 1800
9 [+] 3200
12 [+] 4200
15 [+] 5700
21 [+] 7100
24 [+] 8100
27 [+] 9100
33 [+] 10600
39 [+] 11600
42 [+] 12600
45 [+] 13000
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

// The rewind after a new ship: to the start of the counter's segment (one of
// 2000 from 4000), 13990 past the boss; the boss comes back ten steps later.
TEST_F(Stage3, NewShipRewindsTheCounter)
{
    Enter(3, 0);
    const std::pair<double, double> cases[] = {
        {1000, 0}, {1001, 1000}, {5000, 4000}, {5999, 4000}, {6001, 6000}, {14000, 13000}, {14001, 13990}};
    for (const auto& [from, to] : cases) EXPECT_EQ(RewoundFrom(from), to) << from;
    Play(8);
    EXPECT_EQ(game.Count("obj_boss_3"), 0);
    Play();
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
    EXPECT_EQ(game.Count("obj_boss_3"), 1);
}

TEST_F(Stage3, BossComesOnceAt14000)
{
    Enter(3, 0);
    ExpectBossOnceAt14000("obj_boss_3", snd_music_boss);
}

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

// The four layers at 2.5, 1.5, 0.8 and 0.5 px a step, 0 while paused and back
// at once; on screen the nearest layer moves five times as far as the floor.
TEST_F(Stage3, ParallaxLayersMoveApart)
{
    Enter(3, 0, {}, true);
    ExpectParallaxSpeeds();

    // Each layer alone: how far its picture moves down in 8 steps, read on
    // every sixteenth column but the ship's, between the HUD's lines.
    auto column = [&]() {
        Stage3Columns out;
        for (int32_t x = 4; x < 640; x += 16) {
            if (x > 290 && x < 350) continue;
            out.emplace_back();
            for (int32_t y = kStage3RowsFrom; y < kStage3RowsTo; ++y) out.back().push_back(StageTest_GuiPixel(game, x, y));
        }
        return out;
    };
    auto shown = [&](const char* only) {
        for (const char* layer : {"parallax_1", "parallax_2", "parallax_3", "parallax_floor", "frame"})
            GameHarness_Real("layer_set_visible", {testval::Num(GameHarness_Real("layer_get_id", {testval::Str(layer)})),
                                                   testval::Num(std::string(layer) == only)});
    };
    double moved[2];
    const char* pair[2] = {"parallax_1", "parallax_floor"};
    for (int32_t i = 0; i < 2; ++i) {
        shown(pair[i]);
        game.Step();
        const Stage3Columns before = column();
        game.Step(8);
        moved[i] = Stage3_Shift(before, column());
    }
    // 8 x 2.5 and 8 x 0.5, within a pixel of the picture's rounding.
    EXPECT_NEAR(moved[0], 20, 1);
    EXPECT_NEAR(moved[1], 4, 1);
}

// The boss destroyed: banner frame 2, the fader at depth -999.
TEST_F(Stage3, StageEndShowsBannerFrameTwo)
{
    Enter(3, 0);
    ExpectStageEnd(2);
    EXPECT_EQ(game.ErrorLines(), "");
}
