// Shapes given their corners the other way round (second corner above or left
// of the first), read back by pixel: which corner takes the one-pixel offset
// decides where each shape lies.
#include <utility>
#include <vector>

#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"

namespace {

using testval::Num;

constexpr uint32_t kCheck32DrawWhite = RGBA(255, 255, 255), kCheck32DrawBlack = RGBA(0, 0, 0);
constexpr uint32_t kCheck32DrawRed = RGBA(255, 0, 0), kCheck32DrawGreen = RGBA(0, 255, 0);

class Check32DrawShapeCorners : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_rectangle") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
};

// Pixels are picked by their centres (x + 0.5), so none lies on an edge.
TEST_F(Check32DrawShapeCorners, ReversedCornersFillWhatTheirOffsetGives)
{
    struct Pixel {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        const char* what;
        const char* name;
        std::vector<double> args;
        std::vector<Pixel> pixels;
    };
    const uint32_t w = kCheck32DrawWhite, k = kCheck32DrawBlack;
    const Case cases[] = {
        // Only the second corner moves: (2, 2) + 1 = (3, 3) to (8.01, 6.01).
        {"rectangle reversed",
         "draw_rectangle",
         {8, 6, 2, 2, 0},
         {{3, 3, w}, {7, 5, w}, {2, 3, k}, {8, 5, k}, {3, 2, k}, {3, 6, k}}},
        // The same corners in order reach (9.01, 7.01).
        {"rectangle in order",
         "draw_rectangle",
         {2, 2, 8, 6, 0},
         {{2, 2, w}, {8, 6, w}, {1, 2, k}, {9, 6, k}, {2, 1, k}, {8, 7, k}}},
        // One pixel: (4, 4) to (5.01, 5.01).
        {"rectangle of one point", "draw_rectangle", {4, 4, 4, 4, 0}, {{4, 4, w}, {5, 4, k}, {4, 5, k}, {3, 4, k}}},
        // Ordered first, then both corners move: (3, 3) to (21.01, 13.01).
        {"round rectangle reversed",
         "draw_roundrect",
         {20, 12, 2, 2, 0},
         {{11, 3, w}, {11, 12, w}, {3, 7, w}, {20, 7, w}, {11, 2, k}, {11, 13, k}, {2, 7, k}, {21, 7, k}}},
        // Box (15, 15) - (5, 9): centre (10, 12), radii 5 and 3.
        {"ellipse reversed",
         "draw_ellipse",
         {14, 14, 4, 8, 0},
         {{10, 12, w},
          {5, 12, w},
          {14, 12, w},
          {10, 9, w},
          {10, 14, w},
          {4, 12, k},
          {15, 12, k},
          {10, 8, k},
          {10, 15, k}}},
        // A negative radius is the circle of its size.
        {"circle of negative radius",
         "draw_circle",
         {10, 10, -5, 0},
         {{11, 11, w}, {7, 11, w}, {11, 4, k}, {17, 11, k}}},
    };
    for (const Case& c : cases) {
        GR_Clear(kCheck32DrawBlack, 1.0f, 3);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        CallBuiltin(c.name, std::move(args));
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        for (const Pixel& px : c.pixels)
            EXPECT_EQ(p[size_t(px.y) * W + px.x], px.colour) << c.what << " at " << px.x << "," << px.y;
    }
}

// A health bar whose first corner is its right end: the back still covers the
// box, and the bar "from the left" runs from the first corner, so it fills the
// right half.
TEST_F(Check32DrawShapeCorners, HealthbarOfReversedCornersGrowsFromItsFirstCorner)
{
    GR_Clear(kCheck32DrawBlack, 1.0f, 3);
    // back green, empty and full red, direction 0, back shown, no border.
    CallBuiltin("draw_healthbar", {Num(21), Num(8), Num(2), Num(2), Num(50), Num(0x00FF00), Num(0x0000FF),
                                   Num(0x0000FF), Num(0), Num(1), Num(0)});
    GR_Batch_Flush();
    const std::vector<uint32_t> p = Read(target);
    const auto at = [&p](int x, int y) { return p[size_t(y) * W + x]; };
    // The back: (21, 8) with (3, 3), to 21.01 and 8.01.
    EXPECT_EQ(at(3, 5), kCheck32DrawGreen);
    EXPECT_EQ(at(11, 5), kCheck32DrawGreen);
    EXPECT_EQ(at(2, 5), kCheck32DrawBlack);
    EXPECT_EQ(at(21, 5), kCheck32DrawBlack);
    EXPECT_EQ(at(12, 2), kCheck32DrawBlack);
    // The bar: x2 = 21 - 19 / 2 = 11.5, moved to 12.5 (a pixel centre on the
    // edge), up to 21.01.
    EXPECT_EQ(at(13, 5), kCheck32DrawRed);
    EXPECT_EQ(at(20, 3), kCheck32DrawRed);
    EXPECT_EQ(at(20, 7), kCheck32DrawRed);
}

}  // namespace
