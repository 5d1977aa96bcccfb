// The shell's screens at their edges, played through the harness: a coin in
// the frame the continue countdown runs out, the pause key on every screen
// and in the states that refuse it, F5 pressed frame after frame, and text
// with characters the game's font has no glyph for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kEdgeVkCoin = 53;   // "5"
constexpr int32_t kEdgeVkStart = 49;  // "1"
constexpr int32_t kEdgeVkPause = 80;  // "P"
constexpr int32_t kEdgeVkF5 = 116;

void ShellEdge_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool ShellEdge_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool ShellEdge_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void ShellEdge_StartAtTitle(GameHarness& game, bool window = false)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, window ? "" : "-headless"));
    ASSERT_TRUE(ShellEdge_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

// Stage 1 entered from the title with the continue screen up: two continues
// left after the last ship.
void ShellEdge_StartContinue(GameHarness& game)
{
    ShellEdge_StartAtTitle(game);
    ContinueScreen_Open(game);
}

}  // namespace

// The coin of the frame in which the countdown shows 0 is counted, the game
// still ends, and the credit is there on the title to start the next game.
TEST(ShellEdge, CoinAsTheContinueRunsOutIsKeptForTheNextGame)
{
    GameHarness game;
    ShellEdge_StartContinue(game);
    game.Step();
    const int32_t screen = game.Instances("obj_continue").at(0);
    GameHarness_Real("variable_instance_set", {Num(screen), Str("continue_counter"), Num(0.005)});
    game.KeyDown(kEdgeVkCoin);
    game.Step();
    game.KeyUp(kEdgeVkCoin);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_EQ(game.GlobalReal("credits"), 3);
    EXPECT_TRUE(ShellEdge_Drew(game, "0"));
    // The game over runs its course; no continue comes back with the coin.
    game.Step(30);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_TRUE(ShellEdge_Drew(game, "GAME OVER"));
    ASSERT_TRUE(ShellEdge_StepUntilRoom(game, room_title, 700));
    game.Step();
    EXPECT_EQ(game.GlobalReal("credits"), 3);
    EXPECT_EQ(game.GlobalReal("continue_times"), 0);
    EXPECT_TRUE(ShellEdge_Drew(game, "CREDIT: 3"));
    ShellEdge_Tap(game, kEdgeVkStart);
    EXPECT_EQ(game.GlobalReal("credits"), 2);
    EXPECT_EQ(game.GlobalReal("continue_times"), 2);
    EXPECT_TRUE(ShellEdge_StepUntilRoom(game, room_interlude, 30));
    EXPECT_EQ(game.GlobalReal("level"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// "P" pauses only in a stage, and only while neither the stage end nor the
// game over holds; it always unpauses.
TEST(ShellEdge, PauseKeyOnEveryScreenAndState)
{
    struct Case {
        const char* what;
        int32_t room;
        std::vector<std::pair<const char*, double>> globals;
        double pauseAfter;
    };
    const Case cases[] = {
        {"title", room_title, {}, 0},
        {"stage intro", room_interlude, {}, 0},
        {"credits roll", room_credits, {}, 0},
        {"stage", room_level_1, {}, 1},
        {"stage end", room_level_1, {{"boss_is_destroyed", 1}}, 0},
        {"game over", room_level_1, {{"game_over", 1}}, 0},
        {"paused, then game over", room_level_1, {{"pause", 1}, {"game_over", 1}}, 0},
        {"paused, then stage end", room_level_1, {{"pause", 1}, {"boss_is_destroyed", 1}}, 0},
        {"continue screen", room_level_1, {{"lives", 0}, {"continue_times", 2}, {"continue_game", 1}}, 1},
    };
    for (const Case& k : cases) {
        GameHarness game;
        ShellEdge_StartAtTitle(game);
        if (k.room != room_title) {
            GameHarness_Real("room_goto", {Num(k.room)});
            game.Step(2);
            ASSERT_EQ(game.Room(), k.room) << k.what;
        }
        for (const auto& [name, value] : k.globals) game.SetGlobal(name, value);
        ShellEdge_Tap(game, kEdgeVkPause);
        EXPECT_EQ(game.GlobalReal("pause"), k.pauseAfter) << k.what;
        EXPECT_EQ(game.ErrorLines(), "") << k.what;
    }
}

// F5 on frame after frame steps once per press, round the cycle and on, and
// the window ends at the size of the last step.
TEST(ShellEdge, F5PressedFrameAfterFrameStepsOncePerPress)
{
    GameHarness game;
    ShellEdge_StartAtTitle(game, true);
    ShellEdge_Tap(game, kEdgeVkF5);  // leaves full screen: 640 by 360
    ASSERT_TRUE(game.SettleWindow());
    ASSERT_EQ(GameHarness_Real("window_get_width", {}), 640);
    // Six more presses: 854, 960, 1024, 1280 (the largest), 640, 854.
    for (int32_t i = 0; i < 6; ++i) ShellEdge_Tap(game, kEdgeVkF5);
    EXPECT_EQ(game.GlobalReal("screen_width"), 854);
    EXPECT_EQ(game.GlobalReal("screen_height"), 480);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 854);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 480);
    // A width outside the cycle stays, and is the size asked for.
    game.SetGlobal("screen_width", 800);
    game.SetGlobal("screen_height", 600);
    ShellEdge_Tap(game, kEdgeVkF5);
    EXPECT_EQ(game.GlobalReal("screen_width"), 800);
    EXPECT_EQ(game.GlobalReal("screen_height"), 600);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 800);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 600);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The game's font: every character of its glyph order is one cell wide (the
// font is not proportional); a character it has no glyph for (lower case,
// square brackets and the other marks) takes no room and draws nothing, so
// the continue prompt is centred on its digits and marks alone.
TEST(ShellEdge, FontCharactersWithoutAGlyphTakeNoRoom)
{
    GameHarness game;
    ShellEdge_StartAtTitle(game);
    const std::string glyphs = "!#$%&*()-=+\\;:/?'\",.<> 1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const double cell = GameHarness_Real("string_width", {Str("A")});
    ASSERT_GT(cell, 0);
    for (char ch : glyphs) EXPECT_EQ(GameHarness_Real("string_width", {Str(std::string(1, ch).c_str())}), cell) << ch;
    for (const char* none : {"[", "]", "a", "z", "@", "_", "{", "~", "`", "^", "|"})
        EXPECT_EQ(GameHarness_Real("string_width", {Str(none)}), 0) << none;
    EXPECT_EQ(GameHarness_Real("string_width", {Str("CONTINUE [2] ?")}),
              GameHarness_Real("string_width", {Str("CONTINUE 2 ?")}));
    EXPECT_EQ(GameHarness_Real("string_width", {Str("Level")}), cell);
    EXPECT_EQ(game.ErrorLines(), "");
}
