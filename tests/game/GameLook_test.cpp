// The packed game as it starts and looks: no error line in its first 300
// frames, the title's background drawn, and the stage frame's opaque side
// panels hiding whatever scrolls beneath them.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GameHarness.h"
#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

// Window pixel under a point of the 640x360 view.
uint32_t LookTest_ViewPixel(GameHarness& game, int32_t x, int32_t y) { return GamePicture_Pixel(game, x, y); }

}  // namespace

TEST(GameLook, RunsThreeHundredFramesFromRoomZeroWithoutAnErrorLine)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    EXPECT_TRUE(game.Step(300));
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameLook, TitleBackgroundIsDrawn)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    game.Step(5);
    ASSERT_EQ(game.Room(), room_title);
    // Opaque everywhere, and not the black clear colour alone: the background art.
    std::set<uint32_t> colours;
    for (int32_t y = 20; y < 360; y += 60)
        for (int32_t x = 20; x < 640; x += 60) {
            const uint32_t p = LookTest_ViewPixel(game, x, y);
            EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
            colours.insert(p);
        }
    colours.erase(0xFF000000u);
    EXPECT_GE(colours.size(), 4u);
}

TEST(GameLook, StageSidePanelsAreOpaque)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    game.Step(2);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    for (int32_t y = 5; y < 360; y += 50)
        for (int32_t x : {0, 60, 120, 184, 455, 520, 580, 639}) {
            const uint32_t p = LookTest_ViewPixel(game, x, y);
            EXPECT_EQ(p >> 24, 0xFFu) << x << "," << y;
            EXPECT_NE(p, 0xFF000000u) << x << "," << y;
        }
}

// Defined with the stage tests: a pixel of GUI space.
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

// The stage-end fader at full black darkens the whole screen, the stage's HUD
// too: in every stage, at the depth its stage controller gives the fader.
TEST(GameLook, StageFaderAtBlackCoversTheHud)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    game.Step(2);
    const struct {
        int32_t room;
        double faderDepth;
    } stages[] = {{room_level_1, -30}, {room_level_2, -999}, {room_level_7, -999}};
    for (const auto& s : stages) {
        GameHarness_Real("room_goto", {Num(s.room)});
        game.Step(2);
        ASSERT_EQ(game.Room(), s.room);
        // The HUD's score line, at the top of the playfield.
        auto bright = [&] {
            int32_t n = 0;
            for (int32_t y = 10; y < 40; ++y)
                for (int32_t x = 190; x < 450; ++x) n += StageTest_GuiPixel(game, x, y) == 0xFFFFFFFFu;
            return n;
        };
        ASSERT_GT(bright(), 0) << s.room;
        const int32_t fader = game.Create("obj_fader", 0, 0, s.faderDepth);
        GameHarness_Real("variable_instance_set", {Num(fader), Str("image_alpha"), Num(1)});
        game.Step();
        EXPECT_EQ(bright(), 0) << s.room;
        GameHarness_Real("instance_destroy", {Num(fader)});
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

// The title's score: "SCORE" and eight digits on the font's 8-pixel grid from
// x 210, the ninth cell used only by a nine-digit score.
TEST(GameLook, TitleScoreHasEightDigitCells)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    game.Step(5);
    ASSERT_EQ(game.Room(), room_title);
    auto cellHasWhite = [&](int32_t cell) {
        for (int32_t y = 20; y < 30; ++y)
            for (int32_t x = 210 + 8 * cell; x < 218 + 8 * cell; ++x)
                if (StageTest_GuiPixel(game, x, y) == 0xFFFFFFFFu) return true;
        return false;
    };
    for (int32_t cell = 0; cell < 8; ++cell) EXPECT_TRUE(cellHasWhite(cell)) << cell;
    EXPECT_FALSE(cellHasWhite(8));
    game.SetGlobal("score", 123456789);
    game.Step();
    EXPECT_TRUE(cellHasWhite(8));
}
