// The shape built-ins called as game code calls them, checked by the pixels
// they leave on the target: paths sampled as one line strip, and bad sizes.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "objects/Path.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Reported;
using testval::Num;

class DrawShapeCheckTest : public RenderTest {
protected:
    static constexpr uint32_t kWhite = RGBA(255, 255, 255), kBlack = RGBA(0, 0, 0);
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_path") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        for (int32_t p : paths) Path_Delete(p);
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // A straight path through the points (x, y pairs).
    int32_t MakePath(const std::vector<float>& xy, bool closed)
    {
        const int32_t index = Path_Add();
        paths.push_back(index);
        CPath* p = Path_Data(index);
        p->SetKind(0);
        p->SetClosed(closed);
        for (size_t i = 0; i + 1 < xy.size(); i += 2) p->AddPoint(xy[i], xy[i + 1], 100);
        return index;
    }
    std::vector<uint32_t> DrawPath(int32_t path, double x, double y, bool absolute)
    {
        GR_Clear(kBlack, 1.0f, 3);
        CallBuiltin("draw_path", {Num(path), Num(x), Num(y), Num(absolute ? 1 : 0)});
        return Read(target);
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
    std::vector<int32_t> paths;
    ConsoleCapture capture;
};

// An open path is one strip of round(length / 4) vertices at t = i / N, so it
// stops one step short of its end; a length of 2 or less draws nothing, and
// 10 gives 2 vertices (2.5 rounds to even), not 3.
TEST_F(DrawShapeCheckTest, OpenPathIsSampledEveryQuarterOfItsLength)
{
    struct Case {
        const char* what;
        std::vector<float> xy;
        double x, y;
        bool absolute;
        std::vector<int> lit, unlit;  // columns of row 20
    };
    const Case cases[] = {
        // Length 28: vertices at x = 2, 6, .., 26.
        {"absolute", {2, 20.5f, 30, 20.5f}, 0, 0, true, {3, 14, 25}, {0, 28, 29}},
        // The same path far away, drawn with its start at (2, 20.5).
        {"relative", {102, 200.5f, 130, 200.5f}, 2, 20.5, false, {3, 14, 25}, {0, 28, 29}},
        // Absolute adds (x, y) as given: the built-in passes 0, 0.
        {"absolute ignores x, y", {2, 20.5f, 30, 20.5f}, 100, 100, true, {3, 14, 25}, {28}},
        {"length 2", {10, 20.5f, 12, 20.5f}, 0, 0, true, {}, {9, 10, 11, 12}},
        {"length 10", {2, 20.5f, 12, 20.5f}, 0, 0, true, {3, 6}, {8, 10, 11}},
    };
    for (const Case& c : cases) {
        const auto p = DrawPath(MakePath(c.xy, false), c.x, c.y, c.absolute);
        for (int x : c.lit) EXPECT_EQ(At(p, x, 20), kWhite) << c.what << " x " << x;
        for (int x : c.unlit) EXPECT_EQ(At(p, x, 20), kBlack) << c.what << " x " << x;
    }
}

// A closed path takes the vertex at t = 1 too, so it ends where it began; a
// smooth path is sampled along its curve in the draw colour and alpha.
TEST_F(DrawShapeCheckTest, ClosedPathEndsWhereItBegan)
{
    // The square (4.5, 4.5) - (28.5, 28.5): length 96, 25 vertices.
    const int32_t square = MakePath({4.5f, 4.5f, 28.5f, 4.5f, 28.5f, 28.5f, 4.5f, 28.5f}, true);
    Draw_SetColour(0x0000FF);
    auto p = DrawPath(square, 0, 0, true);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{14, 4}, {28, 14}, {14, 28}, {4, 14}, {4, 6}})
        EXPECT_EQ(At(p, x, y), RGBA(255, 0, 0)) << x << "," << y;
    EXPECT_EQ(At(p, 16, 16), kBlack);
    // Half alpha over black.
    Draw_SetAlpha(0.5f);
    p = DrawPath(square, 0, 0, true);
    EXPECT_NEAR(double(At(p, 14, 4) & 0xFF), 127.0, 2.0);
}

// A missing path is reported; a path whose length is not a number or too
// large to sample draws nothing and does not take the batch down.
TEST_F(DrawShapeCheckTest, BadPathsDrawNothing)
{
    auto p = DrawPath(12345, 0, 0, true);
    EXPECT_TRUE(Reported(capture, "Trying to drawn non-existing path."));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<float> xy;
        const char* message;
    } cases[] = {
        {"not a number", {2, 20.5f, nan, 20.5f}, nullptr},
        {"huge", {2, 20.5f, 1e30f, 20.5f}, "too long"},
    };
    for (const auto& c : cases) {
        p = DrawPath(MakePath(c.xy, false), 0, 0, true);
        if (c.message) {
            EXPECT_TRUE(Reported(capture, c.message)) << c.what;
        }
        for (int x : {3, 14, 29}) EXPECT_EQ(At(p, x, 20), kBlack) << c.what << " x " << x;
    }
    // The batch still draws afterwards.
    p = DrawPath(MakePath({2, 20.5f, 30, 20.5f}, false), 0, 0, true);
    EXPECT_EQ(At(p, 14, 20), kWhite);
}

