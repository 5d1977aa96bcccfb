// The shell's screens as the player sees them, read back from the window: the
// continue menu's chosen item green and blinking, the other red; "PAUSED"
// with its blink; the credits climbing; the fader's cover at black; and the
// window size F5 gives for widths near and off its cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kMenuVkRight = 39;
constexpr int32_t kMenuVkPause = 80;  // "P"
constexpr int32_t kMenuVkF5 = 116;

struct MenuCount {
    int32_t green = 0, red = 0, white = 0;
};

// Pixels of a GUI box (every `stride`-th one), sorted by colour (red in the low byte).
MenuCount Menu_Count(GameHarness& game, double x0, double y0, double x1, double y1, double stride = 1)
{
    MenuCount n;
    for (double y = y0; y < y1; y += stride)
        for (double x = x0; x < x1; x += stride) {
            const uint32_t p = GamePicture_Pixel(game, x, y);
            const uint32_t r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            if (g > 160 && r < 80 && b < 80) ++n.green;
            if (r > 160 && g < 80 && b < 80) ++n.red;
            if (r > 200 && g > 200 && b > 200) ++n.white;
        }
    return n;
}

void Menu_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

void Menu_StartContinue(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_title);
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    ContinueScreen_Open(game);
}

}  // namespace

// "SIM" at x 290 and "NAO" at x 340, both centred, on row 144.
TEST(GameCheck27Shell_Menu, ChosenItemGreenAndBlinkingOtherRed)
{
    GameHarness game;
    Menu_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    for (int32_t pass = 0; pass < 2; ++pass) {
        const double chosenX = pass == 0 ? 290 : 340;
        const double otherX = pass == 0 ? 340 : 290;
        // Early in the shown half of the blink.
        for (int32_t i = 0; i < 80 && game.InstanceReal(screen, "blink_time") != 5; ++i) game.Step();
        ASSERT_EQ(game.InstanceReal(screen, "cur_menu_item"), pass);
        const MenuCount chosenOn = Menu_Count(game, chosenX - 20, 140, chosenX + 20, 160);
        const MenuCount otherOn = Menu_Count(game, otherX - 20, 140, otherX + 20, 160);
        EXPECT_GT(chosenOn.green, 10) << pass;
        EXPECT_EQ(chosenOn.red, 0) << pass;
        EXPECT_GT(otherOn.red, 10) << pass;
        EXPECT_EQ(otherOn.green, 0) << pass;
        // In the dark half the chosen item is gone, the other stays.
        for (int32_t i = 0; i < 80 && game.InstanceReal(screen, "blink_time") != 45; ++i) game.Step();
        EXPECT_EQ(Menu_Count(game, chosenX - 20, 140, chosenX + 20, 160).green, 0) << pass;
        EXPECT_GT(Menu_Count(game, otherX - 20, 140, otherX + 20, 160).red, 10) << pass;
        if (pass == 0) Menu_Tap(game, kMenuVkRight);
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameCheck27Shell_Menu, PausedShownThenHiddenWithItsBlink)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    const MenuCount before = Menu_Count(game, 280, 172, 360, 190);
    Menu_Tap(game, kMenuVkPause);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const int32_t pauser = game.Instances("obj_pause").at(0);
    for (int32_t i = 0; i < 80 && game.InstanceReal(pauser, "blink_time") != 10; ++i) game.Step();
    EXPECT_GT(Menu_Count(game, 280, 172, 360, 190).white, before.white + 20);
    for (int32_t i = 0; i < 80 && game.InstanceReal(pauser, "blink_time") != 45; ++i) game.Step();
    EXPECT_LE(Menu_Count(game, 280, 172, 360, 190).white, before.white + 5);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The roll climbs half a pixel a step through the room's view: the text's
// first line, 100 pixels under the sprite, is on screen and 10 pixels higher
// 20 steps later.
TEST(GameCheck27Shell_Menu, CreditsTextClimbsOnScreen)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("room_goto", {Num(room_credits)});
    game.Step();
    ASSERT_EQ(game.Room(), room_credits);
    const int32_t roll = game.Instances("obj_credits").at(0);
    // With y at 200 the first text line stands at room y 300, under the sprite.
    for (int32_t i = 0; i < 2000 && game.InstanceReal(roll, "y") > 200; ++i) game.Step();
    ASSERT_EQ(game.InstanceReal(roll, "y"), 200);
    auto topRow = [&game]() {
        for (int32_t y = 250; y < 360; ++y)
            if (Menu_Count(game, 100, y, 540, y + 1).white > 20) return y;  // a text row, not the sprite
        return -1;
    };
    const int32_t first = topRow();
    game.Step(20);
    const int32_t later = topRow();
    ASSERT_GE(first, 300);
    EXPECT_LE(first, 304);
    EXPECT_EQ(later, first - 10);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The fader's cover at full black hides the whole picture, corners too, and
// its clearing lets the title show again.
TEST(GameCheck27Shell_Menu, FaderAtBlackCoversTheWholePicture)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    const MenuCount open = Menu_Count(game, 0, 0, 640, 360, 2);
    ASSERT_GT(open.white, 50);  // the title's texts
    const int32_t fader = game.Create("obj_fader", 0, 0, -30);
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_in_speed"), Num(0.5)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_out_speed"), Num(0.5)});
    game.Step(2);
    ASSERT_EQ(game.InstanceReal(fader, "image_alpha"), 1);
    const MenuCount black = Menu_Count(game, 0, 0, 640, 360, 2);
    EXPECT_EQ(black.white + black.green + black.red, 0);
    for (double x : {0.0, 639.0})
        for (double y : {0.0, 359.0}) EXPECT_EQ(GamePicture_Pixel(game, x, y) & 0xFFFFFF, 0u) << x << "," << y;
    game.Step(3);
    EXPECT_EQ(game.Count("obj_fader"), 0);
    EXPECT_GT(Menu_Count(game, 0, 0, 640, 360, 2).white, 50);
    EXPECT_EQ(game.ErrorLines(), "");
}

