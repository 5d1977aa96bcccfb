// Stage 2's controller: its schedule of waves and carriers, the challenge
// pairs, the mini-boss dropping in from above, the side trios and the stage
// end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage2 : public StageScene {};

// One row of the schedule as the test drives to it: the waves it sets (0:
// unchanged) or the carrier it sends (x; 0: none).
struct Stage2Row {
    int32_t at;
    int32_t primary;
    int32_t secondary;
    int32_t carrierX;
};

const Stage2Row kStage2Schedule[] = {
    {4850, 7, 0, 0}, {4744, 0, 0, 224}, {4200, 8, 0, 0}, {3944, 0, 0, 416}, {3700, 9, 0, 0},  {3304, 0, 0, 224},
    {3300, 5, 1, 0}, {2800, 7, 4, 0},   {2568, 0, 0, 416}, {2000, 8, 4, 0}, {1928, 0, 0, 224}, {1600, 5, 1, 0},
    {1500, 7, 1, 0}, {1224, 0, 0, 416}, {1000, 8, 1, 0},   {552, 0, 0, 320},
};

}  // namespace

// The climb driven from row to row, each row met with both spawners idle:
// "[+] " on the first step of a wave position and "[x] " on the others, the
// row's waves, and one carrier at each carrier position on the view's top.
TEST_F(Stage2, ScheduleStartsEachRowInTurn)
{
    Enter(2, 4880);
    double primary = 0;
    double secondary = 0;
    for (const Stage2Row& row : kStage2Schedule) {
        ClearWaveFlags();
        game.SetGlobal("is_power_up", 0);
        for (int32_t object : {obj_power_up, obj_power_up_effect})
            GameHarness_Real("instance_destroy", {testval::Num(object)});
        CameraTo(row.at);
        PlayPast(row.at);
        if (row.primary) primary = row.primary;
        if (row.secondary) secondary = row.secondary;
        EXPECT_EQ(game.GlobalReal("primary_wave"), primary) << row.at;
        EXPECT_EQ(game.GlobalReal("secondary_wave"), secondary) << row.at;
        if (row.carrierX == 0) {
            EXPECT_EQ(game.Count("obj_power_up"), 0) << row.at;
            continue;
        }
        const auto carrier = Places("obj_power_up");
        ASSERT_EQ(carrier.size(), 1u) << row.at;
        EXPECT_EQ(carrier[0].first, row.carrierX) << row.at;
        // The first at the view's top edge as read, the others rounded.
        EXPECT_NEAR(carrier[0].second, row.at - 360, row.at == 4744 ? 0.5 : 0) << row.at;
        EXPECT_EQ(Places("obj_power_up_effect").size(), 1u) << row.at;
    }
    EXPECT_EQ(Log(), R"(6 [+] 4850
7 [x] 4850
8 [x] 4850
22 [+] 4200
23 [x] 4200
24 [x] 4200
38 [+] 3700
39 [x] 3700
40 [x] 3700
54 [+] 3300
55 [x] 3300
56 [x] 3300
62 [+] 2800
63 [x] 2800
64 [x] 2800
78 [+] 2000
79 [x] 2000
80 [x] 2000
94 [+] 1600
95 [x] 1600
96 [x] 1600
102 [+] 1500
103 [x] 1500
104 [x] 1500
118 [+] 1000
119 [x] 1000
120 [x] 1000
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

// Challenge pairs for a strong player: two of the row's kind at x 256 and 384
// on the view's top edge, depth -10; none while an obj_enemy_12 or an
// obj_enemy_2 is about, though the wave still starts.
TEST_F(Stage2, ChallengePairsComeWhileNoneIsAbout)
{
    Enter(2, 4880, {{"player_rank", 11}});
    CameraTo(3700);
    PlayPast(3700);
    const std::vector<int32_t> pair = game.Instances("obj_enemy_12");
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(Var(pair[0], "x"), 256);
    EXPECT_EQ(Var(pair[1], "x"), 384);
    EXPECT_NEAR(Var(pair[0], "y"), 3700 - 360, 0.5);
    for (int32_t id : pair) EXPECT_EQ(Var(id, "depth"), -10);
    // 1500's kind is obj_enemy_2: held back by the obj_enemy_12 still about.
    ClearWaveFlags();
    CameraTo(1500);
    PlayPast(1500);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 7);
    EXPECT_EQ(game.Count("obj_enemy_2"), 0);
    EXPECT_EQ(game.Count("obj_enemy_12"), 2);
    // With the field clear it comes.
    GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_12)});
    ClearWaveFlags();
    CameraTo(1500);  // 1500 once more
    PlayPast(1500);
    EXPECT_EQ(game.Count("obj_enemy_2"), 2);
    EXPECT_EQ(game.Count("obj_enemy_12"), 0);
}

