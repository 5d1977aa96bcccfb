// The shell of the packed game played through the harness: start-up defaults,
// the title's coins and start, the stage intro, pause and the window keys.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kShellVkCoin = 53;   // "5"
constexpr int32_t kShellVkStart = 49;  // "1"
constexpr int32_t kShellVkPause = 80;  // "P"
constexpr int32_t kShellVkF5 = 116;

// One frame with the key down, then one with it up.
void ShellTest_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

// Steps until the room is entered; false after the limit.
bool ShellTest_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

// The title room reached from room 0.
void ShellTest_StartAtTitle(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(ShellTest_StepUntilRoom(game, room_title, 10));
    // The start-up's switch to full screen lands after the display-reset
    // countdown; keys pressed while the window changes mode can be lost.
    game.Step(20);
}

}  // namespace

TEST(GameShell, StartUpSetsEveryDefault)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    game.Step(2);
    const std::pair<const char*, double> defaults[] = {
        {"lives", 3},           {"credits", 0},        {"fullscreen", 1},       {"screen_width", 1280},
        {"screen_height", 720}, {"highscore", 0},      {"continue_times", 0},   {"free_service", 0},
        {"continue_game", 0},   {"game_over", 0},      {"level", 1},            {"checkpoint_y", 4880},
        {"view_speed", 0.4},    {"primary_wave", 0},   {"secondary_wave", 0},   {"pause", 0},
        {"boss_is_alive", 0},   {"boss_is_destroyed", 0}, {"current_song", -4}, {"boss_is_dying", 0},
        {"initialized", 0},     {"game_lives", 3},     {"bombs", 3},            {"player_rank", 0},
        {"bullet_coins", 0},    {"player_skill", 1},   {"invincible", 0},       {"max_speed", 1.7},
        {"fire_hold", 20},      {"spawn_timer_level", 0}, {"next_score", 30000}, {"is_power_up", 0},
        {"hit_count_boss_1", 0}, {"hit_count_boss_8", 0},
    };
    for (const auto& [name, value] : defaults) EXPECT_DOUBLE_EQ(game.GlobalReal(name), value) << name;
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, SecondEntryOfRoomZeroKeepsCreditsFullScreenAndPad)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.SetGlobal("credits", 4);
    game.SetGlobal("fullscreen", 0);
    game.SetGlobal("game_pad", 2);
    game.SetGlobal("lives", 1);
    game.SetGlobal("level", 5);
    GameHarness_Real("room_goto", {Num(room_start)});
    game.Step();
    ASSERT_TRUE(ShellTest_StepUntilRoom(game, room_title, 10));
    EXPECT_EQ(game.GlobalReal("credits"), 4);
    EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
    EXPECT_EQ(game.GlobalReal("game_pad"), 2);
    EXPECT_EQ(game.GlobalReal("lives"), 3);
    EXPECT_EQ(game.GlobalReal("level"), 1);
    // Persistent shell objects exist once however often room 0 is entered.
    EXPECT_EQ(game.Count("obj_bitmap_font"), 1);
    EXPECT_EQ(game.Count("obj_screen_resolution"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, CoinThenStartEntersTheIntroExactly22StepsLater)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.SetGlobal("score", 1234);
    ShellTest_Tap(game, kShellVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("continue_times"), 1);

    game.KeyDown(kShellVkStart);
    game.Step();  // the start step
    game.KeyUp(kShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    int32_t steps = 0;
    while (game.Room() == room_title && steps < 60) {
        game.Step();
        ++steps;
    }
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(steps, 22);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, StartWithoutCreditDoesNothingAndFreePlayHoldsFive)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    ShellTest_Tap(game, kShellVkStart);
    game.Step(30);
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.GlobalReal("credits"), 0);

    game.SetGlobal("free_service", 1);
    game.Step();
    EXPECT_EQ(game.GlobalReal("credits"), 5);
    ShellTest_Tap(game, kShellVkCoin);
    EXPECT_EQ(game.GlobalReal("credits"), 5);
    ShellTest_Tap(game, kShellVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 5);
}

TEST(GameShell, IntroShowsFor200FramesThenTheStage)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    game.Step();
    ASSERT_EQ(game.Room(), room_interlude);
    int32_t frames = 1;
    while (game.Room() == room_interlude && frames < 400) {
        game.Step();
        ++frames;
    }
    EXPECT_EQ(game.Room(), room_level_1);
    EXPECT_NEAR(frames, 200, 2);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShell, LevelEightGoesStraightToTheCredits)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    game.SetGlobal("level", 8);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    game.Step(3);
    EXPECT_EQ(game.Room(), room_credits);
}

TEST(GameShell, PauseKeyTogglesPause)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    ASSERT_EQ(game.Count("obj_pause"), 1);
    game.Step();
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    // Refused once the boss is destroyed.
    game.SetGlobal("boss_is_destroyed", 1);
    ShellTest_Tap(game, kShellVkPause);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
}

// Off until the F5 tap reaches the window keys under the harness: the size stays
// at the full-screen desktop and `fullscreen` stays 1.
TEST(GameShell, DISABLED_F5CyclesTheWindowSizes)
{
    GameHarness game;
    ShellTest_StartAtTitle(game);
    const std::pair<int32_t, int32_t> sizes[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};
    for (const auto& [w, h] : sizes) {
        ShellTest_Tap(game, kShellVkF5);
        EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), w);
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), h);
    }
}
