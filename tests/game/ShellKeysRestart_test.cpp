// The shell as a player drives it: the window keys in every room, in and out
// of full screen; a game played on the pad alone (coins, start, pause, the
// continue menu); and what a game restart keeps and resets.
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

constexpr int32_t kKeysVkCoin = 53;   // "5"
constexpr int32_t kKeysVkStart = 49;  // "1"
constexpr int32_t kKeysVkPause = 80;  // "P"
constexpr int32_t kKeysVkF5 = 116;
constexpr int32_t kKeysVkF6 = 117;
// The harness's standard pad layout.
constexpr int32_t kKeysPadLeft = 2;
constexpr int32_t kKeysPadRight = 3;
constexpr int32_t kKeysPadStart = 4;
constexpr int32_t kKeysPadBack = 5;
constexpr int32_t kKeysPadA = 12;

void Keys_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

void Keys_PadTap(GameHarness& game, int32_t button)
{
    game.PadButton(0, button, true);
    game.Step();
    game.PadButton(0, button, false);
    game.Step();
}

bool Keys_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool Keys_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void Keys_StartAtTitle(GameHarness& game, bool window)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, window ? "" : "-headless"));
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

void Keys_LoseShip(GameHarness& game)
{
    GameHarness_Real("variable_instance_set", {Num(game.Instances("obj_player").at(0)), Str("is_alive"), Num(0)});
}

}  // namespace

// In every room after the start room, F6 puts the window into full screen and
// F5 takes it out again at the next size of the cycle: one window-keys
// instance serves them all and the window follows each press.
TEST(GameCheck25Shell_Window, KeysWorkInEveryRoomInAndOutOfFullScreen)
{
    struct Size {
        int32_t w, h;
    };
    const Size cycle[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};
    const int32_t rooms[] = {room_title,   room_interlude, room_credits, room_level_1, room_level_2,
                             room_level_3, room_level_4,   room_level_5, room_level_6, room_level_7};
    GameHarness game;
    Keys_StartAtTitle(game, true);
    // Out of the starting full screen: 640 by 360.
    Keys_Tap(game, kKeysVkF5);
    ASSERT_TRUE(game.SettleWindow());
    int32_t at = 0;
    for (int32_t room : rooms) {
        if (room != room_title) {
            GameHarness_Real("room_goto", {Num(room)});
            game.Step(2);
            ASSERT_EQ(game.Room(), room);
        }
        EXPECT_EQ(game.Count("obj_screen_resolution"), 1) << room;
        Keys_Tap(game, kKeysVkF6);
        ASSERT_TRUE(game.SettleWindow()) << room;
        EXPECT_EQ(game.GlobalReal("fullscreen"), 1) << room;
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 1) << room;
        Keys_Tap(game, kKeysVkF5);
        ASSERT_TRUE(game.SettleWindow()) << room;
        at = (at + 1) % 5;
        EXPECT_EQ(game.GlobalReal("fullscreen"), 0) << room;
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0) << room;
        EXPECT_EQ(game.GlobalReal("screen_width"), cycle[at].w) << room;
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), cycle[at].w) << room;
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), cycle[at].h) << room;
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// A game on the pad alone: Back puts coins in, Start starts and pauses,
// Start during the continue countdown pauses it where it is, a d-pad
// direction held moves the selection once, and A takes the continue.
TEST(GameCheck25Shell_Pad, PadAloneCoinsStartsPausesAndContinues)
{
    GameHarness game;
    Keys_StartAtTitle(game, false);
    Keys_PadTap(game, kKeysPadBack);
    Keys_PadTap(game, kKeysPadBack);
    Keys_PadTap(game, kKeysPadStart);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("continue_times"), 1);
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_level_1, 400));
    game.Step(300);
    Keys_PadTap(game, kKeysPadStart);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    Keys_PadTap(game, kKeysPadStart);
    EXPECT_EQ(game.GlobalReal("pause"), 0);

    game.SetGlobal("lives", 1);
    Keys_LoseShip(game);
    for (int32_t i = 0; i < 600 && game.GlobalReal("continue_game") != 1; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    game.Step(60);
    const int32_t screen = game.Instances("obj_continue").at(0);
    Keys_PadTap(game, kKeysPadStart);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const double frozen = game.InstanceReal(screen, "continue_counter");
    game.Step(120);
    EXPECT_EQ(game.InstanceReal(screen, "continue_counter"), frozen);
    EXPECT_FALSE(Keys_Drew(game, "CONTINUE [1] ?"));
    // A while paused takes nothing.
    Keys_PadTap(game, kKeysPadA);
    EXPECT_EQ(game.GlobalReal("continue_game"), 1);
    Keys_PadTap(game, kKeysPadStart);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    game.Step();
    EXPECT_LT(game.InstanceReal(screen, "continue_counter"), frozen);
    EXPECT_TRUE(Keys_Drew(game, "CONTINUE [1] ?"));

    game.PadButton(0, kKeysPadRight, true);
    game.Step(5);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 1);
    game.PadButton(0, kKeysPadRight, false);
    game.Step();
    Keys_PadTap(game, kKeysPadLeft);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    Keys_PadTap(game, kKeysPadA);
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_interlude, 5));
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_EQ(game.GlobalReal("credits"), 0);
    EXPECT_EQ(game.GlobalReal("continue_times"), 0);
    EXPECT_EQ(game.GlobalReal("game_over"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A restart in the middle of a paused stage: the title again with the credits
// and the best score kept, everything else of the game at its start, and the
// next game starts from level 1 on a kept credit.
TEST(GameCheck25Shell_Restart, RestartKeepsCreditsAndHighScoreAndResetsThePlay)
{
    GameHarness game;
    Keys_StartAtTitle(game, false);
    for (int32_t i = 0; i < 3; ++i) Keys_Tap(game, kKeysVkCoin);
    Keys_Tap(game, kKeysVkStart);
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_level_1, 400));
    game.Step(100);
    game.SetGlobal("score", 777);
    game.SetGlobal("highscore", 777);
    game.SetGlobal("level", 3);
    game.SetGlobal("bombs", 1);
    Keys_Tap(game, kKeysVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    GameHarness_Real("game_restart", {});
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_title, 10));
    game.Step(2);
    const std::pair<const char*, double> kept[] = {
        {"credits", 2}, {"highscore", 777}, {"continue_times", 0}, {"pause", 0}, {"level", 1},
        {"lives", 3},   {"bombs", 3},       {"game_over", 0},      {"current_song", -4},
    };
    for (const auto& [name, value] : kept) EXPECT_EQ(game.GlobalReal(name), value) << name;
    EXPECT_EQ(game.Count("obj_bitmap_font"), 1);
    EXPECT_EQ(game.Count("obj_screen_resolution"), 1);
    EXPECT_EQ(game.Count("obj_player"), 0);
    EXPECT_TRUE(Keys_Drew(game, "PRESS PLAYER 1"));
    EXPECT_TRUE(Keys_Drew(game, "CREDIT: 2"));
    EXPECT_TRUE(Keys_Drew(game, "00000777"));
    Keys_Tap(game, kKeysVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 1);
    EXPECT_EQ(game.GlobalReal("score"), 0);
    ASSERT_TRUE(Keys_StepUntilRoom(game, room_interlude, 30));
    game.Step(2);
    EXPECT_TRUE(Keys_Drew(game, "LEVEL 1"));
    EXPECT_EQ(game.ErrorLines(), "");
}
