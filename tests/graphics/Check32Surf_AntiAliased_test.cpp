// Surfaces drawn with anti-aliasing on (every render target multisampled):
// a rectangle copied within one surface is still there after the next draw
// into it, in an 8-bit and a float format, and so are pixels a buffer puts
// into a surface.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace {

using builtincalls::Real;
using testval::Num;

// Held in the device info only while a test of this fixture runs; SetUp puts it in and TearDown
// puts the old count back.
constexpr int32_t kCheck32SurfSamples = 4;
// Small enough to compare all 24 pixels, and wide enough that each copied rectangle below leaves
// some pixels of the surface untouched.
constexpr int kCheck32SurfW = 8, kCheck32SurfH = 3;
// Pixels put in from a buffer keep their alpha: nothing is blended over the surface.
constexpr uint32_t kCheck32SurfHalfAlpha = 0x80000000u;

class Check32SurfAntiAliased : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the count saved here is the one it leaves behind.
        // Surfaces created after this point are created with four samples in force.
        SurfaceBuiltinTest::SetUp();
        m_samples = g_Render.device.info.multisampleCount;
        g_Render.device.info.multisampleCount = kCheck32SurfSamples;
    }
    void TearDown() override
    {
        // The surfaces go while the sample count they were made under is still set; the count is
        // then put back before the base fixture tears down.
        ResetSurfaces();
        g_Render.device.info.multisampleCount = m_samples;
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        // The arguments are moved into the call and the result is released at once, so this suits
        // only built-ins whose answer the test does not need; Real is used for the others.
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    static void DrawPixel(int x, int y, uint32_t colour)
    {
        // A double holds any 32-bit colour exactly. The same colour goes to all four corners and
        // both corners are the same point, so the filled rectangle covers one pixel without a
        // gradient.
        const double c = colour;
        Call("draw_rectangle_colour", {Num(x), Num(y), Num(x), Num(y), Num(c), Num(c), Num(c), Num(c), Num(0)});
    }
    int32_t m_samples = 0;
};

// Opaque colours of their own for each pixel, exact in every format tried.
uint32_t Check32SurfColour(int x, int y)
{
    // Red runs from 0x11 to 0xFF over x 0 to 7, green is 0x33, 0x77 or 0xBB over the three rows,
    // and blue stays 0x80. Pixel (7, 2) is 0x80BBFF. A larger surface would carry red into green.
    // The top byte is left zero, so each caller adds the alpha it expects.
    return uint32_t(x * 0x22 + 0x11) | uint32_t(y * 0x44 + 0x33) << 8 | 0x80u << 16;
}

}  // namespace

