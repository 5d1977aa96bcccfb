// surface_copy between formats draws the source into the destination: a source
// that game code still has bound in another render-target slot
// (surface_set_target_ext) is copied all the same, and the slots are as the
// game set them after the copy.
#include <gtest/gtest.h>

#include "../BuiltinCalls.h"
#include "../GraphicsTestEnv.h"
#include "../SurfaceBuiltinTest.h"
#include "TestValues.h"

namespace {

using builtincalls::Real;
using testval::Num;

class Check26DrawCopyExtraSlotsTest : public SurfaceBuiltinTest {
protected:
    double Create(int32_t format) { return Real("surface_create", {Num(16), Num(16), Num(format)}); }
    void Clear(double surface, uint32_t colour)
    {
        Real("surface_set_target", {Num(surface)});
        RValue r = CallBuiltin("draw_clear", {Num(colour)});
        RValue_Release(&r);
        Real("surface_reset_target");
    }
    uint32_t Pixel(double surface, int32_t x, int32_t y)
    {
        return uint32_t(Real("surface_getpixel_ext", {Num(surface), Num(x), Num(y)}));
    }
};

TEST_F(Check26DrawCopyExtraSlotsTest, Check26Draw_ASourceBoundInAnotherSlotIsCopied)
{
    // Same format (copied on the GPU) and another format (drawn across).
    for (const int32_t format : {6, 15}) {
        const double source = Create(format), destination = Create(6), target = Create(6);
        ASSERT_GE(source, 0);
        Clear(source, 0x0000FF);
        Clear(destination, 0x000000);
        ASSERT_EQ(Real("surface_set_target", {Num(target)}), 1);
        ASSERT_EQ(Real("surface_set_target_ext", {Num(1), Num(source)}), 1);
        Real("surface_copy", {Num(destination), Num(0), Num(0), Num(source)});
        EXPECT_EQ(Real("surface_get_target_ext", {Num(1)}), source) << format;
        EXPECT_EQ(Real("surface_reset_target"), 1);
        EXPECT_EQ(Pixel(destination, 8, 8), RGBA(255, 0, 0)) << "format " << format;
        EXPECT_EQ(capture.error.m_text.find("bailing"), std::string::npos) << capture.error.m_text;
        capture.error.Clear();
        // The slot is the game's again after the copy: a clear reaches both targets.
        ASSERT_EQ(Real("surface_set_target", {Num(target)}), 1);
        ASSERT_EQ(Real("surface_set_target_ext", {Num(1), Num(destination)}), 1);
        Real("surface_copy", {Num(target), Num(0), Num(0), Num(source)});
        RValue r = CallBuiltin("draw_clear", {Num(0x00FF00)});
        RValue_Release(&r);
        Real("surface_reset_target");
        EXPECT_EQ(Pixel(destination, 2, 2), RGBA(0, 255, 0)) << "format " << format;
        EXPECT_EQ(Pixel(target, 2, 2), RGBA(0, 255, 0)) << "format " << format;
        for (const double s : {source, destination, target}) Real("surface_free", {Num(s)});
    }
    EXPECT_EQ(Surface_StackDepth(), 0);
}

}  // namespace
