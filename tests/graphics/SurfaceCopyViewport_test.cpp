// surface_copy into the surface that is the current target while the viewport
// is a view's port (the application surface as the room draw sets it for a
// view): the copy lands 1:1 at the given position whichever way it is made (a
// GPU copy between surfaces of one format, a draw between formats), and the
// drawing after it still goes into the port.
#include <cstdint>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCheck23CopySide = 24;
constexpr uint32_t kCheck23Grey = 0x808080, kCheck23Red = 0x0000FF, kCheck23Green = 0x00FF00, kCheck23Blue = 0xFF0000;

class Check23SurfCopyViewportTest : public SurfaceBuiltinTest {
protected:
    void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // An 8 x 8 surface of the format filled with the colour.
    double Filled(double format, uint32_t colour)
    {
        const double s = Real("surface_create", {Num(8), Num(8), Num(format)});
        EXPECT_EQ(Real("surface_set_target", {Num(s)}), 1);
        Call("draw_clear_alpha", {Num(colour), Num(1)});
        EXPECT_EQ(Real("surface_reset_target"), 1);
        return s;
    }
    uint32_t Pixel(double s, int32_t x, int32_t y)
    {
        return uint32_t(Real("surface_getpixel", {Num(s), Num(x), Num(y)}));
    }
};

TEST_F(Check23SurfCopyViewportTest, Check23Surf_ACopyIntoTheTargetUnderAPortLandsWhereItIsAskedFor)
{
    const struct {
        const char* what;
        double format;  // of the source; the destination is surface_rgba8unorm
        uint32_t colour;
    } cases[] = {
        {"one format: a GPU copy", 6, kCheck23Green},
        {"another format: drawn", 15, kCheck23Red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double source = Filled(c.format, c.colour);
        const double target = Real("surface_create", {Num(kCheck23CopySide), Num(kCheck23CopySide)});
        ASSERT_EQ(Real("surface_set_target", {Num(target)}), 1);
        Call("draw_clear_alpha", {Num(kCheck23Grey), Num(1)});
        // A view's port in the right half, lower half of the target.
        GR_SetViewport(12, 12, 12, 12);
        Call("surface_copy", {Num(target), Num(2), Num(1), Num(source)});
        // Drawing after the copy is still mapped into the port: its whole
        // view area (the target's size) shrinks into the 12 x 12 port.
        Call("draw_set_colour", {Num(kCheck23Blue)});
        Call("draw_rectangle", {Num(0), Num(0), Num(kCheck23CopySide), Num(kCheck23CopySide), Num(0)});
        Call("draw_set_colour", {Num(0xFFFFFF)});
        EXPECT_EQ(Real("surface_reset_target"), 1);

        for (const auto& [x, y] : {std::pair{2, 1}, std::pair{9, 8}, std::pair{5, 4}})
            EXPECT_EQ(Pixel(target, x, y), c.colour) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{10, 4}, std::pair{5, 9}})
            EXPECT_EQ(Pixel(target, x, y), kCheck23Grey) << x << ", " << y;
        for (const auto& [x, y] : {std::pair{12, 12}, std::pair{23, 23}, std::pair{17, 18}})
            EXPECT_EQ(Pixel(target, x, y), kCheck23Blue) << x << ", " << y;
        EXPECT_EQ(Pixel(target, 11, 11), kCheck23Grey);
        Call("surface_free", {Num(source)});
        Call("surface_free", {Num(target)});
    }
}

}  // namespace
