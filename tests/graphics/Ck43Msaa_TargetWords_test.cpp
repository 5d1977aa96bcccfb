// An anti-aliased surface (its render target multisampled) while it is the
// render target: raw words a buffer puts into it come back bit for bit when
// read while it still is, and a clear alone (nothing drawn) reaches it.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "MultisampledSurfaceTest.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace Ck43Msaa {

using builtincalls::Real;
using testval::Num;

// One 32-bit word per pixel, row by row, so the 4 by 2 surface takes 8 words, or 32 bytes.
constexpr int32_t kCk43MsaaWordsW = 4, kCk43MsaaWordsH = 2;
// Subnormal numbers, a negative zero and infinities: a draw or a resolve would change them.
const uint32_t kCk43MsaaWords[kCk43MsaaWordsW * kCk43MsaaWordsH] = {
    1u, 0x007FFFFFu, 0x80000000u, 0x80000001u, 0x7F800000u, 0xFF800000u, 0x12345678u, 0x3F800000u,
};

class Ck43MsaaTargetWords : public MultisampledSurfaceTest {
protected:
    void SetUp() override
    {
        MultisampledSurfaceTest::SetUp();
        // The buffer built-ins are entered only if the lookup finds none, so an area that is
        // already registered is not entered again.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

TEST_F(Ck43MsaaTargetWords, WordsWrittenIntoTheTargetReadBackUnchanged)
{
    if (Real("surface_format_is_supported", {Num(10)}) != 1) GTEST_SKIP() << "no r32float surfaces";
    const double id = Real("surface_create", {Num(kCk43MsaaWordsW), Num(kCk43MsaaWordsH), Num(10)});
    ASSERT_GE(id, 0);
    ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
    // Clears red to 0. No word in the table is 0, so a write that never arrives shows up at every
    // pixel.
    Call("draw_clear_alpha", {Num(0), Num(1)});
    const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
    ASSERT_TRUE(t && t->gpu);
    if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";
    const int32_t count = kCk43MsaaWordsW * kCk43MsaaWordsH;
    const double in = Real("buffer_create", {Num(4 * count), Num(buffer_fixed), Num(1)});
    for (int i = 0; i < count; ++i) Call("buffer_poke", {Num(in), Num(4 * i), Num(buffer_u32), Num(kCk43MsaaWords[i])});
    // The surface stays the render target through both this copy and the one back; resetting it in
    // between would test a different case.
    Call("buffer_set_surface", {Num(in), Num(id), Num(0)});
    const double out = Real("buffer_create", {Num(4 * count), Num(buffer_fixed), Num(1)});
    Call("buffer_get_surface", {Num(out), Num(id), Num(0)});
    // Compared as integers because floats would hide a change: 0x80000000 is negative zero, which
    // equals 0.0f. A double holds any uint32_t exactly, so the peeked value loses nothing.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(uint32_t(Real("buffer_peek", {Num(out), Num(4 * i), Num(buffer_u32)})), kCk43MsaaWords[i])
            << "pixel " << i;
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    Call("buffer_delete", {Num(in)});
    Call("buffer_delete", {Num(out)});
}

TEST_F(Ck43MsaaTargetWords, ClearAloneReachesTheSurface)
{
    const double id = Real("surface_create", {Num(kCk43MsaaWordsW), Num(kCk43MsaaWordsH)});
    ASSERT_GE(id, 0);
    ASSERT_EQ(Real("surface_set_target", {Num(id)}), 1);
    const GRTexture* t = GR_Texture_GetNative(Surface_GetTextureId(int32_t(id)));
    ASSERT_TRUE(t && t->gpu);
    if (!t->gpu->multisample) GTEST_SKIP() << "the device draws no multisampled surfaces";
    // Two colours in turn: the second clear follows a read of the first, so a stale red pixel left
    // from that read would fail the green pass.
    for (const double colour : {double(0x0000FF), double(0x00FF00)}) {
        Call("draw_clear_alpha", {Num(colour), Num(1)});
        // The mask drops the top byte, leaving alpha out of the comparison.
        EXPECT_EQ(uint32_t(Real("surface_getpixel", {Num(id), Num(1), Num(1)})) & 0xFFFFFFu, uint32_t(colour));
    }
    ASSERT_EQ(Real("surface_reset_target", {}), 1);
    // Once the target is reset, the far corner still holds the last clear: green with alpha 255 in
    // the top byte.
    EXPECT_EQ(PackedPixel(id, 3, 1), 0xFF00FF00u);
}

}  // namespace Ck43Msaa
