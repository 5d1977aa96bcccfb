// The game paused for a long while, as a player leaves it: nothing piles up
// behind the "PAUSED" text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;

constexpr int32_t kCheck15VkPause = 80;  // "P"

bool Check15_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check15_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

}  // namespace

// Stage 5 with two sinking armoured fliers about, one in view and one sunk
// below it: while the game is paused they fire nothing, so a pause of any
// length adds no shots (each fired every 20 steps would otherwise wait,
// frozen, for the pause to end). Once the pause ends they fire again.
TEST(GameCheck15Pause, SinkingFliersFireNothingWhilePaused)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_title, 10));
    game.SetGlobal("level", 5);
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("invincible", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_level_5, 300));
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("respawn"), 0);
    game.Create("obj_enemy_18", 217, 40);
    game.Create("obj_enemy_18", 423, 900);
    game.Step(3);
    ASSERT_EQ(game.Count("obj_enemy_18"), 2);
    Check15_Press(game, kCheck15VkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const int32_t shots = game.Count("obj_bomb_3");
    game.Step(600);
    EXPECT_EQ(game.Count("obj_bomb_3"), shots);
    Check15_Press(game, kCheck15VkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    // The one in view fires again within its 20 steps.
    bool fired = false;
    for (int32_t i = 0; i < 21 && !fired; ++i) {
        game.Step();
        for (int32_t id : game.Instances("obj_bomb_3")) fired = fired || game.InstanceReal(id, "y") < 360;
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A ring cannon of stage 1 paused while its window of frames is open: it
// sends no rings of eight through the pause (each would hold still at the
// cannon, one on another, for as long as the pause lasts), and rings again
// once the pause is over.
TEST(GameCheck15Pause, RingCannonFiresNoRingsWhilePaused)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_title, 10));
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("invincible", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_level_1, 300));
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("respawn"), 0);
    const int32_t cannon = game.Create("obj_cannon_2", 320, game.GlobalReal("y_camera_begin") + 120);
    for (int32_t i = 0; i < 200 && game.InstanceReal(cannon, "can_shoot") != 1; ++i) game.Step();
    ASSERT_EQ(game.InstanceReal(cannon, "can_shoot"), 1);
    game.SetGlobal("pause", 1);
    const int32_t shots = game.Count("obj_bomb_5");
    game.Step(300);
    EXPECT_EQ(game.Count("obj_bomb_5"), shots);
    game.SetGlobal("pause", 0);
    int32_t steps = 0;
    while (game.Count("obj_bomb_5") < shots + 8 && steps < 300) {
        game.Step();
        ++steps;
    }
    EXPECT_LT(steps, 300);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The boss fight of stage 1 paused: the boss's item carrier, due every 1801
// steps, waits for the pause to end instead of coming down in a pile with
// every carrier the pause went on for. The wait goes on where it stopped.
TEST(GameCheck15Pause, BossItemCarrierWaitsForThePauseToEnd)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_title, 10));
    game.SetGlobal("checkpoint_y", 360);
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("invincible", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check15_StepUntilRoom(game, room_level_1, 300));
    for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("boss_is_alive"), 1);
    const int32_t controller = game.Instances("obj_level_1").at(0);
    GameHarness_Real("variable_instance_set", {Num(controller), testval::Str("boss_power_up_timer"), Num(10)});
    Check15_Press(game, kCheck15VkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const int32_t carriers = game.Count("obj_power_up");
    const double due = game.InstanceReal(controller, "boss_power_up_timer");
    game.Step(100);
    EXPECT_EQ(game.Count("obj_power_up"), carriers);
    EXPECT_EQ(game.InstanceReal(controller, "boss_power_up_timer"), due);
    Check15_Press(game, kCheck15VkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    game.Step(static_cast<int32_t>(due) - 1);
    EXPECT_EQ(game.Count("obj_power_up"), carriers + 1);
    EXPECT_EQ(game.InstanceReal(controller, "boss_power_up_timer"), 1800);
    EXPECT_EQ(game.ErrorLines(), "");
}
