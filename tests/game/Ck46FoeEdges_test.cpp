// A screen bomb bursting on the very step a fixed-camera stage brings its
// boss in, and the developer's F4 held in a stage's game-over screen.
#include <gtest/gtest.h>

#include <string>

#include "StagesTest.h"

namespace Ck46FoeEdges {

constexpr int32_t kCk46FoeVkBomb = 88;  // "X"
constexpr int32_t kCk46FoeVkF4 = 115;

class Ck46FoeEdges : public StageScene {};

// The boss comes once, from 32 px above the view, with its music, while the
// blast is on; the blast wears it down like any boss in the open (the last
// boss not while its cannons stand), and it fights on.
TEST_F(Ck46FoeEdges, BombBurstingAsTheBossComesIn)
{
    struct Row {
        int32_t level;
        const char* boss;
        const char* counter;
        double music;
        bool shielded;
    };
    const Row rows[] = {{3, "obj_boss_3", "hit_count_boss_3", snd_music_boss, false},
                        {5, "obj_boss_5", "hit_count_boss_5", snd_music_boss, false},
                        {7, "obj_boss_7", "hit_count_boss_7", snd_music_boss_7, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        game.Stop();
        Enter(row.level, 13500, {{"lives", 3}, {"bombs", 5}});
        Play(320);
        CounterTo(14000 - 3);
        Play();
        game.KeyDown(kCk46FoeVkBomb);
        Play();
        game.KeyUp(kCk46FoeVkBomb);
        ASSERT_EQ(game.Count("obj_bomb_nucleo"), 1);
        Play(2);
        ASSERT_EQ(game.GlobalReal("spawn_timer_level"), 13999);
        EXPECT_EQ(game.Count(row.boss), 0);
        Play();
        ASSERT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
        EXPECT_EQ(game.Count("obj_bomb_nucleo"), 1);
        const auto places = Places(row.boss);
        ASSERT_EQ(places.size(), 1u);
        EXPECT_EQ(places[0], std::make_pair(320.0, -32.0));
        EXPECT_EQ(game.GlobalReal("boss_is_alive"), 1);
        EXPECT_EQ(game.GlobalReal("current_song"), row.music);
        Play(600);
        EXPECT_EQ(game.Count(row.boss), 1);
        EXPECT_EQ(game.GlobalReal("bombs"), 4);
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 0);
        EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 0);
        if (row.shielded) {
            EXPECT_EQ(game.GlobalReal(row.counter), 0);
            EXPECT_EQ(game.Count("obj_boss_7_canon"), 2);
        } else {
            EXPECT_GT(game.GlobalReal(row.counter), 0);
        }
        EXPECT_EQ(game.ErrorLines(), "");
    }
}

// F4 under "GAME OVER" gives lives and bombs and brings a ship in, but the
// game over runs on: the title comes after its 400 frames all the same.
TEST_F(Ck46FoeEdges, F4HeldInTheGameOverScreenStillEndsInTheTitle)
{
    Enter(2, 3000, {{"lives", 1}, {"credits", 0}, {"bombs", 1}});
    Play(320);
    game.SetGlobal("invincible", 0);
    const std::vector<int32_t> ships = game.Instances("obj_player");
    ASSERT_EQ(ships.size(), 1u);
    SetVar(ships[0], "is_alive", 0);
    for (int32_t i = 0; i < 400 && game.GlobalReal("game_over") < 0.5; ++i) Run();
    ASSERT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.Count("obj_player"), 0);
    game.DrawEvents(true);
    Run(50);
    game.KeyDown(kCk46FoeVkF4);
    Run();
    game.KeyUp(kCk46FoeVkF4);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("bombs"), 5);
    Run();
    EXPECT_EQ(game.Count("obj_player"), 1);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    const int32_t stage = game.Room();
    int32_t left = -1;
    for (int32_t i = 0; i < 500 && left < 0; ++i) {
        Run();
        if (game.Room() != stage) left = i;
    }
    ASSERT_GE(left, 0);
    EXPECT_GT(left, 300);  // the sequence's 400 frames, 51 of them before F4
    for (int32_t i = 0; i < 20 && game.Room() != room_title; ++i) Run();
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace Ck46FoeEdges
