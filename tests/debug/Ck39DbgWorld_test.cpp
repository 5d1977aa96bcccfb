// The overlay and the screen-space debug text keep to window pixels whatever
// world transform the game left set: the game's draws use it, the overlay's
// menu bar, windows and texture-group list do not.
#include <gtest/gtest.h>

#include <algorithm>

#include "OverlayGame.h"
#include "core/Array.h"
#include "debug/Debug_OverlayFlags.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"

namespace Ck39DbgWorld {

using namespace overlaygame;
using testval::Bool;
using testval::Num;

struct Ck39DbgWorld : OverlayGameTest {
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
    static int32_t CoveredRows(int32_t x)
    {
        int32_t y = 0;
        while (y < kRoomH && Pixel(x, y) != kRoomColour) ++y;
        return y;
    }
    // The top-left corner of what is drawn below row top, left of column right.
    static std::pair<int32_t, int32_t> DrawnCorner(int32_t top, int32_t right)
    {
        int32_t left = kRoomW, first = kRoomH;
        for (int32_t y = top; y < kRoomH; ++y)
            for (int32_t x = 0; x < right; ++x)
                if (Pixel(x, y) != kRoomColour) {
                    left = std::min(left, x);
                    first = std::min(first, y);
                }
        return {left, first};
    }
    // matrix_world := matrix_build(x, y, 0, 0, 0, angle, scale, scale, 1), as a draw event leaves it.
    static void SetWorld(double x, double y, double angle, double scale)
    {
        RValue m = CallBuiltin("matrix_build",
                               {Num(x), Num(y), Num(0), Num(0), Num(0), Num(angle), Num(scale), Num(scale), Num(1)});
        Discard(CallBuiltin("matrix_set", {Num(2), Dup(m)}));
        Discard(m);
    }
};

TEST_F(Ck39DbgWorld, AWorldTransformLeftSetMovesNeitherTheOverlayNorTheDebugText)
{
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the menu bar alone
    Step(3);
    const int32_t rows = CoveredRows(kRoomW / 2);
    ASSERT_GT(rows, 10);
    ASSERT_LT(rows, 40);

    const struct {
        double x, y, angle, scale;
    } worlds[] = {{0, 100, 0, 1}, {40, 30, 0, 2}, {0, 0, 90, 1}};
    for (const auto& w : worlds) {
        SCOPED_TRACE(testing::Message() << w.x << "," << w.y << " angle " << w.angle << " scale " << w.scale);
        SetWorld(w.x, w.y, w.angle, w.scale);
        Step(2);
        EXPECT_EQ(CoveredRows(kRoomW / 2), rows);
        EXPECT_EQ(Pixel(kRoomW / 2, kRoomH - 2), kRoomColour) << "the game below the bar";

        Discard(CallBuiltin("texturegroup_set_mode", {Bool(false), Bool(true)}));
        Step(2);
        const auto [left, top] = DrawnCorner(rows + 1, kRoomW);
        // Outlined glyphs reach one pixel beyond the text's place.
        EXPECT_NEAR(left, 10, 2);
        EXPECT_NEAR(top, 100, 2);
        Discard(CallBuiltin("texturegroup_set_mode", {Bool(false), Bool(false)}));

        // The game's own transform is as it left it.
        RValue kept = CallBuiltin("matrix_get", {Num(2)});
        ASSERT_EQ(KindOf(&kept), VALUE_ARRAY);
        ASSERT_GE(kept.pRefArray->length, 16);
        EXPECT_NEAR(kept.pRefArray->items[12].val, w.x, 1e-4);
        EXPECT_NEAR(kept.pRefArray->items[13].val, w.y, 1e-4);
        Discard(kept);
        SetWorld(0, 0, 0, 1);
    }
}

}  // namespace Ck39DbgWorld