// The bar grows from the side its direction names, in the colour between
// empty, middle (empty and full merged half way) and full that its amount
// gives, over the back colour.
TEST_F(DrawShapeCheckTest, HealthbarGrowsFromItsSideInItsColour)
{
    constexpr double kBack = 0x00FF00, kEmpty = 0x0000FF, kFull = 0xFF0000;
    constexpr uint32_t back = RGBA(0, 255, 0), mid = RGBA(128, 0, 128);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double amount, direction;
        bool showBack;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;  // (5, 5), (25, 5), (5, 25), (25, 25)
    } cases[] = {
        {50, 0, true, mid, back, mid, back},
        {50, 1, true, back, mid, back, mid},
        {50, 2, true, mid, mid, back, back},
        {50, 3, true, back, back, mid, mid},
        {50, 7, true, mid, back, mid, back},  // any other direction: from the left
        {100, 0, true, RGBA(0, 0, 255), RGBA(0, 0, 255), RGBA(0, 0, 255), RGBA(0, 0, 255)},
        {250, 0, false, RGBA(0, 0, 255), RGBA(0, 0, 255), RGBA(0, 0, 255), RGBA(0, 0, 255)},
        // Half way from the middle to full: 191.5 rounds to even.
        {75, 2, true, RGBA(64, 0, 192), RGBA(64, 0, 192), back, back},
        {0, 0, true, back, back, back, back},
        {-5, 0, false, kBlack, kBlack, kBlack, kBlack},
        {nan, 0, true, back, back, back, back},
    };
    for (const auto& c : cases) {
        GR_Clear(kBlack, 1.0f, 3);
        CallBuiltin("draw_healthbar", {Num(2), Num(2), Num(29), Num(29), Num(c.amount), Num(kBack), Num(kEmpty),
                                       Num(kFull), Num(c.direction), Num(c.showBack ? 1 : 0), Num(0)});
        const auto p = Read(target);
        const std::string what = std::to_string(c.amount) + " dir " + std::to_string(c.direction);
        EXPECT_EQ(At(p, 5, 5), c.topLeft) << what;
        EXPECT_EQ(At(p, 25, 5), c.topRight) << what;
        EXPECT_EQ(At(p, 5, 25), c.bottomLeft) << what;
        EXPECT_EQ(At(p, 25, 25), c.bottomRight) << what;
    }
}

// Circle precision is 4 at least and 64 at most, a multiple of 4 between.
TEST_F(DrawShapeCheckTest, CirclePrecisionIsAMultipleOfFourFromFourToSixtyFour)
{
    const std::pair<double, double> cases[] = {{5, 4}, {63, 60}, {100, 64}, {1, 4}, {-8, 4}, {64, 64}, {32, 32}};
    for (const auto& [given, stored] : cases) {
        CallBuiltin("draw_set_circle_precision", {Num(given)});
        EXPECT_EQ(builtincalls::Real("draw_get_circle_precision"), stored) << given;
    }
}

// Shapes with sizes that are not numbers or far off the target draw nothing
// here and leave the batch able to draw the next shape.
TEST_F(DrawShapeCheckTest, ShapesWithBadSizesLeaveTheBatchWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), huge = 1e30;
    const struct {
        const char* name;
        int32_t count;
    } shapes[] = {
        {"draw_point", 2},     {"draw_line", 4},      {"draw_line_width", 5},   {"draw_rectangle", 5},
        {"draw_roundrect", 5}, {"draw_roundrect_ext", 7}, {"draw_triangle", 7}, {"draw_circle", 4},
        {"draw_ellipse", 5},   {"draw_arrow", 5},     {"draw_button", 5},
    };
    for (double bad : {nan, huge, -huge}) {
        GR_Clear(kBlack, 1.0f, 3);
        for (const auto& s : shapes) {
            for (int32_t outline = 0; outline < 2; ++outline) {
                std::vector<RValue> args;
                for (int32_t i = 0; i < s.count; ++i) args.push_back(Num(i + 1 == s.count ? outline : bad));
                CallBuiltin(s.name, std::move(args));
            }
        }
        CallBuiltin("draw_rectangle", {Num(10), Num(10), Num(20), Num(20), Num(0)});
        const auto p = Read(target);
        EXPECT_EQ(At(p, 15, 15), kWhite) << bad;
        EXPECT_EQ(At(p, 5, 25), kBlack) << bad;
    }
}

