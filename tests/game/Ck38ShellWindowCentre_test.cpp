// The window keys as the player meets them on the display: every size F5
// steps to is set and centred on the display, from full screen as from a
// window, on the title and in a stage, and F6 back to full screen and out
// again keeps the size F5 last chose.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace Ck38Shell {

constexpr int32_t kWindowVkF5 = 116;
constexpr int32_t kWindowVkF6 = 117;
constexpr int32_t kWindowVkCoin = 53;   // "5"
constexpr int32_t kWindowVkStart = 49;  // "1"

struct WindowSizeStep {
    double width, height;
};
// The cycle from the start-up size 1280 by 720.
constexpr WindowSizeStep kWindowCycle[] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};

void Window_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

bool Window_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

double Window_Get(const char* name) { return GameHarness_Real(name, {}); }

// After a press: the window's size is the cycle's, out of full screen, and it
// stands in the middle of the display (a window larger than the display
// overhangs it evenly).
void Window_ExpectCentred(const WindowSizeStep& size, const std::string& where)
{
    EXPECT_EQ(Window_Get("window_get_fullscreen"), 0) << where;
    EXPECT_EQ(Window_Get("window_get_width"), size.width) << where;
    EXPECT_EQ(Window_Get("window_get_height"), size.height) << where;
    const double dw = Window_Get("display_get_width");
    const double dh = Window_Get("display_get_height");
    EXPECT_NEAR(Window_Get("window_get_x"), (dw - size.width) / 2, 1) << where;
    EXPECT_NEAR(Window_Get("window_get_y"), (dh - size.height) / 2, 1) << where;
}

void Window_RunCycle(GameHarness& game, const std::string& room)
{
    int32_t press = 0;
    for (const WindowSizeStep& size : kWindowCycle) {
        Window_Tap(game, kWindowVkF5);
        ASSERT_TRUE(game.SettleWindow());
        game.Step(2);
        Window_ExpectCentred(size, room + ", F5 press " + std::to_string(++press));
    }
}

}  // namespace Ck38Shell

using namespace Ck38Shell;

TEST(Ck38ShellWindowCentre, EverySizeIsCentredFromFullScreenAndFromAWindow)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, ""));
    ASSERT_TRUE(Window_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    ASSERT_EQ(Window_Get("window_get_fullscreen"), 1);

    // The title, from full screen: 640 by 360 first, round to 1280 by 720.
    Window_RunCycle(game, "title");

    // F6 to full screen and out again: the window comes back at the size
    // and place F5 chose last.
    Window_Tap(game, kWindowVkF6);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(Window_Get("window_get_fullscreen"), 1);
    Window_Tap(game, kWindowVkF6);
    ASSERT_TRUE(game.SettleWindow());
    game.Step(2);
    Window_ExpectCentred(kWindowCycle[4], "title, F6 twice");

    // In a stage, from full screen again: F5 leaves it and centres the next size.
    Window_Tap(game, kWindowVkCoin);
    Window_Tap(game, kWindowVkStart);
    ASSERT_TRUE(Window_StepUntilRoom(game, room_level_1, 260));
    Window_Tap(game, kWindowVkF6);
    ASSERT_TRUE(game.SettleWindow());
    ASSERT_EQ(Window_Get("window_get_fullscreen"), 1);
    Window_RunCycle(game, "stage 1");
    EXPECT_EQ(game.ErrorLines(), "");
}