TEST_F(Check32SurfAntiAliased, CopyWithinASurfaceOutlivesTheNextDraw)
{
    struct Case {
        int format;
        int x, y, sx, sy, w, h;  // surface_copy_part's destination and source rectangle
    };
    // Format 6 takes 4 bytes a pixel and format 15 takes 16, four floats. A rectangle that leaves
    // the surface on either side must be clipped without shifting the pixels that remain.
    const Case cases[] = {
        {6, 1, 0, 0, 0, 7, 3},                              // one to the right, overlapping
        {6, -3, 1, 0, 0, 8, 2},                             // off the left edge, one down
        {6, 2, 0, -2, -1, 5, 9},                            // a source reaching off the top-left corner
        {15, 1, 0, 0, 0, 7, 3},  {15, 0, 0, 4, 1, 10, 10},  // a source reaching off the bottom-right corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + " to " + std::to_string(c.x) + "," + std::to_string(c.y));
        // A format the device lacks is passed over, and the remaining cases still run.
        if (Real("surface_format_is_supported", {Num(c.format)}) != 1) continue;
        const double id = Real("surface_create", {Num(kCheck32SurfW), Num(kCheck32SurfH), Num(c.format)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        // Cleared to opaque black, so alpha is already 1 under the pixels drawn next.
        Call("draw_clear_alpha", {Num(0), Num(1)});
        std::vector<uint32_t> want(size_t(kCheck32SurfW) * kCheck32SurfH);
        for (int y = 0; y < kCheck32SurfH; ++y)
            for (int x = 0; x < kCheck32SurfW; ++x) {
                DrawPixel(x, y, Check32SurfColour(x, y));
                want[size_t(y) * kCheck32SurfW + x] = Check32SurfColour(x, y) | 0xFF000000u;
            }
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        ASSERT_TRUE(t && t->gpu);
        // GTEST_SKIP returns from the whole test body, so the cases after this one are not run
        // either. Without a multisampled texture the copy would not take the path under test.
        if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";

        Call("surface_copy_part", {Num(id), Num(c.x), Num(c.y), Num(id), Num(c.sx), Num(c.sy), Num(c.w), Num(c.h)});
        // The expected picture is built from a snapshot because source and destination overlap. In
        // the first case, reading from want itself would carry column 0 along the whole row
        // instead of moving each pixel one to the right.
        const std::vector<uint32_t> before = want;
        for (int y = 0; y < kCheck32SurfH; ++y)
            for (int x = 0; x < kCheck32SurfW; ++x) {
                // Works backwards from a destination pixel to its source. For the copy to (-3, 1),
                // pixel (0, 1) comes from (3, 0), and columns 5 to 7 have no source on the surface
                // and keep their colour.
                const int fromX = x - c.x + c.sx, fromY = y - c.y + c.sy;
                const bool inSource = fromX >= c.sx && fromX < c.sx + c.w && fromY >= c.sy && fromY < c.sy + c.h;
                // Source pixels off the surface write nothing. With the source at (-2, -1) and the
                // destination at (2, 0), columns 2 and 3 map to -2 and -1 and stay as drawn;
                // column 4 is the first to change, taking column 0 from row 1 down.
                if (inSource && fromX >= 0 && fromX < kCheck32SurfW && fromY >= 0 && fromY < kCheck32SurfH)
                    want[size_t(y) * kCheck32SurfW + x] = before[size_t(fromY) * kCheck32SurfW + fromX];
            }
        // The next draw into the surface starts from what the copy left.
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        // One corner pixel is enough to make the surface a target again. The other 23 must still
        // show the copy, which they would not if the draw began from samples older than it.
        DrawPixel(kCheck32SurfW - 1, kCheck32SurfH - 1, 0xFFFFFF);
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        want.back() = 0xFFFFFFFFu;
        int wrong = 0;
        for (int y = 0; y < kCheck32SurfH; ++y)
            for (int x = 0; x < kCheck32SurfW; ++x) {
                const uint32_t got = PackedPixel(id, x, y), w = want[size_t(y) * kCheck32SurfW + x];
                // Every mismatch is counted, but only the first four are printed, so a wholly
                // wrong surface does not flood the log.
                if (got != w && ++wrong < 5) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " want " << w;
            }
        EXPECT_EQ(wrong, 0);
        Call("surface_free", {Num(id)});
    }
    EXPECT_EQ(Surface_StackDepth(), 0);
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

TEST_F(Check32SurfAntiAliased, BufferPixelsOutliveTheNextDraw)
{
    // The buffer built-ins are entered only if a lookup does not find them, since another test may
    // have entered them already.
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    for (int format : {6, 15}) {
        SCOPED_TRACE(format);
        if (Real("surface_format_is_supported", {Num(format)}) != 1) continue;
        const double id = Real("surface_create", {Num(kCheck32SurfW), Num(kCheck32SurfH), Num(format)});
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        // The third byte is 0xFF here and 0x80 in every pixel put in later, so a pixel left at the
        // clear colour cannot pass for a copied one.
        Call("draw_clear_alpha", {Num(0xFF0000), Num(1)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        ASSERT_TRUE(t && t->gpu);
        if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";

        // The surface's pixels read into a buffer, changed there and put back.
        const double buffer = Real("buffer_create", {Num(1), Num(1), Num(1)});
        Call("buffer_get_surface", {Num(buffer), Num(id), Num(0)});
        // Bytes a pixel: one u32 in format 6, four f32 in format 15. The pokes below end at byte
        // 96 or 384, though the buffer was created with a size of 1.
        const int bpp = format == 6 ? 4 : 16;
        for (int y = 0; y < kCheck32SurfH; ++y)
            for (int x = 0; x < kCheck32SurfW; ++x) {
                const uint32_t c = Check32SurfColour(x, y) | kCheck32SurfHalfAlpha;
                const double at = double((y * kCheck32SurfW + x) * bpp);
                if (format == 6) {
                    Call("buffer_poke", {Num(buffer), Num(at), Num(buffer_u32), Num(c)});
                } else {
                    // Channel k is byte k of the packed colour scaled to 0 to 1, so 0x33 becomes
                    // 51 / 255 = 0.2. The read-back must give the same byte again.
                    for (int k = 0; k < 4; ++k)
                        Call("buffer_poke",
                             {Num(buffer), Num(at + 4 * k), Num(buffer_f32), Num(((c >> (8 * k)) & 0xFF) / 255.0)});
                }
            }
        // The game's blending and alpha test do not touch the pixels put back.
        Call("gpu_set_blendmode", {Num(1)});  // bm_add
        Call("gpu_set_alphatestenable", {Num(1)});
        // The pixels carry alpha 128, below this reference, so an alpha test applied to the put
        // would drop them and leave the clear colour. Additive blending would show as well, by
        // raising the third byte above 0x80.
        Call("gpu_set_alphatestref", {Num(200)});
        Call("buffer_set_surface", {Num(buffer), Num(id), Num(0)});
        Call("buffer_delete", {Num(buffer)});
        // These settings outlast the call they were meant for, so they are undone before the white
        // pixel is drawn and before the next format.
        Call("gpu_set_blendmode", {Num(0)});
        Call("gpu_set_alphatestenable", {Num(0)});
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        DrawPixel(0, 0, 0xFFFFFF);
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        int wrong = 0;
        for (int y = 0; y < kCheck32SurfH; ++y)
            for (int x = 0; x < kCheck32SurfW; ++x) {
                // Pixel (1, 0), for example, must read 0x80803333: its own colour with alpha still
                // 0x80, neither blended with the opaque clear nor made opaque.
                const uint32_t want = x == 0 && y == 0 ? 0xFFFFFFFFu : Check32SurfColour(x, y) | kCheck32SurfHalfAlpha;
                const uint32_t got = PackedPixel(id, x, y);
                if (got != want && ++wrong < 5)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " want " << want;
            }
        EXPECT_EQ(wrong, 0);
        Call("surface_free", {Num(id)});
    }
    EXPECT_EQ(Surface_StackDepth(), 0);
    // Checked beside the surface stack, so a render target left pushed is noticed even when the
    // surface calls balance.
    EXPECT_EQ(g_Render.targets.depth, 0);
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}
