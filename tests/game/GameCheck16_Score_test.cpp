// The game's score, lives and credits at the edges of its flow, played
// through the harness: a ship lost as the stage boss goes, the extra lives at
// their thresholds, the continue and its countdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck16VkCoin = 53;     // "5"
constexpr int32_t kCheck16VkStart = 49;   // "1"
constexpr int32_t kCheck16VkLeft = 37;
constexpr int32_t kCheck16VkRight = 39;
constexpr int32_t kCheck16VkConfirm = 90;  // "Z"

bool Check16_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

void Check16_Press(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Check16_Drew(const GameHarness& game, const char* text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void Check16_Kill(GameHarness& game)
{
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

}  // namespace

// A ship (not the last) lost as the stage boss goes, far enough from the top
// that it is gone before its fly-out ends: the stage comes back at its top for
// the next ship, which flies out to the next stage. The boss the room places
// again is beaten already: its 1500 points are paid once, and it neither
// fights nor dies a second time.
TEST(GameCheck16Score, ShipLostAsTheBossGoesPaysTheBossOnce)
{
    struct Check16Stage {
        int32_t level;
        int32_t room;
        const char* boss;
        const char* counter;
    };
    const Check16Stage stages[] = {
        {1, room_level_1, "obj_boss_1", "hit_count_boss_1"},
        {2, room_level_2, "obj_boss_2", "hit_count_boss_2"},
        {4, room_level_4, "obj_boss_4", "hit_count_boss_4"},
        {6, room_level_6, "obj_boss_6", "hit_count_boss_6"},
    };
    for (const Check16Stage& st : stages) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("level", st.level);
        game.SetGlobal("checkpoint_y", 360);
        game.SetGlobal("game_starting", 1);
        game.SetGlobal("invincible", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check16_StepUntilRoom(game, st.room, 300)) << st.level;
        game.Step(400);
        ASSERT_EQ(game.Count("obj_player"), 1) << st.level;
        ASSERT_EQ(game.Count(st.boss), 1) << st.level;
        game.SetGlobal("score", 0);
        // The boss is shot down (its counter past any rank's limit).
        game.SetGlobal(st.counter, 5000);
        for (int32_t i = 0; i < 600 && game.GlobalReal("boss_is_destroyed") != 1; ++i) game.Step();
        ASSERT_EQ(game.GlobalReal("boss_is_destroyed"), 1) << st.level;
        const double paid = game.GlobalReal("score");
        EXPECT_EQ(paid, 1500) << st.level;
        // The ship is hit at the playfield's bottom left corner.
        const int32_t ship = game.Instances("obj_player").at(0);
        GameHarness_Real("variable_instance_set", {Num(ship), Str("x"), Num(186)});
        GameHarness_Real("variable_instance_set", {Num(ship), Str("y"), Num(game.GlobalReal("y_camera_end"))});
        Check16_Kill(game);
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_interlude, 600)) << st.level;
        ASSERT_EQ(game.GlobalReal("lives"), 2) << st.level;
        ASSERT_EQ(game.GlobalReal("level"), st.level) << st.level;
        ASSERT_TRUE(Check16_StepUntilRoom(game, st.room, 300)) << st.level;
        int32_t bossSteps = 0;
        for (int32_t i = 0; i < 2000 && game.Room() == st.room; ++i) {
            game.Step();
            if (game.Room() == st.room && game.Count(st.boss) > 0) ++bossSteps;
        }
        EXPECT_EQ(bossSteps, 0) << st.level;
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_interlude, 10)) << st.level;
        EXPECT_EQ(game.GlobalReal("level"), st.level + 1) << st.level;
        EXPECT_EQ(game.GlobalReal("score"), paid) << st.level;
        EXPECT_EQ(game.ErrorLines(), "") << st.level;
    }
}

