// Draw built-ins given a path index, a primitive kind, a circle precision or a
// health bar direction that no int32 holds (NaN, 2^32 and past): the value
// names no path and no kind, and a precision or direction past the range is
// held at its nearest end, instead of the number's low word choosing path 0, a
// triangle list, 8 segments or a bar from the right.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "objects/Path.h"
#include "render/Graphics_Primitive.h"

namespace Ck44Draw {

using testval::Num;

constexpr double kCk44DrawNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCk44DrawTwo32 = 4294967296.0;
constexpr uint32_t kCk44DrawBlack = RGBA(0, 0, 0), kCk44DrawWhite = RGBA(255, 255, 255);

class Ck44DrawPastRange : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        Path_FreeAll();
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Draw_InitCircleTable();
        surface = Val("surface_create", {24, 24});
    }
    void TearDown() override
    {
        Path_FreeAll();
        Draw_InitCircleTable();
        Draw_SetColour(0);
        SurfaceBuiltinTest::TearDown();
    }
    void Call(const char* name, const std::vector<double>& a)
    {
        std::vector<RValue> args;
        for (double v : a) args.push_back(Num(v));
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    double Val(const char* name, const std::vector<double>& a)
    {
        std::vector<RValue> args;
        for (double v : a) args.push_back(Num(v));
        RValue r = CallBuiltin(name, std::move(args));
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // Runs the calls on the surface cleared to opaque black.
    void DrawOnSurface(const std::vector<std::pair<const char*, std::vector<double>>>& calls)
    {
        Call("surface_set_target", {surface});
        Call("draw_clear_alpha", {0, 1});
        for (const auto& c : calls) Call(c.first, c.second);
        Call("surface_reset_target", {});
    }
    double surface = -1;
};

TEST_F(Ck44DrawPastRange, APathIndexNoInt32HoldsNamesNoPath)
{
    const int32_t index = Path_Add();
    ASSERT_EQ(index, 0);
    CPath* path = Path_Data(index);
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(2, 10.5f, 100);
    path->AddPoint(22, 10.5f, 100);
    DrawOnSurface({{"draw_path", {0, 0, 0, 1}}});
    ASSERT_EQ(PackedPixel(surface, 10, 10), kCk44DrawWhite) << "path 0 itself";
    for (const double bad : {kCk44DrawNaN, kCk44DrawTwo32, -kCk44DrawTwo32, 3 * kCk44DrawTwo32}) {
        capture.error.m_text.clear();
        DrawOnSurface({{"draw_path", {bad, 0, 0, 1}}});
        EXPECT_EQ(PackedPixel(surface, 10, 10), kCk44DrawBlack) << "index " << bad;
        EXPECT_TRUE(builtincalls::Reported(capture, "Trying to drawn non-existing path.")) << "index " << bad;
    }
}

TEST_F(Ck44DrawPastRange, APrimitiveKindPastTheRangeDrawsNothing)
{
    const auto triangle = [](const char* begin, std::vector<double> beginArgs) {
        return std::vector<std::pair<const char*, std::vector<double>>>{{begin, std::move(beginArgs)},
                                                                        {"draw_vertex", {0, 0}},
                                                                        {"draw_vertex", {20, 0}},
                                                                        {"draw_vertex", {0, 20}},
                                                                        {"draw_primitive_end", {}}};
    };
    DrawOnSurface(triangle("draw_primitive_begin", {4}));
    ASSERT_EQ(PackedPixel(surface, 3, 3), kCk44DrawWhite) << "a triangle list";
    for (const double kind : {kCk44DrawTwo32 + 4, 4 - kCk44DrawTwo32, kCk44DrawNaN}) {
        DrawOnSurface(triangle("draw_primitive_begin", {kind}));
        EXPECT_EQ(PackedPixel(surface, 3, 3), kCk44DrawBlack) << "draw_primitive_begin of kind " << kind;
        DrawOnSurface(triangle("draw_primitive_begin_texture", {kind, -1}));
        EXPECT_EQ(PackedPixel(surface, 3, 3), kCk44DrawBlack) << "draw_primitive_begin_texture of kind " << kind;
    }
}

TEST_F(Ck44DrawPastRange, ACirclePrecisionPastTheRangeIsHeldAtItsEnd)
{
    const struct {
        double asked, kept;
    } cases[] = {{kCk44DrawTwo32 + 8, 64}, {8 - kCk44DrawTwo32, 4}, {1e300, 64}, {-1e300, 4}, {30, 28}};
    for (const auto& c : cases) {
        Draw_InitCircleTable();
        Call("draw_set_circle_precision", {c.asked});
        EXPECT_EQ(Val("draw_get_circle_precision", {}), c.kept) << "asked " << c.asked;
    }
}

// A health bar's direction past the range is none of the four: it fills from
// the left, as direction 0 does, not from the right as 2^32 + 1's low word says.
TEST_F(Ck44DrawPastRange, AHealthbarDirectionPastTheRangeFillsFromTheLeft)
{
    for (const double direction : {0.0, kCk44DrawTwo32 + 1, 1 - kCk44DrawTwo32, kCk44DrawTwo32 + 3}) {
        DrawOnSurface({{"draw_healthbar", {2, 2, 21, 11, 50, 0, 0xFFFFFF, 0xFFFFFF, direction, 0, 0}}});
        EXPECT_EQ(PackedPixel(surface, 4, 6), kCk44DrawWhite) << "direction " << direction;
        EXPECT_EQ(PackedPixel(surface, 19, 6), kCk44DrawBlack) << "direction " << direction;
    }
}

}  // namespace Ck44Draw
