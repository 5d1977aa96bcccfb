// Read-backs (surface_getpixel, surface_getpixel_ext, buffer_get_surface) and
// GPU copies (surface_copy between surfaces of one format) of a surface that
// a drawn copy sampled and that was then cleared, with the clear followed by
// one into another surface (an extra slot bound), before the earlier draw was
// done on the device: the read gets the pixels of the clear, not the ones
// from before it.
#include <cstdint>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "render/Graphics_Surface.h"

namespace Ck42Readback {

using builtincalls::Real;
using testval::Num;

constexpr uint32_t kCk42ReadbackRed = 0x0000FF;          // c_red
constexpr uint32_t kCk42ReadbackRedPacked = 0xFF0000FFu;  // opaque red, red low

class Ck42Readback : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // A surface of the format, sampled by a drawn copy into a surface of the
    // other format with an extra slot bound, then cleared red through the
    // target that still holds the extra slot.
    static double SampledThenCleared(int format, int otherFormat)
    {
        const double a = Real("surface_create", {Num(10), Num(5), Num(format)});
        const double b = Real("surface_create", {Num(8), Num(4), Num(otherFormat)});
        const double extra = Real("surface_create", {Num(8), Num(4)});
        EXPECT_EQ(Real("surface_set_target_ext", {Num(1), Num(extra)}), 1);
        Call("surface_copy", {Num(b), Num(-4), Num(2), Num(a)});
        EXPECT_EQ(Real("surface_set_target", {Num(a)}), 1);
        Call("draw_clear_alpha", {Num(kCk42ReadbackRed), Num(1)});
        EXPECT_EQ(Real("surface_reset_target"), 1);
        return a;
    }
};

TEST_F(Ck42Readback, AReadOfASurfaceSampledThenClearedGivesTheClear)
{
    struct Case {
        const char* what;
        int format, otherFormat;
        // The pixel (0, 0) of the surface, packed red low.
        uint32_t (*read)(double id);
    };
    const Case cases[] = {
        {"surface_getpixel_ext, rgba16float", 14, 6, [](double id) { return PackedPixel(id, 0, 0); }},
        {"surface_getpixel_ext, rgba8", 6, 14, [](double id) { return PackedPixel(id, 0, 0); }},
        {"surface_getpixel, rgba8", 6, 14,
         [](double id) { return uint32_t(Real("surface_getpixel", {Num(id), Num(0), Num(0)})) | 0xFF000000u; }},
        {"buffer_get_surface, rgba8", 6, 14,
         [](double id) {
             const double buffer = Real("buffer_create", {Num(1), Num(1), Num(1)});
             Call("buffer_get_surface", {Num(buffer), Num(id), Num(0)});
             const uint32_t c = uint32_t(Real("buffer_peek", {Num(buffer), Num(0), Num(buffer_u32)}));
             Call("buffer_delete", {Num(buffer)});
             return c;
         }},
        {"surface_copy to rgba16float, then surface_getpixel_ext", 14, 6,
         [](double id) {
             const double copy = Real("surface_create", {Num(10), Num(5), Num(14)});
             Call("surface_copy", {Num(copy), Num(0), Num(0), Num(id)});
             return PackedPixel(copy, 0, 0);
         }},
        {"surface_copy to rgba8, then surface_getpixel_ext", 6, 14,
         [](double id) {
             const double copy = Real("surface_create", {Num(10), Num(5)});
             Call("surface_copy", {Num(copy), Num(0), Num(0), Num(id)});
             return PackedPixel(copy, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double a = SampledThenCleared(c.format, c.otherFormat);
        EXPECT_EQ(c.read(a), kCk42ReadbackRedPacked);
        EXPECT_EQ(c.read(a), kCk42ReadbackRedPacked);
        EXPECT_STREQ(capture.error.Text(), "");
        ResetSurfaces();
        g_GameHeader.version2 = true;
    }
}

}  // namespace Ck42Readback
