// Stage 2's controller: its schedule of waves and carriers, the challenge
// pairs, the mini-boss dropping in from above, the side trios and the stage
// end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

class Stage2 : public StageScene {};

// position, primary_wave, secondary_wave (0: unchanged)
const std::vector<StageWaveRow> kStage2Schedule = {
    {4850, 7, 0}, {4200, 8, 0}, {3700, 9, 0}, {3300, 5, 1}, {2800, 7, 4},
    {2000, 8, 4}, {1600, 5, 1}, {1500, 7, 1}, {1000, 8, 1},
};

// The carriers of the climbing stages 2, 4 and 6: position and x.
const std::pair<int32_t, int32_t> kStage2Carriers[] = {
    {4744, 224}, {3944, 416}, {3304, 224}, {2568, 416}, {1928, 224}, {1224, 416}, {552, 320},
};

}  // namespace

// The climb driven from row to row, each row met with both spawners idle:
// "[+] " on the first step of a wave position and "[x] " on the others, and
// the row's waves.
TEST_F(Stage2, ScheduleStartsEachRowInTurn)
{
    Enter(2, 4880);
    DriveRows(kStage2Schedule, true);
    EXPECT_EQ(Log(), R"(6 [+] 4850
7 [x] 4850
8 [x] 4850
14 [+] 4200
15 [x] 4200
16 [x] 4200
22 [+] 3700
23 [x] 3700
24 [x] 3700
30 [+] 3300
31 [x] 3300
32 [x] 3300
38 [+] 2800
39 [x] 2800
40 [x] 2800
46 [+] 2000
47 [x] 2000
48 [x] 2000
54 [+] 1600
55 [x] 1600
56 [x] 1600
62 [+] 1500
63 [x] 1500
64 [x] 1500
70 [+] 1000
71 [x] 1000
72 [x] 1000
)");
    EXPECT_EQ(game.ErrorLines(), "");
}

// One carrier and its glow at each carrier position while none is on its
// way, on the view's top edge: the first as read, the others rounded.
TEST_F(Stage2, CarriersComeAtTheirPositions)
{
    Enter(2, 4880);
    for (const auto& [at, x] : kStage2Carriers) {
        game.SetGlobal("is_power_up", 0);
        for (int32_t object : {obj_power_up, obj_power_up_effect})
            GameHarness_Real("instance_destroy", {testval::Num(object)});
        CameraTo(at);
        PlayPast(at);
        const auto carrier = Places("obj_power_up");
        ASSERT_EQ(carrier.size(), 1u) << at;
        EXPECT_EQ(carrier[0].first, x) << at;
        // Made on the view's top edge; its own first Step has run since (up 0.3).
        EXPECT_NEAR(carrier[0].second, at - 360 - 0.3, at == 4744 ? 0.5 : 1e-3) << at;
        EXPECT_EQ(Places("obj_power_up_effect").size(), 1u) << at;
    }
    // None while one is on its way.
    CameraTo(3944);
    PlayPast(3944);
    EXPECT_EQ(game.Count("obj_power_up"), 1);
}

// Challenge pairs for a strong player: two of the row's kind at x 256 and 384
// on the view's top edge, depth -10; none while an obj_enemy_12 or an
// obj_enemy_2 is about, though the wave still starts.
TEST_F(Stage2, ChallengePairsComeWhileNoneIsAbout)
{
    Enter(2, 4880, {{"player_rank", 11}});
    CameraTo(3700);
    std::vector<int32_t> pair;
    for (int32_t i = 0; i < 20 && pair.empty(); ++i) {
        Play();
        pair = game.Instances("obj_enemy_12");
    }
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_NEAR(Var(pair[0], "y"), 3700 - 360, 0.5);  // read in the step that made them
    PlayPast(3700);
    EXPECT_EQ(Var(pair[0], "x"), 256);
    EXPECT_EQ(Var(pair[1], "x"), 384);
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
        // Made at the view's top - 32; its own first Step has run since: down by the scroll + 0.5.
        EXPECT_NEAR(Var(boss[i], "y"), top - 32 + game.GlobalReal("view_speed") + 0.5, 1e-3);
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
        // Each has taken its first step: 1.4 px inwards, climbing with the view.
        EXPECT_NEAR(Var(trio[i], "x"), left[i][0] + 1.4, 1e-3) << i;
        EXPECT_NEAR(Var(trio[i], "y"), top + left[i][1] - 0.4, 1e-3) << i;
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
        EXPECT_NEAR(Var(trio[i], "x"), right[i][0] - 1.4, 1e-3) << i;
        EXPECT_NEAR(Var(trio[i], "y"), top + right[i][1] - 0.4, 1e-3) << i;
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

// Restarts: at 1600 (a checkpoint and a wave position) both waves are set on
// the first step, before the ship's entry is over, and the halt logs "[x] "
// after; at 4800 the wave of 4850 lies behind, the first row met is the
// carrier at 4744.
TEST_F(Stage2, RestartsAtACheckpoint)
{
    Enter(2, 1600, {{"game_starting", 0}});
    EXPECT_EQ(game.GlobalReal("primary_wave"), 5);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), 1);
    Run(2);
    EXPECT_EQ(Log(), "1 [+] 1600\n2 [x] 1600\n3 [x] 1600\n");
}

TEST_F(Stage2, RestartPastTheFirstWave)
{
    Enter(2, 4800, {{"game_starting", 0}});
    for (int32_t i = 0; i < 200 && game.Count("obj_power_up") == 0; ++i) Play();
    EXPECT_EQ(game.GlobalReal("cur_check_point"), 4744);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(game.GlobalReal("is_check_point"), 0);
}