// F5 looks the width up within the comparison tolerance; a width outside the
// cycle keeps the size held in the globals, and the window takes it.
TEST(GameCheck27Shell_Menu, F5MatchesWidthsWithinTheToleranceOnly)
{
    struct Case {
        double width, height;
        int32_t wantW, wantH;
    };
    const Case cases[] = {
        {640.000001, 360, 854, 480},
        {1279.999999, 720, 640, 360},
        {640.01, 400, 640, 400},  // not a width of the cycle: unchanged
        {800, 600, 800, 600},
    };
    for (const Case& k : cases) {
        GameHarness game;
        ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
        for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
        game.Step();
        ASSERT_TRUE(game.SettleWindow());
        game.SetGlobal("screen_width", k.width);
        game.SetGlobal("screen_height", k.height);
        Menu_Tap(game, kMenuVkF5);
        ASSERT_TRUE(game.SettleWindow());
        EXPECT_EQ(GameHarness_Real("window_get_fullscreen", {}), 0) << k.width;
        EXPECT_EQ(GameHarness_Real("window_get_width", {}), k.wantW) << k.width;
        EXPECT_EQ(GameHarness_Real("window_get_height", {}), k.wantH) << k.width;
        EXPECT_NEAR(game.GlobalReal("screen_width"), k.wantW, 0.02) << k.width;
        EXPECT_NEAR(game.GlobalReal("screen_height"), k.wantH, 0.02) << k.width;
        EXPECT_EQ(game.ErrorLines(), "") << k.width;
    }
}

// A frame that carries the countdown from 1 to below 0 ends the screen
// showing 0, as every time-out does, not "-1".
TEST(GameCheck27Shell_Menu, LongLastFrameOfTheCountdownShowsZero)
{
    GameHarness game;
    Menu_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    GameHarness_Real("variable_instance_set", {Num(screen), Str("continue_counter"), Num(1.2)});
    for (int32_t i = 0; i < 60 && game.InstanceReal(screen, "continue_counter") > 0.5; ++i) game.Step();
    ASSERT_EQ(game.GlobalReal("game_over"), 0);
    game.Advance(1500000);
    game.Step();
    ASSERT_LT(game.InstanceReal(screen, "continue_counter"), -0.5);
    EXPECT_EQ(game.GlobalReal("game_over"), 1);
    const std::vector<std::string>& drawn = game.TextsDrawn();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "0"), drawn.end());
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "-1"), drawn.end());
    EXPECT_EQ(game.ErrorLines(), "");
}
