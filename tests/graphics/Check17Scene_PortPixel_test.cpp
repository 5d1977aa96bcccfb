// draw_getpixel_ext through a view whose port lies at the far edge of the int
// range (view_xport and view_wport take any int): the view table holds the
// ports as floats, INT32_MAX as 2^31, and the pixel query turns them back to
// ints cut to that range; the pixel there is past the target and reads 0.
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Room.h"
#include "render/Graphics_Surface.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace check17_scene_port_pixel {

using builtincalls::Real;
using testval::Num;

class Check17ScenePortPixelTest : public cam_edge::CamEdgeTest {
protected:
    void SetUp() override
    {
        cam_edge::CamEdgeTest::SetUp();
        if (Variable_BuiltIn_Find("view_xport") < 0) Variable_BuiltIn_Init();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        Surface_PopAll();
        if (m_surface >= 0) Surface_Free(m_surface, true);
        cam_edge::CamEdgeTest::TearDown();
    }
    int32_t m_surface = -1;
};

TEST_F(Check17ScenePortPixelTest, APortAtTheEdgeOfTheIntRangeReadsNoPixel)
{
    CRoom room;
    room.m_width = W;
    room.m_height = H;
    room.m_viewsEnabled = true;
    room.m_views[0].width = W;  // the view area as the room's data gives it
    room.m_views[0].height = H;
    g_RunRoom = &room;
    const int32_t camera = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    // The pixels read: a surface of the view's size, all one colour.
    m_surface = int32_t(Real("surface_create", {Num(W), Num(H)}));
    ASSERT_GE(m_surface, 0);
    CallBuiltin("surface_set_target", {Num(m_surface)});
    CallBuiltin("draw_clear", {Num(0x0000FF)});
    const struct {
        const char* setter;
        double port;
        double pixel;  // at room (3, 3), through view 0
    } cases[] = {
        {nullptr, 0, double(0xFF0000FFu)},           // the port at the origin: the colour, opaque
        {"view_set_xport", 2147483647.0, 0},      // mapped far to the right: past the target
        {"view_set_wport", 2147483647.0, 0},      // stretched as far: past it as well
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setter ? c.setter : "plain");
        CallBuiltin("view_set_visible", {Num(0), Num(1)});
        CallBuiltin("view_set_camera", {Num(0), Num(camera)});
        CallBuiltin("view_set_xport", {Num(0), Num(0)});
        CallBuiltin("view_set_wport", {Num(0), Num(W)});
        CallBuiltin("view_set_hport", {Num(0), Num(H)});
        if (c.setter) CallBuiltin(c.setter, {Num(0), Num(c.port)});
        g_CameraManager.StartRoom();
        View_UpdateAll();
        double pixel = -1;
        const std::string report = DrawReportOf([&] { pixel = Real("draw_getpixel_ext", {Num(3), Num(3)}); });
        EXPECT_EQ(report, "");
        EXPECT_EQ(pixel, c.pixel);
    }
    CallBuiltin("surface_reset_target", {});
}

}  // namespace check17_scene_port_pixel