// The extra lives at 30000, 60000, 100000 and then every 60000, one a step:
// a score that leaps two thresholds gives its two lives in two steps.
TEST(GameCheck16Score, ExtraLivesAtTheirThresholds)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_title, 10));
    game.Step();
    game.SetGlobal("game_starting", 1);
    game.SetGlobal("invincible", 1);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_level_1, 300));
    game.Step(5);
    ASSERT_EQ(game.Count("obj_player"), 1);
    const double lives = game.GlobalReal("lives");
    game.SetGlobal("score", 29999);
    game.Step(3);
    EXPECT_EQ(game.GlobalReal("lives"), lives);
    game.SetGlobal("score", 70000);
    game.Step();
    EXPECT_EQ(game.GlobalReal("lives"), lives + 1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("lives"), lives + 2);
    EXPECT_EQ(game.GlobalReal("next_score"), 100000);
    game.Step(5);
    EXPECT_EQ(game.GlobalReal("lives"), lives + 2);
    game.SetGlobal("score", 160000);
    game.Step(3);
    EXPECT_EQ(game.GlobalReal("lives"), lives + 4);
    EXPECT_EQ(game.GlobalReal("next_score"), 220000);
    EXPECT_TRUE(Check16_Drew(game, "EXTRA LIFE"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// The last ship lost with a credit: the continue screen, a coin put in during
// its countdown, yes, and the stage again with five ships and the score at 0;
// the next last ship without a continue answered runs the countdown out into
// "GAME OVER" and back to the title.
TEST(GameCheck16Score, ContinueThenCountdownToGameOver)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_title, 10));
    game.Step();
    Check16_Press(game, kCheck16VkCoin);
    Check16_Press(game, kCheck16VkCoin);
    Check16_Press(game, kCheck16VkStart);
    ASSERT_EQ(game.GlobalReal("credits"), 1);
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_level_1, 400));
    game.SetGlobal("lives", 1);
    game.Step(400);
    game.SetGlobal("score", 1234);
    Check16_Kill(game);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    game.Step(2);
    EXPECT_TRUE(Check16_Drew(game, "CONTINUE [1] ?"));
    Check16_Press(game, kCheck16VkCoin);
    game.Step();
    EXPECT_TRUE(Check16_Drew(game, "CONTINUE [2] ?"));
    // "SIM" is chosen from the first step; right takes "NAO", left "SIM" again.
    Check16_Press(game, kCheck16VkRight);
    Check16_Press(game, kCheck16VkLeft);
    Check16_Press(game, kCheck16VkConfirm);
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_interlude, 5));
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("highscore"), 1234);
    ASSERT_TRUE(Check16_StepUntilRoom(game, room_level_1, 300));
    game.Step(400);
    game.SetGlobal("lives", 1);
    Check16_Kill(game);
    for (int32_t i = 0; i < 400 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    // Nine seconds of countdown at 60 frames a second, and a little more.
    for (int32_t i = 0; i < 700 && game.GlobalReal("game_over") != 1; ++i) game.Step();
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    game.Step(2);
    EXPECT_TRUE(Check16_Drew(game, "GAME OVER"));
    EXPECT_TRUE(Check16_StepUntilRoom(game, room_title, 500));
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("highscore"), 1234);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The invisibility item makes the ship that takes it invincible for its 900
// steps; a ship that leaves with it running (lost, or flown out at a stage's
// end) takes it along, and the ships after it can be hit again.
TEST(GameCheck16Score, InvisibilityEndsWithTheShipThatHadIt)
{
    for (const bool flyOut : {false, true}) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_title, 10));
        game.Step();
        game.SetGlobal("checkpoint_y", 360);
        game.SetGlobal("game_starting", 1);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_level_1, 300));
        for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
        ASSERT_EQ(game.Count("obj_player"), 1);
        const int32_t ship = game.Instances("obj_player").at(0);
        // An invisibility capsule right on the ship.
        const int32_t item =
            game.Create("obj_power_up_coin", game.InstanceReal(ship, "x"), game.InstanceReal(ship, "y"), -10);
        GameHarness_Real("variable_instance_set", {Num(item), Str("sprite_index"), Num(spr_capsule_stealth)});
        game.Step();
        ASSERT_EQ(game.Count("obj_power_up_coin"), 0) << flyOut;
        ASSERT_EQ(game.GlobalReal("invincible"), 1) << flyOut;
        ASSERT_EQ(game.InstanceReal(ship, "sprite_index"), spr_player_stealth) << flyOut;
        int32_t next = room_level_1;
        if (flyOut) {
            game.SetGlobal("hit_count_boss_1", 5000);
            next = room_level_2;
        } else {
            Check16_Kill(game);
        }
        ASSERT_TRUE(Check16_StepUntilRoom(game, room_interlude, 1500)) << flyOut;
        ASSERT_TRUE(Check16_StepUntilRoom(game, next, 300)) << flyOut;
        for (int32_t i = 0; i < 400 && game.GlobalReal("respawn") != 0; ++i) game.Step();
        ASSERT_EQ(game.Count("obj_player"), 1) << flyOut;
        EXPECT_EQ(game.GlobalReal("invincible"), 0) << flyOut;
        game.Step();
        EXPECT_FALSE(Check16_Drew(game, "INVINCIBLE")) << flyOut;
        EXPECT_EQ(game.ErrorLines(), "") << flyOut;
    }
}
