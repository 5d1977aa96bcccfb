// surface_copy deep inside nested targets: a copy between surfaces of one
// format is made on the GPU and needs no target, so a full render-target
// stack or a full surface stack does not refuse it; a copy between formats,
// which is drawn, still needs the target and is refused there with the report.
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Real;
using testval::Num;

class Ck36GpuSurfaceCopyDeepTest : public SurfaceBuiltinTest {
protected:
    bool Ck36Reported(const char* text) { return builtincalls::Reported(capture, text); }
    static void Ck36Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // A new 8 x 8 surface of the format, cleared to the colour.
    static double Ck36Filled(double colour, double format = 6)
    {
        const double id = Real("surface_create", {Num(8), Num(8), Num(format)});
        Real("surface_set_target", {Num(id)});
        Ck36Call("draw_clear", {Num(colour)});
        Real("surface_reset_target");
        return id;
    }
};

TEST_F(Ck36GpuSurfaceCopyDeepTest, CopiesOfOneFormatAreMadeWhereTheTargetStacksAreFull)
{
    const double source = Ck36Filled(0x0000FF), part = Ck36Filled(0x00FF00), floats = Ck36Filled(0xFF0000, 14);
    const double whole = Ck36Filled(0), parts = Ck36Filled(0), drawn = Ck36Filled(0x808080);

    // Eight nested targets fill the render-target stack.
    std::vector<double> nested;
    for (int i = 0; i < 8; ++i) {
        nested.push_back(Real("surface_create", {Num(4), Num(4)}));
        ASSERT_EQ(Real("surface_set_target", {Num(nested.back())}), 1) << i;
    }
    ASSERT_EQ(Real("surface_set_target", {Num(source)}), 0);
    ASSERT_TRUE(Ck36Reported("surface stack is full"));

    Ck36Call("surface_copy", {Num(whole), Num(0), Num(0), Num(source)});
    Ck36Call("surface_copy_part", {Num(parts), Num(4), Num(4), Num(part), Num(0), Num(0), Num(4), Num(4)});
    EXPECT_FALSE(Ck36Reported("stack is full"));
    // Between formats the copy is drawn: refused with the report, the destination as it was.
    Ck36Call("surface_copy", {Num(drawn), Num(0), Num(0), Num(floats)});
    EXPECT_TRUE(Ck36Reported("surface stack is full"));

    // The targets are as they were, and the game's resets balance its sets.
    EXPECT_EQ(Real("surface_get_target", {}), nested.back());
    EXPECT_EQ(Surface_StackDepth(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Real("surface_reset_target", {}), 1) << i;
    EXPECT_FALSE(Ck36Reported("Unbalanced"));

    EXPECT_EQ(PackedPixel(whole, 1, 1), 0xFF0000FFu);
    EXPECT_EQ(PackedPixel(whole, 7, 7), 0xFF0000FFu);
    EXPECT_EQ(PackedPixel(parts, 1, 1), 0xFF000000u);
    EXPECT_EQ(PackedPixel(parts, 5, 5), 0xFF00FF00u);
    EXPECT_EQ(PackedPixel(drawn, 3, 3), 0xFF808080u);
}

TEST_F(Ck36GpuSurfaceCopyDeepTest, ACopyIsMadeWhereTheSurfaceStackIsFull)
{
    const double source = Ck36Filled(0x00FFFF), destination = Ck36Filled(0);
    // The same surface set again and again fills the surface stack's frames.
    const double target = Real("surface_create", {Num(4), Num(4)});
    for (int i = 0; i < 17; ++i) ASSERT_EQ(Real("surface_set_target", {Num(target)}), 1) << i;
    ASSERT_EQ(Real("surface_set_target", {Num(target)}), 0);
    ASSERT_TRUE(Ck36Reported("Surface stack is full"));

    Ck36Call("surface_copy", {Num(destination), Num(2), Num(2), Num(source)});
    EXPECT_FALSE(Ck36Reported("stack is full"));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(Real("surface_reset_target", {}), 1) << i;
    EXPECT_EQ(PackedPixel(destination, 1, 1), 0xFF000000u);
    EXPECT_EQ(PackedPixel(destination, 2, 2), 0xFF00FFFFu);
    EXPECT_EQ(PackedPixel(destination, 7, 7), 0xFF00FFFFu);
}

}  // namespace
