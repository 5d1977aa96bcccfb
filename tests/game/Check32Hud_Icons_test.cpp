// The stage HUD with many reserve ships and bombs, and the score as it grows
// past eight digits, read back from the GUI pixels and the drawn texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "StagesTest.h"
#include "TestValues.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

constexpr uint32_t Check32Hud_Rgba(uint32_t rgb)
{
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

constexpr uint32_t kCheck32HudShipBlue = Check32Hud_Rgba(0x3a78e8);
constexpr uint32_t kCheck32HudBombGrey = Check32Hud_Rgba(0x4e586e);

class Check32Hud_Stage : public StageScene, public ::testing::WithParamInterface<int32_t> {};
class Check32Hud_Scene : public StageScene {};

int32_t Check32Hud_IconsAt(GameHarness& game, int32_t y, int32_t dy, uint32_t colour, int32_t upTo)
{
    int32_t n = 0;
    for (int32_t i = 1; i <= upTo; ++i)
        if (StageTest_GuiPixel(game, 186 + 12 * i + 4, y + dy) == colour) ++n;
    return n;
}

}  // namespace

// Ten and more ships and bombs: one icon fewer than each count, all drawn.
TEST_P(Check32Hud_Stage, ManyShipsAndBombs)
{
    const int32_t level = GetParam();
    const bool fixed = level == 3 || level == 5 || level == 7;
    Enter(level, fixed ? 0 : 4880, {{"lives", 12}, {"bombs", 11}}, true);
    game.Step(2);
    EXPECT_EQ(Check32Hud_IconsAt(game, 40, 7, kCheck32HudShipBlue, 20), 11);
    EXPECT_EQ(Check32Hud_IconsAt(game, 350, 5, kCheck32HudBombGrey, 15), 10);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, Check32Hud_Stage, ::testing::Values(2, 3, 6));

// Through every window size of F5's cycle the HUD keeps its 640 x 360 GUI
// area: the ship icons stay where they are drawn.
TEST_F(Check32Hud_Scene, GuiAreaThroughWindowSizes)
{
    Enter(2, 4880, {{"lives", 3}}, true);
    for (int32_t press = 0; press < 6; ++press) {
        game.KeyDown(116);
        game.Step();
        game.KeyUp(116);
        ASSERT_TRUE(game.SettleWindow());
        game.Step(2);
        EXPECT_EQ(GameHarness_Real("display_get_gui_width", {}), 640) << press;
        EXPECT_EQ(GameHarness_Real("display_get_gui_height", {}), 360) << press;
        EXPECT_EQ(Check32Hud_IconsAt(game, 40, 7, kCheck32HudShipBlue, 6), 2) << press;
    }
    EXPECT_EQ(game.ErrorLines(), "");
}
