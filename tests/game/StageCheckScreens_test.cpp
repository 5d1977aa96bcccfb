// The shell's screens over a stage as drawn: the continue menu's colours (the
// chosen item green, the other red) and its countdown, and the game-over text
// centred on the screen, read back from the picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

using testval::Num;

constexpr int32_t kScreensVkRight = 39;

enum class ScreensHue { kGreen, kRed, kWhite };

bool Screens_Is(uint32_t rgba, ScreensHue hue)
{
    const uint32_t r = rgba & 0xFF, g = (rgba >> 8) & 0xFF, b = (rgba >> 16) & 0xFF;
    switch (hue) {
        case ScreensHue::kGreen: return g >= 0xC0 && r < 0x40 && b < 0x40;
        case ScreensHue::kRed: return r >= 0xC0 && g < 0x40 && b < 0x40;
        case ScreensHue::kWhite: return r >= 0xF0 && g >= 0xF0 && b >= 0xF0;
    }
    return false;
}

// Pixels of the hue in a GUI rectangle, every `stride`th in each direction.
int32_t Screens_Count(GameHarness& game, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ScreensHue hue,
                      int32_t stride = 1)
{
    int32_t n = 0;
    for (int32_t y = y0; y < y1; y += stride)
        for (int32_t x = x0; x < x1; x += stride) n += Screens_Is(StageTest_GuiPixel(game, x, y), hue);
    return n;
}

// Stage 1 entered from the title with drawing, the ship's entry over, the
// HUD's own marker off.
void Screens_EnterStage(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    for (int32_t i = 0; i < 10 && game.Room() != room_title; ++i) game.Step();
    ASSERT_EQ(game.Room(), room_title);
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
}

}  // namespace

// "SIM" centred on x 290 and "NAO" on x 340 from y 144: the chosen one green
// (shown in the first half of its blink), the other red; the countdown's digit
// eight times the glyph size centred on x 320 from y 180.
TEST(StageCheckScreens, ContinueMenuColoursAndCountdown)
{
    GameHarness game;
    Screens_EnterStage(game);
    game.SetGlobal("credits", 2);
    game.SetGlobal("continue_times", 2);
    game.SetGlobal("lives", 0);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("continue_game"), 1);
    // "SIM" chosen by the first step.
    EXPECT_GT(Screens_Count(game, 274, 142, 306, 154, ScreensHue::kGreen), 10);
    EXPECT_EQ(Screens_Count(game, 274, 142, 306, 154, ScreensHue::kRed), 0);
    EXPECT_GT(Screens_Count(game, 324, 142, 356, 154, ScreensHue::kRed), 10);
    EXPECT_EQ(Screens_Count(game, 324, 142, 356, 154, ScreensHue::kGreen), 0);
    // The digit: 64 px glyph cells, white, within x 288..352 and y 180..244.
    EXPECT_GT(Screens_Count(game, 288, 180, 352, 244, ScreensHue::kWhite, 4), 20);
    EXPECT_EQ(Screens_Count(game, 270, 246, 370, 260, ScreensHue::kWhite, 2), 0);

    game.KeyDown(kScreensVkRight);
    game.Step();
    game.KeyUp(kScreensVkRight);
    game.Step();
    // Now "NAO", green in the same half of the blink (a move keeps its count).
    EXPECT_GT(Screens_Count(game, 274, 142, 306, 154, ScreensHue::kRed), 10);
    EXPECT_GT(Screens_Count(game, 324, 142, 356, 154, ScreensHue::kGreen), 10);
    EXPECT_EQ(Screens_Count(game, 274, 142, 306, 154, ScreensHue::kGreen), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// "GAME OVER" at one and a half times the glyph size, centred on (320, 180):
// nine 12 px cells from x 266 to 374, blinking.
TEST(StageCheckScreens, GameOverTextIsCentred)
{
    GameHarness game;
    Screens_EnterStage(game);
    game.SetGlobal("credits", 0);
    game.SetGlobal("lives", 0);
    game.Step(2);
    ASSERT_EQ(game.GlobalReal("game_over"), 1);
    EXPECT_GT(Screens_Count(game, 266, 180, 290, 192, ScreensHue::kWhite), 10);
    EXPECT_GT(Screens_Count(game, 350, 180, 374, 192, ScreensHue::kWhite), 10);
    EXPECT_EQ(Screens_Count(game, 250, 176, 265, 196, ScreensHue::kWhite, 2), 0);
    EXPECT_EQ(Screens_Count(game, 375, 176, 390, 196, ScreensHue::kWhite, 2), 0);
    EXPECT_EQ(Screens_Count(game, 266, 193, 374, 200, ScreensHue::kWhite, 2), 0);

    // It blinks: shown for 30 frames, hidden for 31, from the sequence's
    // first frame (two drawn so far).
    int32_t px = -1, py = -1;
    for (int32_t y = 180; y < 192 && px < 0; ++y)
        for (int32_t x = 266; x < 290 && px < 0; ++x)
            if (Screens_Is(StageTest_GuiPixel(game, x, y), ScreensHue::kWhite)) px = x, py = y;
    ASSERT_GE(px, 0);
    std::vector<int32_t> runs{2};
    bool shown = true;
    for (int32_t f = 0; f < 124; ++f) {
        game.Step();
        const bool now = Screens_Is(StageTest_GuiPixel(game, px, py), ScreensHue::kWhite);
        if (now == shown) {
            ++runs.back();
        } else {
            runs.push_back(1);
            shown = now;
        }
    }
    ASSERT_GE(runs.size(), 4u);
    EXPECT_EQ(runs[0], 30);
    EXPECT_EQ(runs[1], 31);
    EXPECT_EQ(runs[2], 30);
    EXPECT_EQ(runs[3], 31);
    EXPECT_EQ(game.ErrorLines(), "");
}
