// The view built-ins with ports of no size, negative or out of the window,
// and a view camera that was destroyed or never made: the values read back
// as set (ports rounded half to even) and the room is drawn without a report.
#include <cmath>
#include <string>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Variable_BuiltIn.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace cam_edge_views {

using builtincalls::Real;
using testval::Num;

class CamEdgeViewsTest : public cam_edge::CamEdgeTest {
protected:
    void SetUp() override
    {
        cam_edge::CamEdgeTest::SetUp();
        if (Variable_BuiltIn_Find("view_wport") < 0) Variable_BuiltIn_Init();
    }
};

TEST_F(CamEdgeViewsTest, OddPortsAndCamerasDrawWithoutReport)
{
    CRoom room;
    room.m_width = W;
    room.m_height = H;
    room.m_viewsEnabled = true;
    g_RunRoom = &room;
    const int32_t gone = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_destroy", {Num(gone)});
    const struct {
        double x, y, w, h;
        int32_t camera;
    } cases[] = {
        {0, 0, 0, 0, -1},          {0, 0, W, H, gone},          {-100, -100, 10, 10, 12345},
        {1e6, 1e6, W, H, -1},      {0, 0, -W, -H, -1},          {2.5, 3.5, 1e9, 1e9, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.w) + " camera " + std::to_string(c.camera));
        const std::string report = DrawReportOf([&] {
            CallBuiltin("view_set_visible", {Num(0), Num(1)});
            CallBuiltin("view_set_xport", {Num(0), Num(c.x)});
            CallBuiltin("view_set_yport", {Num(0), Num(c.y)});
            CallBuiltin("view_set_wport", {Num(0), Num(c.w)});
            CallBuiltin("view_set_hport", {Num(0), Num(c.h)});
            CallBuiltin("view_set_camera", {Num(0), Num(c.camera)});
            g_CameraManager.StartRoom();
            View_UpdateAll();
            DrawRoom();
        });
        EXPECT_EQ(report, "");
        EXPECT_EQ(Real("view_get_xport", {Num(0)}), std::nearbyint(c.x));
        EXPECT_EQ(Real("view_get_wport", {Num(0)}), std::nearbyint(c.w));
        EXPECT_EQ(Real("view_get_camera", {Num(0)}), c.camera);
    }
}

}  // namespace cam_edge_views
