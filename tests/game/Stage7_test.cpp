// Stage 7's controller: 8100 starting primary wave 10, the two wall pairs of
// obj_wall_2 and what they hold back, and the pair of obj_enemy_22 (its
// schedule, rewind, boss, parallax layers, end and the stage played to the
// boss: StagesTable_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagesTest.h"

namespace {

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

}  // namespace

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
