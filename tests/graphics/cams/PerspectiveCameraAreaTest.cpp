// A camera with a perspective projection applied: the area the room draw
// culls tiles and instances to is the whole running room (a perspective view
// has no rectangle of its own), and 1 x 1 without a room.
#include <vector>

#include "../BuiltinCalls.h"
#include "../CamEdgeTest.h"
#include "../DrawReport.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"

namespace perspective_camera_area {

using builtincalls::Real;
using testval::Num;

using Check26CamsPerspectiveAreaTest = cam_edge::CamEdgeTest;

TEST_F(Check26CamsPerspectiveAreaTest, AppliedPerspectiveCameraCullsToTheRunningRoom)
{
    CRoom room;
    room.m_width = 1000;
    room.m_height = 600;
    const struct {
        const char* what;
        CRoom* running;
        float right, bottom;
    } cases[] = {{"room 1000 x 600", &room, 1000, 600}, {"no room", nullptr, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_RunRoom = c.running;
        const int32_t camera = int32_t(Real("camera_create_view", {Num(100), Num(200), Num(64), Num(64)}));
        float m[16];
        Matrix_BuildPerspective(m, 1.0f, -1.0f, 1.0f, 32000.0f);
        CallBuiltin("camera_set_proj_mat", {Num(camera), builtincalls::NumArray(std::vector<double>(m, m + 16))});
        EXPECT_EQ(DrawReportOf([&] { CallBuiltin("camera_apply", {Num(camera)}); }), "");
        // The bounds the room draw takes as its region (left, top, right,
        // bottom) hold the area with a margin of about a unit.
        const float* b = g_Render.view.bounds;
        EXPECT_TRUE(b[0] <= 0 && b[0] > -2 && b[1] <= 0 && b[1] > -2) << b[0] << " " << b[1];
        EXPECT_TRUE(b[2] >= c.right && b[2] < c.right + 2 && b[3] >= c.bottom && b[3] < c.bottom + 2)
            << b[2] << " " << b[3];
        EXPECT_FLOAT_EQ(g_Render.view.w, c.right);
        EXPECT_FLOAT_EQ(g_Render.view.h, c.bottom);
        CallBuiltin("camera_destroy", {Num(camera)});
    }
    g_RunRoom = nullptr;
}

}  // namespace perspective_camera_area
