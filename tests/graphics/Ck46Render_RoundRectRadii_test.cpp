// draw_roundrect_ext and draw_roundrect_colour_ext with a radius that is not
// a number: the corners are square (a radius of 0), the rectangle is drawn
// as with radius 0 rather than vanishing; the other radius keeps its
// rounding.
#include <cmath>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace Ck46Render {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCk46RoundSide = 16;
constexpr uint32_t kCk46RoundRed = 0x0000FF;

class Ck46RenderRoundRectRadii : public SurfaceBuiltinTest {
protected:
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // The lit pixels (red) of the surface after one draw into it, cleared to
    // black first; rows from the top.
    static std::vector<bool> Drawn(double s, const char* name, const std::vector<double>& values)
    {
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(1)});
        std::vector<RValue> args;
        for (double v : values) args.push_back(Num(v));
        Call(name, std::move(args));
        EXPECT_EQ(Real("surface_reset_target"), 1);
        std::vector<bool> lit;
        for (int32_t y = 0; y < kCk46RoundSide; ++y)
            for (int32_t x = 0; x < kCk46RoundSide; ++x)
                lit.push_back((uint32_t(Real("surface_getpixel", {Num(s), Num(x), Num(y)})) & 0xFFFFFF) != 0);
        return lit;
    }
    static int32_t Count(const std::vector<bool>& lit)
    {
        int32_t n = 0;
        for (bool b : lit) n += b;
        return n;
    }
};

TEST_F(Ck46RenderRoundRectRadii, ARadiusThatIsNoNumberMakesSquareCorners)
{
    const double s = Real("surface_create", {Num(kCk46RoundSide), Num(kCk46RoundSide)});
    ASSERT_GE(s, 0);
    Call("draw_set_colour", {Num(kCk46RoundRed)});
    const double n = NAN;
    for (double outline : {0.0, 1.0}) {
        SCOPED_TRACE(outline);
        const std::vector<bool> square = Drawn(s, "draw_roundrect_ext", {2, 2, 13, 13, 0, 0, outline});
        ASSERT_GT(Count(square), 0);
        EXPECT_EQ(Drawn(s, "draw_roundrect_ext", {2, 2, 13, 13, n, n, outline}), square);
        EXPECT_EQ(Drawn(s, "draw_roundrect_colour_ext", {2, 2, 13, 13, n, n, kCk46RoundRed, kCk46RoundRed, outline}),
                  square);
        // One radius not a number: that direction is square, the other keeps its rounding.
        EXPECT_EQ(Drawn(s, "draw_roundrect_ext", {2, 2, 13, 13, 8, n, outline}),
                  Drawn(s, "draw_roundrect_ext", {2, 2, 13, 13, 8, 0, outline}));
    }
    Call("draw_set_colour", {Num(0xFFFFFF)});
}

}  // namespace Ck46Render
