// Pixels a buffer puts into a float surface come back bit for bit, with
// anti-aliasing on (every render target multisampled) as with it off: values
// a draw would change on the way (subnormal numbers, a negative zero,
// infinities) are not drawn but copied. Games keep data in such surfaces as
// raw 32-bit words. In every format the pixels outlive the next draw.
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace Ck43Win {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCk43WinSurfW = 4, kCk43WinSurfH = 3;
constexpr int32_t kCk43WinR32Float = 10;  // surface_r32float

// One word per pixel, row by row: small integers (subnormal as floats), a
// negative zero, ordinary numbers and infinities.
const uint32_t kCk43WinWords[kCk43WinSurfW * kCk43WinSurfH] = {
    1u,          5u,          0x00400000u, 0x007FFFFFu,  // subnormal
    0x80000000u, 0x80000001u, 0x3F800000u, 0xC0490FDBu,  // -0, -subnormal, 1, -pi
    0x7F800000u, 0xFF800000u, 0x12345678u, 0x00800000u,  // inf, -inf, normal, smallest normal
};

class Ck43WinSurfaceBits : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        m_samples = g_Render.device.info.multisampleCount;
    }
    void TearDown() override
    {
        ResetSurfaces();
        g_Render.device.info.multisampleCount = m_samples;
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    int32_t m_samples = 0;
};

TEST_F(Ck43WinSurfaceBits, BufferWordsComeBackUnchanged)
{
    for (const int32_t samples : {0, 4}) {
        SCOPED_TRACE("samples " + std::to_string(samples));
        g_Render.device.info.multisampleCount = samples;
        if (Real("surface_format_is_supported", {Num(kCk43WinR32Float)}) != 1) GTEST_SKIP() << "no r32float surfaces";
        const double id = Real("surface_create", {Num(kCk43WinSurfW), Num(kCk43WinSurfH), Num(kCk43WinR32Float)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(1)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        ASSERT_TRUE(t && t->gpu);
        if (samples > 0 && !t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";

        const double in = Real("buffer_create", {Num(sizeof kCk43WinWords), Num(buffer_fixed), Num(1)});
        for (int i = 0; i < kCk43WinSurfW * kCk43WinSurfH; ++i)
            Call("buffer_poke", {Num(in), Num(4 * i), Num(buffer_u32), Num(kCk43WinWords[i])});
        Call("buffer_set_surface", {Num(in), Num(id), Num(0)});
        Call("buffer_delete", {Num(in)});

        const double out = Real("buffer_create", {Num(sizeof kCk43WinWords), Num(buffer_fixed), Num(1)});
        Call("buffer_get_surface", {Num(out), Num(id), Num(0)});
        for (int i = 0; i < kCk43WinSurfW * kCk43WinSurfH; ++i) {
            const double got = Real("buffer_peek", {Num(out), Num(4 * i), Num(buffer_u32)});
            EXPECT_EQ(uint32_t(got), kCk43WinWords[i]) << "pixel " << i << std::hex << ": 0x" << uint32_t(got)
                                                       << " want 0x" << kCk43WinWords[i];
        }
        Call("buffer_delete", {Num(out)});
        Call("surface_free", {Num(id)});
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

// Bytes of w x h pixels of a format, each an exact value of it (normal
// halves and floats for the float formats).
std::vector<uint8_t> Ck43WinFormatBytes(int32_t format, int32_t bpp, int32_t pixels)
{
    std::vector<uint8_t> bytes(size_t(pixels) * bpp);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(0x10 + i * 3);
    if (format == 9 || format == 14)
        for (size_t q = 0; q < bytes.size(); q += 2) {
            const uint16_t half = uint16_t(0x3800 + q * 5);
            memcpy(&bytes[q], &half, 2);
        }
    if (format == 10 || format == 15)
        for (size_t q = 0; q < bytes.size(); q += 4) {
            const float f = 0.25f + float(q) / 64;
            memcpy(&bytes[q], &f, 4);
        }
    return bytes;
}

TEST_F(Ck43WinSurfaceBits, BufferPixelsOfEveryFormatOutliveTheNextDraw)
{
    struct Case {
        int32_t format, bpp;
    };
    const Case cases[] = {{6, 4}, {9, 2}, {10, 4}, {11, 2}, {12, 1}, {13, 2}, {14, 8}, {15, 16}};
    g_Render.device.info.multisampleCount = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        if (Real("surface_format_is_supported", {Num(c.format)}) != 1) continue;
        const double id = Real("surface_create", {Num(kCk43WinSurfW), Num(kCk43WinSurfH), Num(c.format)});
        ASSERT_GE(id, 0);
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(0)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);
        const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
        ASSERT_TRUE(t && t->gpu);
        if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";

        const int32_t count = kCk43WinSurfW * kCk43WinSurfH;
        const std::vector<uint8_t> bytes = Ck43WinFormatBytes(c.format, c.bpp, count);
        const double in = Real("buffer_create", {Num(double(bytes.size())), Num(buffer_fixed), Num(1)});
        for (size_t i = 0; i < bytes.size(); ++i)
            Call("buffer_poke", {Num(in), Num(double(i)), Num(buffer_u8), Num(bytes[i])});
        Call("buffer_set_surface", {Num(in), Num(id), Num(0)});
        Call("buffer_delete", {Num(in)});
        // The last pixel drawn over; the others are what the buffer put there.
        const double white = 0xFFFFFF, x = kCk43WinSurfW - 1, y = kCk43WinSurfH - 1;
        ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_rectangle_colour", {Num(x), Num(y), Num(x), Num(y), Num(white), Num(white), Num(white), Num(white), Num(0)});
        ASSERT_EQ(Real("surface_reset_target", {}), 1);

        const double out = Real("buffer_create", {Num(double(bytes.size())), Num(buffer_fixed), Num(1)});
        Call("buffer_get_surface", {Num(out), Num(id), Num(0)});
        int wrong = 0;
        for (size_t i = 0; i < size_t(count - 1) * c.bpp; ++i) {
            const uint8_t got = uint8_t(Real("buffer_peek", {Num(out), Num(double(i)), Num(buffer_u8)}));
            if (got != bytes[i] && ++wrong < 5) ADD_FAILURE() << "byte " << i << ": " << int(got) << " want " << int(bytes[i]);
        }
        EXPECT_EQ(wrong, 0);
        Call("buffer_delete", {Num(out)});
        Call("surface_free", {Num(id)});
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace Ck43Win