// Rank 10 is not enough for a pair; the wave comes all the same.
TEST_F(Stage2, NoChallengePairAtRankTen)
{
    Enter(2, 4880, {{"player_rank", 10}});
    CameraTo(3700);
    PlayPast(3700);
    EXPECT_EQ(game.GlobalReal("primary_wave"), 9);
    EXPECT_EQ(game.Count("obj_enemy_12"), 0);
}

// Alarm 0, first at 2700: an obj_mini_boss_2 32 px above the view on the
// playfield's left for a strong player, every 1800 steps; for the others
// nothing, every 3600.
TEST_F(Stage2, MiniBossDropsInOnTheLeft)
{
    Enter(2, 4880, {{"player_rank", 11}});
    EXPECT_EQ(Alarm(0), 2700 - 1);
    EXPECT_EQ(Alarm(1), 5400 - 1);
    for (int32_t i = 0; i < 2; ++i) {
        const double top = game.GlobalReal("y_camera_begin");
        FireAlarm(0);
        Play();
        const std::vector<int32_t> boss = game.Instances("obj_mini_boss_2");
        ASSERT_EQ(boss.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(Var(boss[i], "x"), 249);
        EXPECT_EQ(Var(boss[i], "y"), top - 32);
        EXPECT_EQ(Var(boss[i], "depth"), -10);
        EXPECT_EQ(Alarm(0), 1800);
    }
    game.SetGlobal("player_rank", 10);
    FireAlarm(0);
    Play();
    EXPECT_EQ(game.Count("obj_mini_boss_2"), 2);
    EXPECT_EQ(Alarm(0), 3600);
}

// Alarm 1: three obj_enemy_7 beside the playfield, first on the left, then on
// the right; a run held back by a pause sends nothing and keeps the side.
TEST_F(Stage2, SideTriosAlternateAndAHeldRunKeepsTheSide)
{
    Enter(2, 4880);
    const int32_t level = Controller();
    EXPECT_EQ(Var(level, "enemy_7_toggle"), 1);
    double top = game.GlobalReal("y_camera_begin");
    FireAlarm(1);
    Play();
    EXPECT_EQ(Alarm(1), 1800);
    std::vector<int32_t> trio = game.Instances("obj_enemy_7");
    ASSERT_EQ(trio.size(), 3u);
    const double left[3][2] = {{169, 138}, {153, 160}, {169, 182}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Var(trio[i], "x"), left[i][0]) << i;
        EXPECT_EQ(Var(trio[i], "y"), top + left[i][1]) << i;
        EXPECT_EQ(Var(trio[i], "toggle"), 1) << i;
    }
    EXPECT_EQ(Var(level, "enemy_7_toggle"), 0);
    GameHarness_Real("instance_destroy", {testval::Num(obj_enemy_7)});

    game.SetGlobal("pause", 1);
    FireAlarm(1);
    game.Step();
    game.SetGlobal("pause", 0);
    EXPECT_EQ(game.Count("obj_enemy_7"), 0);
    EXPECT_EQ(Var(level, "enemy_7_toggle"), 0);
    EXPECT_EQ(Alarm(1), 1800);

    game.SetGlobal("player_rank", 11);
    top = game.GlobalReal("y_camera_begin");
    FireAlarm(1);
    Play();
    EXPECT_EQ(Alarm(1), 900);
    trio = game.Instances("obj_enemy_7");
    ASSERT_EQ(trio.size(), 3u);
    const double right[3][2] = {{471, 138}, {487, 160}, {471, 182}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Var(trio[i], "x"), right[i][0]) << i;
        EXPECT_EQ(Var(trio[i], "y"), top + right[i][1]) << i;
        EXPECT_EQ(Var(trio[i], "toggle"), 0) << i;
    }
    EXPECT_EQ(Var(level, "enemy_7_toggle"), 1);
}

// At the top the boss fight; once the boss is destroyed the banner shows
// frame 1 and the fader at depth -999 leads to the interlude.
TEST_F(Stage2, StageEndShowsBannerFrameOne)
{
    Enter(2, 360);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
    ExpectStageEnd(1);
    EXPECT_EQ(game.ErrorLines(), "");
}
