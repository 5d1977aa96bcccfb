// The depth 2D drawing gives its vertices, as gpu_set_depth sets it and the
// pixels show it: a depth that is not a number stays within the range every
// depth is clamped to, so the shapes drawn after it still show.
#include <cmath>
#include <limits>

#include "BuiltinCalls.h"
#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"

namespace {

using builtincalls::Real;
using testval::Num;

class DrawDepthChecksTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("draw_rectangle") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("gpu_set_depth") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        Draw_SetColour(0xFFFFFF);
        Draw_SetAlpha(1);
    }
    void TearDown() override
    {
        GR_SetDepth(0);
        Draw_SetColour(0);
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    bool m_version2 = false;
};

// gpu_set_depth of NaN takes depth 0: a NaN depth would put every vertex drawn
// after it nowhere, and gpu_get_depth would hand the NaN back. Depths past the
// range are clamped as before.
TEST_F(DrawDepthChecksTest, DepthThatIsNotANumberIsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double given, stored;
    } cases[] = {{nan, 0}, {-nan, 0}, {0.25, 0.25}, {20000, 16000}, {-1e30, -16000}, {INFINITY, 16000}};
    for (const auto& c : cases) {
        CallBuiltin("gpu_set_depth", {Num(0.5)});
        CallBuiltin("gpu_set_depth", {Num(c.given)});
        EXPECT_EQ(Real("gpu_get_depth"), c.stored) << c.given;
    }
    // Drawn after a NaN depth, a rectangle is seen (the test's projection
    // passes depths 0 to 1 through).
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    CallBuiltin("gpu_set_depth", {Num(nan)});
    CallBuiltin("draw_rectangle", {Num(2), Num(2), Num(20), Num(20), Num(0)});
    EXPECT_EQ(Pixel(10, 10), RGBA(255, 255, 255));
    EXPECT_EQ(Pixel(25, 25), RGBA(0, 0, 0));
}

}  // namespace
