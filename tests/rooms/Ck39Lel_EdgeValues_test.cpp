// Layer and element fields given values at the edges (regions that reach
// past their sprite or start before it, NaN and huge offsets, speeds, scales
// and frames, a sprite deleted under its elements): each step still ends,
// the other layers still draw, and a tile shows only its own sprite's pixels.
#include <gtest/gtest.h>

#include <limits>

#include "Check31LayGame.h"

namespace Ck39LelEdgeValues {

using namespace check31lay;
using testval::Num;
using testval::Str;

constexpr double kCk39LelNaN = std::numeric_limits<double>::quiet_NaN();

struct Ck39LelEdgeValues : Check31LayGame {
    static double Tile(double layer, double x, double y, double left, double top, double w, double h)
    {
        return Check31Lay_Call("layer_tile_create",
                               {Num(layer), Num(x), Num(y), Num(0), Num(left), Num(top), Num(w), Num(h)});
    }
};

TEST_F(Ck39LelEdgeValues, TileRegionsOutsideTheirSpriteShowOnlyItsPixels)
{
    Step(2);
    const double back = Check31Lay_Call("layer_get_id", {Str("Back")});
    ASSERT_GE(back, 0);
    // The red square's page holds the green one right of it.
    ASSERT_GE(Tile(back, 150, 100, 0, 0, 32, 16), 0);
    ASSERT_GE(Tile(back, 200, 100, -8, -8, 16, 16), 0);
    ASSERT_GE(Tile(back, 250, 100, 0, 0, -10, -10), 0);
    ASSERT_GE(Tile(back, 100, 180, -2147483648.0, -2147483648.0, 2147483647.0, 2147483647.0), 0);
    Step(1);
    EXPECT_EQ(ScreenPixelAt(154, 104), kCheck31LayRed);
    EXPECT_NE(ScreenPixelAt(170, 104), kCheck31LayGreen) << "past the sprite's right edge";
    EXPECT_NE(ScreenPixelAt(202, 102), kCheck31LayRed) << "before the sprite's top left";
    EXPECT_EQ(ScreenPixelAt(212, 112), kCheck31LayRed);
    EXPECT_NE(ScreenPixelAt(252, 102), kCheck31LayRed) << "a negative size shows nothing";
    // Its region starts 2^31 pixels before the sprite: the sprite's pixels lie that far right.
    EXPECT_NE(ScreenPixelAt(105, 185), kCheck31LayRed);
    EXPECT_NE(ScreenPixelAt(125, 185), kCheck31LayGreen);
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen) << "the instances in front still draw";
}

TEST_F(Ck39LelEdgeValues, NaNAndHugeFieldsLeaveTheOtherLayersDrawn)
{
    Step(2);
    const double back = Check31Lay_Call("layer_get_id", {Str("Back")});
    const double s = Check31Lay_Call("layer_sprite_create", {Num(back), Num(100), Num(100), Num(0)});
    const double b = Check31Lay_Call("layer_background_create", {Num(back), Num(0)});
    const double t = Tile(back, 0, 0, 0, 0, 16, 16);
    ASSERT_GE(s, 0);
    ASSERT_GE(b, 0);
    ASSERT_GE(t, 0);
    Check31Lay_Call("layer_background_htiled", {Num(b), Num(1)});
    Check31Lay_Call("layer_background_vtiled", {Num(b), Num(1)});
    struct Row {
        const char* name;
        double element, value;
    };
    const Row rows[] = {
        {"layer_sprite_index", s, kCk39LelNaN},
        {"layer_sprite_speed", s, kCk39LelNaN},
        {"layer_sprite_angle", s, kCk39LelNaN},
        {"layer_sprite_xscale", s, 1e30},
        {"layer_sprite_x", s, kCk39LelNaN},
        {"layer_background_speed", b, kCk39LelNaN},
        {"layer_background_index", b, 1e30},
        {"layer_background_xscale", b, 1e-30},
        {"layer_background_yscale", b, kCk39LelNaN},
        {"layer_tile_xscale", t, kCk39LelNaN},
        {"layer_tile_x", t, 1e30},
        {"layer_x", back, kCk39LelNaN},
        {"layer_y", back, 1e30},
        {"layer_hspeed", back, 3e38},
        {"layer_vspeed", back, kCk39LelNaN},
        {"layer_shader", back, 1e20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Check31Lay_Call(row.name, {Num(row.element), Num(row.value)});
        Step(2);
        EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
    }
    for (const double depth : {kCk39LelNaN, 1e10, -2147483648.0, 2147483647.0}) {
        Check31Lay_Call("layer_depth", {Num(back), Num(depth)});
        Step(1);
    }
    // The sprite the elements show goes: they draw nothing, the rest draws on.
    Check31Lay_Call("layer_depth", {Num(back), Num(100)});
    Check31Lay_Call("layer_background_destroy", {Num(b)});
    Check31Lay_Call("sprite_delete", {Num(0)});
    Step(2);
    EXPECT_EQ(ScreenPixelAt(44, 44), kCheck31LayGreen);
    EXPECT_EQ(Check31Lay_Call("layer_sprite_get_sprite", {Num(s)}), 0);
}

}  // namespace Ck39LelEdgeValues
