// gpu_set_tex_max_aniso(_ext) with a value past the int32 range: 2^32 + 4 is
// no anisotropy of 4 but one past 16, refused with the range text, and no
// stage changes (its low 32 bits must not pass the range test).
#include <cmath>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "render/Graphics_RenderState.h"

namespace Ck46Render {

using builtincalls::Real;
using builtincalls::Reported;
using testval::Num;

constexpr double kCk46AnisoTwo32 = 4294967296.0;
constexpr int32_t kCk46AnisoState = 8;

class Ck46RenderAnisoPastRange : public SurfaceBuiltinTest {};

TEST_F(Ck46RenderAnisoPastRange, AnAnisotropyPastTheRangeIsRefused)
{
    Real("gpu_set_tex_max_aniso", {Num(2)});
    for (double bad : {kCk46AnisoTwo32 + 4, kCk46AnisoTwo32 + 16, 3 * kCk46AnisoTwo32 + 1, -kCk46AnisoTwo32 + 8, double(NAN)}) {
        SCOPED_TRACE(bad);
        Real("gpu_set_tex_max_aniso", {Num(bad)});
        EXPECT_TRUE(Reported(capture, "gpu_set_tex_max_aniso() - value must be between 1 and 16"));
        Real("gpu_set_tex_max_aniso_ext", {Num(3), Num(bad)});
        EXPECT_TRUE(Reported(capture, "gpu_set_tex_max_aniso() - value must be between 1 and 16"));
        for (int32_t stage = 0; stage < 8; ++stage) {
            EXPECT_EQ(g_RenderStateManager.GetSamplerState(stage, kCk46AnisoState), 2u) << stage;
            EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {Num(stage)}), 2) << stage;
        }
    }
    // In range the value is stored as given.
    Real("gpu_set_tex_max_aniso_ext", {Num(3), Num(16)});
    EXPECT_EQ(Real("gpu_get_tex_max_aniso_ext", {Num(3)}), 16);
}

}  // namespace Ck46Render
