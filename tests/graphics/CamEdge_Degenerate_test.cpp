// A view camera given sizes, angles, borders and speeds no game means (0,
// negative, NaN, huge) and a followed instance that goes away: the follow and
// the room draw go on without a report and the camera keeps what it was given.
#include <cmath>
#include <limits>
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "data/Header.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace cam_edge_degenerate {

using builtincalls::Real;
using testval::Num;

// NaN compares unequal even to itself, so a value read back is checked with the helper below
// instead of a plain equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using CamEdgeDegenerateTest = cam_edge::CamEdgeTest;

// The same number, NaN included.
bool CamEdgeDegenerate_Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST_F(CamEdgeDegenerateTest, OddValuesFollowAndDrawWithoutReport)
{
    CRoom room;
    room.m_width = 1000;
    room.m_height = 1000;
    room.m_viewsEnabled = true;
    room.m_views[0].visible = true;
    // The port keeps an ordinary size throughout, so the odd numbers reach the draw only through
    // the camera.
    room.m_views[0].portWidth = W;
    room.m_views[0].portHeight = H;
    g_RunRoom = &room;
    // The camera is given only the instance's id, so the instance is entered in the id map by
    // hand; the same entry has to come out again before the delete below.
    auto* followed = new CInstance(500, 500, 100321, -1, false);
    Instance_AddToIdMap(followed);
    const struct {
        const char* setter;
        double a, b;
        const char* getA;
    } cases[] = {
        {"camera_set_view_size", 0, 0, "camera_get_view_width"},
        {"camera_set_view_size", -W, -H, "camera_get_view_width"},
        {"camera_set_view_size", kNaN, kNaN, "camera_get_view_width"},
        {"camera_set_view_size", 1e30, 1e30, "camera_get_view_width"},
        {"camera_set_view_border", kNaN, kNaN, "camera_get_view_border_x"},
        {"camera_set_view_border", -5, -5, "camera_get_view_border_x"},
        {"camera_set_view_speed", kNaN, kNaN, "camera_get_view_speed_x"},
        {"camera_set_view_speed", -1e30, -1e30, "camera_get_view_speed_x"},
        {"camera_set_view_angle", 1e30, 0, "camera_get_view_angle"},
        {"camera_set_view_angle", kNaN, 0, "camera_get_view_angle"},
    };
    // Each case makes its own camera and destroys it at the end, so an odd value from one case
    // can't carry over into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.a));
        const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
        room.m_views[0].cameraId = id;
        g_CameraManager.StartRoom();
        CallBuiltin("camera_set_view_target", {Num(id), Num(followed->m_id)});
        // The angle setter is passed one value and the others a pair, so b is unused in the angle
        // cases.
        const bool angle = std::string(c.setter) == "camera_set_view_angle";
        // The capture spans the setter, the follow and the draw, so a report from any of the three
        // fails the case.
        const std::string report = DrawReportOf([&] {
            if (angle) CallBuiltin(c.setter, {Num(id), Num(c.a)});
            else CallBuiltin(c.setter, {Num(id), Num(c.a), Num(c.b)});
            View_UpdateAll();
            DrawRoom();
        });
        EXPECT_EQ(report, "");
        // The expected value goes through float because the camera is expected to keep single
        // precision: 1e30 reads back as about 1.00000001505e30, which a comparison with the double
        // 1e30 would reject. Only the first value of a pair is read back.
        EXPECT_TRUE(CamEdgeDegenerate_Same(Real(c.getA, {Num(id)}), double(float(c.a))));
        CallBuiltin("camera_destroy", {Num(id)});
    }
    // The followed instance gone: the camera stays where it was put.
    const int32_t id = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    CallBuiltin("camera_set_view_target", {Num(id), Num(followed->m_id)});
    // Unmapped before it is deleted, so the id the camera still holds can't lead to freed memory.
    Instance_RemoveFromIdMap(followed);
    delete followed;
    // 7 and 9 differ both from the 0, 0 the camera was made with and from a place near the
    // instance's 500, 500, so a reset or a leftover follow would show.
    CallBuiltin("camera_set_view_pos", {Num(id), Num(7), Num(9)});
    // This camera was not assigned to the view, so it is updated directly.
    g_CameraManager.GetCamera(id)->Update();
    EXPECT_EQ(Real("camera_get_view_x", {Num(id)}), 7);
    EXPECT_EQ(Real("camera_get_view_y", {Num(id)}), 9);
}

}  // namespace cam_edge_degenerate
