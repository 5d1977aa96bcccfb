// The overlay in the frame's pixels: show_debug_overlay's scale magnifies the
// menu bar and its alpha blends the windows over the game; after the window
// is resized the overlay and the screen-space debug text keep to window pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "window/Graphics_Window.h"

namespace {

using namespace overlaygame;
using testval::Bool;
using testval::Num;

struct Check32Ovl_Pixels : OverlayGameTest {
    static uint32_t Pixel(int32_t x, int32_t y)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        EXPECT_NE(p, nullptr) << x << "," << y;
        if (!p) return 0;
        const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        MEM_FREE(p);
        return c;
    }
    // Rows from the top of column x that are not the room's colour, up to the first that is.
    static int32_t CoveredRows(int32_t x, int32_t height)
    {
        int32_t y = 0;
        while (y < height && Pixel(x, y) != kRoomColour) ++y;
        return y;
    }
    static void ShowOnlyMenuBar(double scale)
    {
        ShowOverlay(true, scale);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the menu bar alone
    }
};

TEST_F(Check32Ovl_Pixels, ScaleMagnifiesTheMenuBar)
{
    ShowOnlyMenuBar(1.0);
    Step(3);
    const int32_t rows = CoveredRows(kRoomW / 2, kRoomH);
    ASSERT_GT(rows, 10);
    ASSERT_LT(rows, 40);
    for (double scale : {2.0, 4.0}) {
        SCOPED_TRACE(scale);
        ShowOnlyMenuBar(scale);
        Step(3);
        EXPECT_EQ(CoveredRows(kRoomW / 2, kRoomH), static_cast<int32_t>(rows * scale));
        EXPECT_EQ(Pixel(kRoomW / 2, kRoomH - 2), kRoomColour) << "the game below the bar";
    }
    ShowOverlay(false);
    DebugOverlayFlags = 0;
    Step(2);
    EXPECT_EQ(CoveredRows(kRoomW / 2, kRoomH), 0);
}

// The Log window's background over the room at the alpha given: 0 leaves the
// game's pixel, 1 hides it, 0.5 lies halfway between the two in every channel.
TEST_F(Check32Ovl_Pixels, AlphaBlendsTheWindowsOverTheGame)
{
    const int32_t x = 150, y = 150;  // inside the Log window, away from its text
    uint32_t seen[3] = {};
    const double alphas[3] = {0.0, 1.0, 0.5};
    for (int i = 0; i < 3; ++i) {
        RValue r = CallBuiltin("show_debug_overlay", {Bool(true), Bool(false), Num(1), Num(alphas[i])});
        RValue_Release(&r);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        r = CallBuiltin("show_debug_log", {Bool(true)});
        RValue_Release(&r);
        Step(4);
        seen[i] = Pixel(x, y);
    }
    EXPECT_EQ(seen[0], kRoomColour);
    ASSERT_NE(seen[1], kRoomColour);
    for (int shift : {0, 8, 16}) {
        SCOPED_TRACE(shift);
        const int game = static_cast<int>((kRoomColour >> shift) & 255),
                  window = static_cast<int>((seen[1] >> shift) & 255);
        const int half = static_cast<int>((seen[2] >> shift) & 255);
        EXPECT_LE(std::abs(2 * half - (game + window)), 2) << game << " " << window << " " << half;
    }
}

// A resized window: once the frame has the window's size the menu bar is as
// tall as in the smaller window, and the texture-group list starts at (10, 100).
TEST_F(Check32Ovl_Pixels, ResizedWindowKeepsWindowPixels)
{
    ShowOnlyMenuBar(1.0);
    Step(3);
    const int32_t rows = CoveredRows(kRoomW / 2, kRoomH);
    RValue r = CallBuiltin("window_set_size", {Num(kRoomW * 2), Num(kRoomH * 2)});
    RValue_Release(&r);
    Step(30);
    ASSERT_EQ(Window_GetClientWidth(), kRoomW * 2);
    EXPECT_EQ(CoveredRows(kRoomW, kRoomH * 2), rows);
    EXPECT_EQ(Pixel(kRoomW * 2 - 2, kRoomH * 2 - 2), kRoomColour);

    r = CallBuiltin("texturegroup_set_mode", {Bool(false), Bool(true)});
    RValue_Release(&r);
    Step(2);
    int32_t left = kRoomW * 2, top = kRoomH * 2;
    for (int32_t y = rows + 1; y < kRoomH * 2; y += 1)
        for (int32_t x = 0; x < kRoomW; ++x)
            if (Pixel(x, y) != kRoomColour) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // Outlined glyphs reach one pixel beyond the text's place.
    EXPECT_NEAR(left, 10, 2);
    EXPECT_NEAR(top, 100, 2);
}

}  // namespace
