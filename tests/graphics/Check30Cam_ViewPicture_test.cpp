// What the player sees through a view's camera, and where a click on it lands:
// a block drawn at a room position is found in the game window, and the mouse
// put on it maps back to that position, through rotated and zoomed cameras
// and rotated views of the old format. A camera with a perspective projection
// shows the room the way up its orthographic twin does, also once it moves.
#include <cmath>
#include <string>
#include <vector>

#include "CamPictureTest.h"
#include "data/Header.h"
#include "scene/Graphics_Camera.h"

namespace {

using builtincalls::Real;
using campicture::kCamPictureWinH;
using campicture::kCamPictureWinW;
using testval::Num;

class Check30Cam_ViewPicture : public campicture::CamPictureTest {
protected:
    // One frame drawn into the window; the centre of its white pixels.
    bool BlockCentre(const std::string& name, double* cx, double* cy)
    {
        const std::vector<uint32_t> p = Frame();
        SaveFramePNG(name.c_str(), p, kCamPictureWinW, kCamPictureWinH);
        return WhiteIn(p, 0, 0, kCamPictureWinW, kCamPictureWinH, cx, cy) > 0;
    }
};

// A 320 x 180 rectangle of the room at (100, 50) shown in a 640 x 360 port,
// turned by the camera (or, in data of the old format, by the view): the
// block at room (200, 100) is where the turn puts it, and the mouse on it
// reads (200, 100) through every mouse built-in.
TEST_F(Check30Cam_ViewPicture, AClickOnWhatIsDrawnMapsBackThroughTurnedViews)
{
    RoomView& v = WholeWindowView();
    v.x = 100, v.y = 50, v.width = 320, v.height = 180;
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    v.cameraId = camera;
    g_CameraManager.StartRoom();
    for (const bool cameras : {true, false}) {
        g_GameHeader.version2 = cameras;
        for (const double angle : {0.0, 30.0, 90.0, -45.0}) {
            SCOPED_TRACE(std::string(cameras ? "camera" : "old-format view") + " turned " + std::to_string(angle));
            if (cameras) CallBuiltin("camera_set_view_angle", {Num(camera), Num(angle)});
            else v.angle = float(angle);
            double cx = 0, cy = 0;
            ASSERT_TRUE(BlockCentre("check30cam_turned", &cx, &cy));
            // A positive angle turns the room anticlockwise about the view's centre
            // (260, 140), zoomed x2 about the window's centre.
            const double a = angle * M_PI / 180, dx = 200 - 260, dy = 100 - 140;
            EXPECT_NEAR(cx, 320 + 2 * (std::cos(a) * dx + std::sin(a) * dy), 1.0);
            EXPECT_NEAR(cy, 180 + 2 * (std::cos(a) * dy - std::sin(a) * dx), 1.0);
            IO_Frame().deviceX[0] = int32_t(cx);
            IO_Frame().deviceY[0] = int32_t(cy);
            for (const char* name : {"window_views_mouse_get_x", "device_mouse_x"}) {
                std::vector<RValue> args;
                if (name[0] == 'd') args.push_back(Num(0));
                EXPECT_NEAR(Real(name, std::move(args)), 200, 1) << name;
            }
            EXPECT_NEAR(Real("window_views_mouse_get_y"), 100, 1);
            EXPECT_NEAR(Real("device_mouse_y", {Num(0)}), 100, 1);
            EXPECT_NEAR(Real("window_view_mouse_get_x", {Num(0)}), 200, 1);
            EXPECT_NEAR(Real("window_view_mouse_get_y", {Num(0)}), 100, 1);
        }
    }
}

// A camera given a perspective projection is built again around its
// rectangle when it moves; the room keeps its way up: the block at room
// (200, 100) stays in the upper half of the window where the orthographic
// camera and the game's own perspective matrices show it. The same for the
// default camera of a room drawn without views.
TEST_F(Check30Cam_ViewPicture, APerspectiveCameraShowsTheRoomUprightWhenItMoves)
{
    RoomView& v = WholeWindowView();
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    v.cameraId = camera;
    g_CameraManager.StartRoom();
    double cx = 0, cy = 0;
    ASSERT_TRUE(BlockCentre("check30cam_ortho", &cx, &cy));
    EXPECT_NEAR(cx, 200, 0.5);
    EXPECT_NEAR(cy, 100, 0.5);

    // The game's own look-at and field of view, the eye as far as shows 180 rows.
    const double distance = 90 / std::tan(M_PI / 6);
    RValue view = CallBuiltin("matrix_build_lookat", Nums({260, 140, -distance, 260, 140, 0, 0, 1, 0}));
    CallBuiltin("camera_set_view_mat", {Num(camera), view});
    RValue fov = CallBuiltin("matrix_build_projection_perspective_fov", Nums({60, 16.0 / 9, 1, 32000}));
    CallBuiltin("camera_set_proj_mat", {Num(camera), fov});
    ASSERT_TRUE(BlockCentre("check30cam_perspective_own", &cx, &cy));
    EXPECT_NEAR(cx, 200, 0.5);
    EXPECT_NEAR(cy, 100, 0.5);

    // Moved, or turned back to 0: built again as a perspective camera.
    const struct {
        const char* name;
        std::vector<double> values;
    } changes[] = {{"camera_set_view_pos", {100, 50}}, {"camera_set_view_angle", {0}}};
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        std::vector<RValue> args = Nums(change.values);
        args.insert(args.begin(), Num(camera));
        CallBuiltin(change.name, std::move(args));
        ASSERT_TRUE(BlockCentre("check30cam_perspective_moved", &cx, &cy));
        EXPECT_NEAR(cx, 200, 0.5);
        EXPECT_NEAR(cy, 100, 0.5);
        EXPECT_FALSE(g_CameraManager.GetCamera(camera)->is2D);
    }

    // The default camera over a 640 x 360 room without views.
    CRoom* room = host.room;
    room->m_viewsEnabled = false;
    room->m_width = kCamPictureWinW;
    room->m_height = kCamPictureWinH;
    const int32_t fallbackDefault = int32_t(Real("camera_get_default"));
    ASSERT_GE(fallbackDefault, 0);
    RValue roomFov = CallBuiltin("matrix_build_projection_perspective_fov", Nums({60, 16.0 / 9, 1, 32000}));
    CallBuiltin("camera_set_proj_mat", {Num(fallbackDefault), roomFov});
    ASSERT_TRUE(BlockCentre("check30cam_perspective_default", &cx, &cy));
    EXPECT_NEAR(cx, 200, 0.5);
    EXPECT_NEAR(cy, 100, 0.5);
}

}  // namespace
