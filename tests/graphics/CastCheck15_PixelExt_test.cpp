// draw_getpixel_ext called through the table with a room position that is
// not a number, infinite or past the integer range, while a view (plain,
// turned, or through a camera) is drawn: the position maps to the most
// negative integer, a pixel no target has, so the answer is 0, instead of
// being converted in a way the machine leaves undefined.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "GraphicsTestEnv.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_ViewMapping.h"

namespace {

class CastCheck15PixelExt : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_getpixel_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        RoomDraw_Register();
    }
    void TearDown() override
    {
        g_Render.roomViews.current = 0;
        g_GameHeader.version2 = false;
        g_CameraManager.Clear();
        RenderTest::TearDown();
    }
};

}  // namespace

TEST_F(CastCheck15PixelExt, PositionsPastTheIntegersReadNoPixel)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN(), kInf = std::numeric_limits<double>::infinity();
    struct View {
        const char* what;
        bool camera;
        float angle;
    } views[] = {{"plain", false, 0}, {"turned", false, 30}, {"through a camera", true, 0}};
    for (const View& v : views) {
        SCOPED_TRACE(v.what);
        g_CameraManager.Clear();
        g_GameHeader.version2 = v.camera;
        const int32_t camera = v.camera ? g_CameraManager.CreateFromView(0, 0, 32, 32, -1, -1, 0, 0, -1)->id : -1;
        View_SetPort(1, 0, 0, 32, 32, 0, 0, 32, 32, v.angle, -1, camera);
        g_Render.roomViews.current = 1;
        for (double at : {kNaN, kInf, -kInf, 1e300, 3e9, -3e9}) {
            SCOPED_TRACE(at);
            EXPECT_EQ(ds_test::Call("draw_getpixel_ext", {at, 4}).Num(), 0);
            EXPECT_EQ(ds_test::Call("draw_getpixel_ext", {4, at}).Num(), 0);
        }
    }
}
