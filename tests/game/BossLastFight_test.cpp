// The last boss's fight played through in its own stage room with the game's
// stage controller and pause: both cannons down, the launch period at the top
// of the next downward sweep, a pause in the launch period and another in the
// death sequence, a flyer shot down, and the end of the game that follows.
#include <gtest/gtest.h>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kLastFightPauseKey = 80;  // "P"

class GameCheck21Boss_LastFight : public ::testing::Test {
protected:
    GameHarness game;

    bool StepUntilRoom(int32_t room, int32_t limit)
    {
        for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
        return game.Room() == room;
    }
    // Steps with the ship kept from harm (the game's own flag, set each step).
    void Unharmed(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            game.SetGlobal("invincible", 1);
            game.Step();
        }
    }
    void PressPause()
    {
        game.KeyDown(kLastFightPauseKey);
        Unharmed(1);
        game.KeyUp(kLastFightPauseKey);
    }
    double Get(int32_t id, const char* v) { return GameHarness_Real("variable_instance_get", {Num(id), Str(v)}); }
    void Set(int32_t id, const char* v, double x)
    {
        GameHarness_Real("variable_instance_set", {Num(id), Str(v), Num(x)});
    }
};

TEST_F(GameCheck21Boss_LastFight, CannonsFlyersPausesAndTheEnd)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(StepUntilRoom(room_title, 10));
    game.Step();
    game.SetGlobal("level", 7);
    game.SetGlobal("game_starting", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(StepUntilRoom(room_level_7, 300));
    for (int32_t i = 0; i < 5 && game.Count("obj_player") == 0; ++i) game.Step();
    ASSERT_EQ(game.Count("obj_player"), 1);
    game.SetGlobal("spawn_timer_level", 13990);  // the fight's trigger
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) Unharmed(1);
    Unharmed(30);
    ASSERT_EQ(game.GlobalReal("boss_is_alive"), 1);
    ASSERT_EQ(game.Count("obj_boss_7"), 1);
    const int32_t boss = game.Instances("obj_boss_7").at(0);
    game.SetGlobal("score", 0);

    // Both cannons at their limit go in the next step, 1500 each.
    ASSERT_EQ(game.Count("obj_boss_7_canon"), 2);
    for (int32_t id : game.Instances("obj_boss_7_canon")) Set(id, "hit_count", 250);
    Unharmed(2);
    EXPECT_EQ(game.Count("obj_boss_7_canon"), 0);
    EXPECT_EQ(game.GlobalReal("score"), 3000);

    // The launch period: the boss halts at y 80 and launches 25 steps apart.
    int32_t steps = 0;
    while (steps < 1200 && game.Count("obj_boss_7_fly") < 2) {
        Unharmed(1);
        ++steps;
    }
    ASSERT_EQ(game.Count("obj_boss_7_fly"), 2);
    EXPECT_EQ(Get(boss, "is_launching"), 1);
    EXPECT_EQ(Get(boss, "y"), 80);
    EXPECT_EQ(Get(boss, "launching_time"), 26);

    // A pause holds the period, the boss and the flyers in flight.
    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const int32_t fly = game.Instances("obj_boss_7_fly").at(0);
    const double flyY = Get(fly, "y");
    const double bossX = Get(boss, "x");
    Unharmed(100);
    EXPECT_EQ(Get(fly, "y"), flyY);
    EXPECT_EQ(Get(boss, "x"), bossX);
    EXPECT_EQ(Get(boss, "launching_time"), 26);
    EXPECT_EQ(game.Count("obj_boss_7_fly"), 2);
    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    Unharmed(5);
    EXPECT_EQ(Get(boss, "launching_time"), 32);  // the step of the key counts too
    EXPECT_LT(Get(fly, "y"), flyY);
    Unharmed(50);
    EXPECT_EQ(game.Count("obj_boss_7_fly"), 4);  // the third at step 51, the fourth at 76
    EXPECT_EQ(Get(boss, "y"), 80);

    // A flyer at its limit goes at its next step, worth 50.
    Set(fly, "hit_count", 5);
    Unharmed(1);
    EXPECT_EQ(game.Count("obj_boss_7_fly"), 3);
    EXPECT_EQ(game.GlobalReal("score"), 3050);

    // The death sequence, held by a pause for 300 steps.
    game.SetGlobal("hit_count_boss_7", 500);
    Unharmed(50);
    ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1);
    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const double timer = Get(boss, "death_timer");
    Unharmed(300);
    EXPECT_EQ(game.Count("obj_boss_7"), 1);
    EXPECT_EQ(Get(boss, "death_timer"), timer);
    EXPECT_EQ(game.GlobalReal("boss_is_dying"), 1);
    PressPause();
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    steps = 1;
    while (steps < 300 && game.Count("obj_boss_7") == 1) {
        Unharmed(1);
        ++steps;
    }
    EXPECT_EQ(steps, timer + 1);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), 0);
    EXPECT_EQ(game.GlobalReal("score"), 4550);

    // The stage ends; after the last stage the credits follow.
    ASSERT_TRUE(StepUntilRoom(room_interlude, 3000));
    EXPECT_EQ(game.GlobalReal("level"), 8);
    EXPECT_TRUE(StepUntilRoom(room_credits, 3000));
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace
