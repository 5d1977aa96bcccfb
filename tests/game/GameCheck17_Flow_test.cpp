// The game's flow where a room ends with something under way, played through
// the harness: an item carrier on its way when the last ship is lost and the
// game continues, and a ship lost while the stage boss is dying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck17VkLeft = 37;
constexpr int32_t kCheck17VkConfirm = 90;  // "Z"

bool Check17_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check17_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

void Check17_Kill(GameHarness& game)
{
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

// Steps with the ship kept from harm (the game's own flag, set each step as
// a pickup's end would clear it).
void Check17_StepUnharmed(GameHarness& game, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i) {
        game.SetGlobal("invincible", 1);
        game.Step();
    }
}

}  // namespace

// Stage 1's first item carrier (at scroll position 4744) is on its way when
// the last ship is lost; the continue restarts the stage, whose rooms end
// without the carrier's Destroy. The restarted stage's carrier at 4744 comes
// all the same: the carrier that went with the old room holds nothing back
// (the stage used to run to its boss without a single trigger carrier).
TEST(GameCheck17Flow, CarrierOnItsWayAtALostGameHoldsNoneBackAfterTheContinue)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check17_StepUntilRoom(game, room_title, 10));
    game.Step();
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("credits", 1);
    game.SetGlobal("lives", 1);
    game.SetGlobal("game_lives", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check17_StepUntilRoom(game, room_level_1, 300));
    for (int32_t i = 0; i < 1000 && game.GlobalReal("is_power_up") != 1; ++i) Check17_StepUnharmed(game, 1);
    ASSERT_EQ(game.GlobalReal("is_power_up"), 1);
    ASSERT_EQ(game.GlobalReal("cur_check_point"), 4744);
    ASSERT_EQ(game.Count("obj_power_up"), 1);
    game.SetGlobal("invincible", 0);
    Check17_Kill(game);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    ASSERT_EQ(game.GlobalReal("is_power_up"), 1);
    Check17_Press(game, kCheck17VkLeft);
    Check17_Press(game, kCheck17VkConfirm);
    ASSERT_TRUE(Check17_StepUntilRoom(game, room_interlude, 5));
    ASSERT_TRUE(Check17_StepUntilRoom(game, room_level_1, 300));
    ASSERT_EQ(game.GlobalReal("lives"), 5);
    // Five ships against the one the consolation carrier counts from: none comes.
    int32_t carriers = 0;
    int32_t before = 0;
    for (int32_t i = 0; i < 700 && game.GlobalReal("cur_check_point") != 4700; ++i) {
        Check17_StepUnharmed(game, 1);
        const int32_t now = game.Count("obj_power_up");
        if (now > before) carriers += now - before;
        before = now;
    }
    ASSERT_EQ(game.GlobalReal("cur_check_point"), 4700);
    EXPECT_EQ(carriers, 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The last hits of a fixed-camera stage's boss start its death sequence, and
// the ship is lost before the boss is gone (its explosion is shorter than the
// boss's). The stage starts again with the boss whole: the timer brings it
// back, it dies again at once (its counter is past its limit), pays its 1500
// once and the stage ends. Before, the boss never came back and the stage
// ran on for ever.
TEST(GameCheck17Flow, ShipLostWhileAFixedStageBossDiesEndsTheStage)
{
    struct Check17Stage {
        int32_t level;
        int32_t room;
        const char* counter;
    };
    const Check17Stage stages[] = {
        {3, room_level_3, "hit_count_boss_3"},
        {5, room_level_5, "hit_count_boss_5"},
        {7, room_level_7, "hit_count_boss_7"},
    };
    for (const Check17Stage& st : stages) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check17_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("level", st.level);
        game.SetGlobal("game_starting", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check17_StepUntilRoom(game, st.room, 300)) << st.level;
        // The boss fight: its trigger 10 steps after the ship's entry has begun.
        for (int32_t i = 0; i < 5 && game.Count("obj_player") == 0; ++i) game.Step();
        ASSERT_EQ(game.Count("obj_player"), 1) << st.level;
        game.SetGlobal("spawn_timer_level", 13990);
        for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) Check17_StepUnharmed(game, 1);
        ASSERT_EQ(game.GlobalReal("boss_is_alive"), 1) << st.level;
        game.SetGlobal("score", 0);
        game.SetGlobal(st.counter, 50000);
        for (int32_t i = 0; i < 50 && game.GlobalReal("boss_is_dying") != 1; ++i) Check17_StepUnharmed(game, 1);
        ASSERT_EQ(game.GlobalReal("boss_is_dying"), 1) << st.level;
        game.SetGlobal("invincible", 0);
        Check17_Kill(game);
        ASSERT_TRUE(Check17_StepUntilRoom(game, room_interlude, 240)) << st.level;
        ASSERT_EQ(game.GlobalReal("boss_is_destroyed"), 0) << st.level;
        ASSERT_EQ(game.GlobalReal("lives"), 2) << st.level;
        ASSERT_TRUE(Check17_StepUntilRoom(game, st.room, 300)) << st.level;
        for (int32_t i = 0; i < 2500 && game.Room() == st.room; ++i) Check17_StepUnharmed(game, 1);
        ASSERT_EQ(game.Room(), room_interlude) << st.level;
        EXPECT_EQ(game.GlobalReal("level"), st.level + 1) << st.level;
        EXPECT_EQ(game.GlobalReal("score"), 1500) << st.level;
        EXPECT_EQ(game.GlobalReal("boss_is_dying"), 0) << st.level;
        EXPECT_EQ(game.ErrorLines(), "") << st.level;
    }
}
