// Pixels a buffer puts into a float surface come back bit for bit, with
// anti-aliasing on (every render target multisampled) as with it off: values
// a draw would change on the way (subnormal numbers, a negative zero) are not
// drawn but copied. Games keep data in such surfaces as raw 32-bit words.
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

}  // namespace Ck43Win
