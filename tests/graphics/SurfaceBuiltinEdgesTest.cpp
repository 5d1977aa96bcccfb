// Surface built-ins at the edges of their arguments, checked through the
// built-in table and the pixels read back: sizes that are no size, every
// format drawn into and read at its last pixel and past it, several target
// slots of different sizes, a surface freed after being drawn in the same
// batch, copies of rectangles off either surface, and surface pixels moved
// through buffers too small for them or at offsets outside them.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_Surface.h"

namespace {

using builtincalls::Reported;
using testval::Num;

constexpr const char* kCheck28SizeRefused = "Can't create a surface with either a width or height";
constexpr const char* kCheck28Unbalanced = "Unbalanced surface stack. you are trying to pop";
constexpr double kCheck28Red = 0xFF, kCheck28Green = 0xFF00, kCheck28Blue = 0xFF0000;

class Check28SurfEdges : public SurfaceBuiltinTest {
protected:
    // The number a built-in gives; -999 for any other kind of result.
    static double Number(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
        RValue_Release(&r);
        return v;
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // The surface cleared to the colour through its own target.
    static void Fill(double id, double colour, double alpha = 1)
    {
        ASSERT_EQ(Number("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour), Num(alpha)});
        ASSERT_EQ(Number("surface_reset_target"), 1);
    }
    static double Pixel(double id, double x, double y) { return Number("surface_getpixel", {Num(id), Num(x), Num(y)}); }
    bool NoReport()
    {
        const bool none = capture.error.m_text.empty() && capture.release.m_text.empty();
        capture.error.Clear();
        capture.release.Clear();
        g_ErrorAbortRequested = false;
        return none;
    }
};

// Widths that are no positive size are refused with the size message and
// leave no surface; a fraction above one is cut to a whole pixel.
TEST_F(Check28SurfEdges, SizesThatAreNoSizeAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double w : {0.0, -1.0, -2147483648.0, nan, inf, -inf, 0.5}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(Number("surface_create", {Num(w), Num(4)}), 0);
        EXPECT_TRUE(Reported(capture, kCheck28SizeRefused));
        EXPECT_EQ(Number("surface_create", {Num(4), Num(w)}), 0);
        EXPECT_TRUE(Reported(capture, kCheck28SizeRefused));
    }
    EXPECT_EQ(Surface_Count(), 0);
    const double id = Number("surface_create", {Num(1.5), Num(2)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Number("surface_get_width", {Num(id)}), 1);
    EXPECT_EQ(Number("surface_get_height", {Num(id)}), 2);
}

// A surface wider than the device takes exists but takes no drawing: setting
// it as the target fails, the stack stays empty and its pixels read as 0.
TEST_F(Check28SurfEdges, ASurfaceTooWideForTheDeviceTakesNoTarget)
{
    const double id = Number("surface_create", {Num(100000), Num(4)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Number("surface_exists", {Num(id)}), 1);
    EXPECT_EQ(Number("surface_set_target", {Num(id)}), 0);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_EQ(Number("surface_get_target"), -1);
    EXPECT_EQ(Pixel(id, 0, 0), 0);
    capture.error.Clear();
    capture.release.Clear();
    Call("surface_free", {Num(id)});
    EXPECT_EQ(Number("surface_exists", {Num(id)}), 0);
}

// Every format takes a clear through its target and reads it back at its last
// pixel; one past the edge (either way) reads as 0 and reports nothing.
TEST_F(Check28SurfEdges, EveryFormatReadsItsLastPixelAndNothingPastIt)
{
    struct Case {
        int format;
        bool array;
        double value;  // a number format's pixel, or an array's first element
    };
    // Cleared to red at full alpha.
    const Case cases[] = {{6, false, 0xFF0000FF}, {9, true, 1},  {10, true, 1},  {11, false, 0xFF0000FF},
                          {12, false, 255},       {13, false, 255}, {14, true, 1}, {15, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        if (Number("surface_format_is_supported", {Num(c.format)}) != 1) continue;
        const double id = Number("surface_create", {Num(5), Num(3), Num(c.format)});
        ASSERT_GE(id, 0);
        EXPECT_EQ(Number("surface_get_format", {Num(id)}), c.format);
        Fill(id, kCheck28Red);
        RValue last = CallBuiltin("surface_getpixel_ext", {Num(id), Num(4), Num(2)});
        if (c.array) {
            ASSERT_EQ(KindOf(&last), VALUE_ARRAY);
            EXPECT_FLOAT_EQ(float(RValue_AsReal(&last.pRefArray->items[0])), float(c.value));
        } else {
            ASSERT_EQ(KindOf(&last), VALUE_NUMBER);
            EXPECT_EQ(last.val, c.value);
        }
        RValue_Release(&last);
        for (auto at : std::vector<std::pair<double, double>>{{5, 0}, {0, 3}, {-1, 0}, {0, -1}, {2147483647, 2147483647}}) {
            RValue off = CallBuiltin("surface_getpixel_ext", {Num(id), Num(at.first), Num(at.second)});
            EXPECT_EQ(KindOf(&off), VALUE_NUMBER);
            EXPECT_EQ(RValue_AsReal(&off), 0) << at.first << ", " << at.second;
            RValue_Release(&off);
        }
        EXPECT_TRUE(NoReport()) << capture.release.m_text;
    }
}

// Slots 1 and 2 bound beside slot 0 with other sizes and formats: one clear
// reaches each of them whole, the reset lets them go, the second reset is
// unbalanced, and slots outside 0-3 are refused.
TEST_F(Check28SurfEdges, TargetSlotsOfOtherSizesAreClearedAndLetGo)
{
    const double a = Number("surface_create", {Num(8), Num(8)});
    const double b = Number("surface_create", {Num(16), Num(4)});
    const double c = Number("surface_create", {Num(4), Num(4), Num(15)});
    Fill(a, kCheck28Blue);
    Fill(b, kCheck28Blue);
    ASSERT_EQ(Number("surface_set_target_ext", {Num(0), Num(a)}), 1);
    ASSERT_EQ(Number("surface_set_target_ext", {Num(1), Num(b)}), 1);
    ASSERT_EQ(Number("surface_set_target_ext", {Num(2), Num(c)}), 1);
    EXPECT_EQ(Number("surface_set_target_ext", {Num(4), Num(c)}), 0);
    EXPECT_EQ(Number("surface_set_target_ext", {Num(-1), Num(c)}), 0);
    Call("draw_clear", {Num(kCheck28Green)});
    ASSERT_EQ(Number("surface_reset_target"), 1);
    EXPECT_EQ(Surface_StackDepth(), 0);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(Number("surface_get_target_ext", {Num(slot)}), -1) << slot;
    EXPECT_EQ(Pixel(a, 7, 7), kCheck28Green);
    EXPECT_EQ(Pixel(b, 0, 0), kCheck28Green);
    EXPECT_EQ(Pixel(b, 15, 3), kCheck28Green);
    RValue f = CallBuiltin("surface_getpixel_ext", {Num(c), Num(3), Num(3)});
    ASSERT_EQ(KindOf(&f), VALUE_ARRAY);
    EXPECT_FLOAT_EQ(float(RValue_AsReal(&f.pRefArray->items[1])), 1.0f);
    RValue_Release(&f);
    EXPECT_TRUE(NoReport()) << capture.release.m_text;

    EXPECT_EQ(Number("surface_reset_target"), 0);
    EXPECT_TRUE(Reported(capture, kCheck28Unbalanced));
    // With the slots let go, every surface can be freed.
    for (double id : {a, b, c}) Call("surface_free", {Num(id)});
    EXPECT_EQ(Surface_Count(), 0);
    EXPECT_TRUE(NoReport()) << capture.release.m_text;
}

// A surface drawn into another and freed before the batch was drawn still
// shows in the target; its texture then reads as -1 and a primitive begun
// with the texture it had draws without it.
TEST_F(Check28SurfEdges, ASurfaceFreedAfterBeingDrawnInTheSameBatch)
{
    const double target = Number("surface_create", {Num(8), Num(8)});
    const double src = Number("surface_create", {Num(8), Num(8)});
    Fill(target, kCheck28Blue);
    Fill(src, kCheck28Red);
    RValue texture = CallBuiltin("surface_get_texture", {Num(src)});
    ASSERT_EQ(Number("surface_set_target", {Num(target)}), 1);
    Call("draw_surface", {Num(src), Num(0), Num(0)});
    Call("surface_free", {Num(src)});
    EXPECT_EQ(Number("surface_exists", {Num(src)}), 0);
    Call("draw_primitive_begin_texture", {Num(4), texture});
    Call("draw_vertex_texture", {Num(0), Num(4), Num(0), Num(0)});
    Call("draw_vertex_texture", {Num(8), Num(4), Num(1), Num(0)});
    Call("draw_vertex_texture", {Num(0), Num(8), Num(0), Num(1)});
    Call("draw_primitive_end");
    ASSERT_EQ(Number("surface_reset_target"), 1);
    RValue_Release(&texture);
    EXPECT_EQ(Pixel(target, 7, 0), kCheck28Red);
    EXPECT_EQ(Pixel(target, 1, 5), 0xFFFFFF);  // the primitive, drawn untextured
    RValue gone = CallBuiltin("surface_get_texture", {Num(src)});
    EXPECT_EQ(KindOf(&gone), VALUE_PTR);
    EXPECT_EQ(intptr_t(gone.ptr), -1);
    RValue_Release(&gone);
}

// Rectangles that lie off the source, the destination or both copy what lies
// inside both and nothing else, between surfaces of one format, of two
// formats and within one surface; the target stack is left as it was.
TEST_F(Check28SurfEdges, CopiesOfRectanglesOffEitherSurface)
{
    const double src = Number("surface_create", {Num(8), Num(8)});
    const double same = Number("surface_create", {Num(8), Num(8)});
    const double other = Number("surface_create", {Num(8), Num(8), Num(15)});
    Fill(src, kCheck28Red);
    struct Rect {
        double x, y, sx, sy, w, h;
    };
    const Rect far[] = {{-100, -100, 0, 0, 8, 8},
                        {8, 0, 0, 0, 8, 8},
                        {0, 0, 8, 8, 8, 8},
                        {0, 0, 0, 0, -8, -8},
                        {0, 0, 1e9, 1e9, 8, 8},
                        {2147483647, 2147483647, 0, 0, 8, 8},
                        {-2147483648.0, 0, 0, 0, 2147483647, 8},
                        {0, 0, -2147483648.0, -2147483648.0, 2147483647, 2147483647}};
    for (const Rect& r : far) {
        SCOPED_TRACE(r.x);
        Fill(same, kCheck28Blue);
        Fill(other, kCheck28Blue);
        for (double dst : {same, other, src})
            Call("surface_copy_part", {Num(dst), Num(r.x), Num(r.y), Num(src), Num(r.sx), Num(r.sy), Num(r.w), Num(r.h)});
        EXPECT_EQ(Surface_StackDepth(), 0);
        EXPECT_EQ(Number("surface_get_target"), -1);
        EXPECT_EQ(Pixel(same, 0, 0), kCheck28Blue);
        EXPECT_EQ(Pixel(same, 7, 7), kCheck28Blue);
        RValue f = CallBuiltin("surface_getpixel_ext", {Num(other), Num(7), Num(7)});
        ASSERT_EQ(KindOf(&f), VALUE_ARRAY);
        EXPECT_FLOAT_EQ(float(RValue_AsReal(&f.pRefArray->items[0])), 0.0f);
        RValue_Release(&f);
        EXPECT_EQ(Pixel(src, 3, 3), kCheck28Red);
    }
    // Half off the destination's top-left: its top-left 4 x 4 pixels get the
    // source's bottom-right ones.
    Fill(same, kCheck28Blue);
    Call("surface_copy_part", {Num(same), Num(-4), Num(-4), Num(src), Num(0), Num(0), Num(8), Num(8)});
    EXPECT_EQ(Pixel(same, 3, 3), kCheck28Red);
    EXPECT_EQ(Pixel(same, 4, 4), kCheck28Blue);
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_TRUE(NoReport()) << capture.release.m_text;
}

// buffer_get_surface and buffer_set_surface with buffers smaller than the
// surface and offsets outside them: a fixed buffer keeps its size, a buffer
// that cannot hold every pixel from the offset on uploads nothing, and one
// that can puts the pixels back.
TEST_F(Check28SurfEdges, SurfacePixelsThroughSmallBuffersAndOffsets)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    constexpr double kFixed = 0, kGrow = 1, kWrap = 2, kFast = 3;
    const double id = Number("surface_create", {Num(4), Num(4)});  // 64 bytes
    for (double type : {kFixed, kGrow, kWrap, kFast})
        for (double size : {1.0, 10.0, 64.0, 100.0})
            for (double offset : {0.0, -5.0, 8.0, 63.0, -2147483648.0}) {
                SCOPED_TRACE(std::to_string(type) + " " + std::to_string(size) + " " + std::to_string(offset));
                Fill(id, kCheck28Red);
                const double b = Number("buffer_create", {Num(size), Num(type), Num(1)});
                Call("buffer_get_surface", {Num(b), Num(id), Num(offset)});
                const double grown = Number("buffer_get_size", {Num(b)});
                if (type != kGrow) {
                    EXPECT_EQ(grown, size);
                }
                Fill(id, kCheck28Blue);
                Call("buffer_set_surface", {Num(b), Num(id), Num(offset)});
                // Only a buffer holding all 64 bytes from the offset on uploads,
                // and it holds the red pixels read into it there.
                const bool holds = offset >= 0 && grown >= offset + 64 && (type == kGrow || size >= offset + 64);
                EXPECT_EQ(Pixel(id, 3, 3), holds ? kCheck28Red : kCheck28Blue);
                Call("buffer_delete", {Num(b)});
            }
    EXPECT_TRUE(NoReport()) << capture.release.m_text;
}

}  // namespace