// The colour arguments reach the corners and ends the shapes give them: a
// probe near each one is mostly that colour.
TEST_F(DrawShapeCheckTest, ColourArgumentsGoToTheirCorners)
{
    constexpr double R = 0x0000FF, G = 0x00FF00, B = 0xFF0000, Wt = 0xFFFFFF;
    struct Probe {
        int x, y;
        double colour;
    };
    const struct {
        const char* name;
        std::vector<double> args;
        std::vector<Probe> probes;
    } cases[] = {
        {"draw_rectangle_colour", {1, 1, 29, 29, R, G, B, Wt, 0}, {{2, 2, R}, {28, 2, G}, {28, 28, B}, {2, 28, Wt}}},
        {"draw_triangle_colour", {2, 2, 28, 2, 2, 28, R, G, B, 0}, {{4, 4, R}, {25, 4, G}, {4, 25, B}}},
        {"draw_line_colour", {2, 10.5, 29, 10.5, R, G}, {{3, 10, R}, {28, 10, G}}},
        {"draw_line_width_colour", {2, 10, 29, 10, 6, R, G}, {{3, 11, R}, {28, 11, G}}},
        {"draw_circle_colour", {15, 15, 14, R, G, 0}, {{16, 16, R}, {16, 3, G}}},
        {"draw_ellipse_colour", {2, 2, 28, 28, R, G, 0}, {{16, 16, R}, {16, 3, G}}},
        {"draw_roundrect_colour", {2, 2, 28, 28, R, G, 0}, {{16, 16, R}, {16, 3, G}}},
        {"draw_roundrect_colour_ext", {2, 2, 28, 28, 4, 4, R, G, 0}, {{16, 16, R}, {16, 3, G}}},
    };
    for (const auto& c : cases) {
        GR_Clear(kBlack, 1.0f, 3);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        CallBuiltin(c.name, std::move(args));
        const auto p = Read(target);
        for (const Probe& probe : c.probes) {
            const uint32_t got = At(p, probe.x, probe.y), want = uint32_t(probe.colour);
            for (int shift : {0, 8, 16}) {
                const uint32_t g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
                EXPECT_TRUE(w ? g > 190 : g < 65) << c.name << " at " << probe.x << "," << probe.y << " got " << std::hex
                                                   << got;
            }
        }
    }
}

// The outline argument: a flag (above 0.5) for most shapes, above 0 for the
// ones that read it as a float.
TEST_F(DrawShapeCheckTest, OutlineFlagsReadAsTheirShapesSay)
{
    const struct {
        const char* name;
        std::vector<double> box;
        double outline;
        bool filled;
    } cases[] = {
        {"draw_rectangle", {4, 4, 27, 27}, 0.4, true},
        {"draw_rectangle", {4, 4, 27, 27}, 0.6, false},
        {"draw_triangle", {4, 4, 27, 4, 4, 27}, 0.4, false},
        {"draw_triangle", {4, 4, 27, 4, 4, 27}, 0, true},
        {"draw_roundrect_ext", {4, 4, 27, 27, 6, 6}, 0.4, false},
        {"draw_roundrect", {4, 4, 27, 27}, 0.4, true},
        {"draw_circle", {15, 15, 10}, 0.4, true},
        {"draw_circle", {15, 15, 10}, 0.6, false},
        {"draw_ellipse", {4, 4, 27, 27}, 1, false},
    };
    for (const auto& c : cases) {
        GR_Clear(kBlack, 1.0f, 3);
        std::vector<RValue> args;
        for (double a : c.box) args.push_back(Num(a));
        args.push_back(Num(c.outline));
        CallBuiltin(c.name, std::move(args));
        const auto p = Read(target);
        EXPECT_EQ(At(p, 11, 11), c.filled ? kWhite : kBlack) << c.name << " " << c.outline;
    }
}

// A button up is lit white at the top left and grey at the bottom right, a
// button down the other way round, with the face in the draw colour.
TEST_F(DrawShapeCheckTest, ButtonBevelFollowsUpAndDown)
{
    constexpr uint32_t white = RGBA(255, 255, 255), grey = RGBA(128, 128, 128), red = RGBA(255, 0, 0);
    Draw_SetColour(0x0000FF);
    for (const bool up : {true, false}) {
        GR_Clear(kBlack, 1.0f, 3);
        CallBuiltin("draw_button", {Num(2), Num(2), Num(29), Num(29), Num(up ? 1 : 0)});
        const auto p = Read(target);
        EXPECT_EQ(At(p, 3, 10), up ? white : grey) << up;
        EXPECT_EQ(At(p, 10, 3), up ? white : grey) << up;
        EXPECT_EQ(At(p, 29, 20), up ? grey : white) << up;
        EXPECT_EQ(At(p, 20, 29), up ? grey : white) << up;
        EXPECT_EQ(At(p, 16, 16), red) << up;
    }
}

}  // namespace
