// What a player sees through view cameras, frame by frame: two views on one
// camera, a view whose surface is freed, a camera following an instance with
// a turned view and any speed (0 holding it), ports past the window, a
// begin script that moves its camera and gives the next view another, and a
// camera applied outside the draw.
#include <cmath>
#include <string>
#include <vector>

#include "CamPictureTest.h"
#include "core/Struct.h"
#include "objects/Instance.h"
#include "scene/Graphics_Camera.h"

namespace {

using builtincalls::Real;
using campicture::kCamPictureWinH;
using campicture::kCamPictureWinW;
using testval::Num;

// What the begin script below does: moves its own camera, gives view 1 another one.
int32_t s_ck34CamPicOwn = -1, s_ck34CamPicOther = -1;
// Takes its two camera ids from the statics above because it is called without arguments, so the
// test must fill them before the first frame.
void Ck34CamPicBeginScript(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("camera_set_view_pos", {Num(s_ck34CamPicOwn), Num(0), Num(0)});
    RValue_Release(&r);
    // Runs for view 0's camera, while view 1 is still to be drawn, so the change must already show
    // in the same frame.
    r = CallBuiltin("view_set_camera", {Num(1), Num(s_ck34CamPicOther)});
    RValue_Release(&r);
    RValue_SetReal(&result, 0);
}

// The tests place cameras over a world with a white block centred on (200, 100), draw a frame and
// look for the centre of the white pixels in a rectangle of the window. Expected positions are
// (world - view corner) * scale + port corner.
class Ck34CamPicture : public campicture::CamPictureTest {
protected:
    // Views 0 and 1 in the top left and bottom right quarters of the window.
    void DiagonalViews(int32_t camera0, int32_t camera1)
    {
        // The ports lie on the diagonal so that the other two quarters belong to no view, and
        // anything drawn there has gone astray.
        for (int v = 0; v < 2; ++v) {
            RoomView& r = host.room->m_views[v];
            r.visible = true;
            r.portX = v * 320;
            r.portY = v * 180;
            r.portWidth = 320;
            r.portHeight = 180;
            r.cameraId = v == 0 ? camera0 : camera1;
        }
    }
    // White pixels inside the window rectangle, centred on (ex, ey).
    static testing::AssertionResult WhiteCentredAt(const std::vector<uint32_t>& p, int32_t x0, int32_t y0, int32_t x1,
                                                   int32_t y1, double ex, double ey, double tolerance)
    {
        double cx = 0, cy = 0;
        // An empty rectangle is a failure of its own, since without white pixels there is no
        // centre to compare. The tolerance applies to each axis separately.
        if (WhiteIn(p, x0, y0, x1, y1, &cx, &cy) == 0) return testing::AssertionFailure() << "no white pixels";
        if (std::fabs(cx - ex) > tolerance || std::fabs(cy - ey) > tolerance)
            return testing::AssertionFailure() << "white centred at " << cx << ", " << cy;
        return testing::AssertionSuccess();
    }
};

TEST_F(Ck34CamPicture, TwoViewsShareOneCamera)
{
    // View and port are the same size, so the scale is 1: the block lands at (200 - 100, 100 - 50)
    // = (100, 50) in view 0, and 320 right and 180 down of that in view 1.
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    DiagonalViews(camera, camera);
    g_CameraManager.StartRoom();
    std::vector<uint32_t> p = Frame();
    SaveFramePNG("ck34cam_shared", p, kCamPictureWinW, kCamPictureWinH);
    EXPECT_TRUE(WhiteCentredAt(p, 0, 0, 320, 180, 100, 50, 1));
    EXPECT_TRUE(WhiteCentredAt(p, 320, 180, 640, 360, 420, 230, 1));
    double cx = 0, cy = 0;
    EXPECT_EQ(WhiteIn(p, 320, 0, 640, 180, &cx, &cy), 0);
    EXPECT_EQ(WhiteIn(p, 0, 180, 320, 360, &cx, &cy), 0);
}

TEST_F(Ck34CamPicture, ViewSurfaceFreedBetweenFrames)
{
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    WholeWindowView().cameraId = camera;
    g_CameraManager.StartRoom();
    const int32_t s = int32_t(Real("surface_create", Nums({320, 180})));
    CallBuiltin("view_set_surface_id", Nums({0, double(s)}));
    std::vector<uint32_t> p = Frame();
    double cx = 0, cy = 0;
    // While the surface exists the view is drawn into it, and no white reaches the window.
    EXPECT_EQ(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), 0);
    CallBuiltin("surface_free", Nums({double(s)}));
    // View 0 was given this id and nobody cleared it, so the frame must fall back to the window by
    // itself. At twice the size the block lands at (100 * 2, 50 * 2) = (200, 100).
    p = Frame();
    SaveFramePNG("ck34cam_freed", p, kCamPictureWinW, kCamPictureWinH);
    EXPECT_TRUE(WhiteCentredAt(p, 0, 0, 640, 360, 200, 100, 1));
}

TEST_F(Ck34CamPicture, FollowedTargetStaysAtTheCentreOfATurnedView)
{
    RoomView& r = WholeWindowView();
    auto* followed = new CInstance(500, 400, 100321, -1, false);
    Instance_AddToIdMap(followed);
    PutBlock(500, 400);
    // A negative speed and a huge one must both bring the view from (0, 0) to its target within a
    // single frame.
    for (const double speed : {-1.0, 1e30}) {
        // The view turns about its own centre, so the target stays at the window's centre and the
        // view's corner is the same at every angle.
        for (const double angle : {0.0, 30.0, -90.0}) {
            SCOPED_TRACE(std::to_string(speed) + " " + std::to_string(angle));
            const int32_t camera =
                int32_t(Real("camera_create_view", Nums({0, 0, 320, 180, angle, 100321, speed, speed, 1000, 1000})));
            r.cameraId = camera;
            g_CameraManager.StartRoom();
            EXPECT_TRUE(WhiteCentredAt(Frame(), 0, 0, 640, 360, 320, 180, 1.5));
            // Half the view off the target's position: 500 - 160 = 340, and 400 - 90 = 310 below.
            // The borders of 1000 are larger than the view, so the target is held at the centre.
            EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 340);
            EXPECT_EQ(Real("camera_get_view_y", {Num(camera)}), 310);
            // Deactivated: the view stays where it was.
            followed->m_instanceFlags |= INSTANCE_DEACTIVATED;
            // If the camera still followed, its x would become 100 - 160 = -60.
            followed->m_x = 100;
            Frame();
            EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 340);
            // Active and back at 500, so the next speed and angle start from the same scene.
            followed->m_instanceFlags &= ~uint32_t(INSTANCE_DEACTIVATED);
            followed->m_x = 500;
            CallBuiltin("camera_destroy", {Num(camera)});
        }
    }
    // Speed 0 freezes the view.
    const int32_t camera = int32_t(Real("camera_create_view", Nums({0, 0, 320, 180, 0, 100321, 0, 0, 1000, 1000})));
    // The target is far outside the view at (0, 0), so any following at all would move the corner.
    r.cameraId = camera;
    g_CameraManager.StartRoom();
    Frame();
    EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 0);
    EXPECT_EQ(Real("camera_get_view_y", {Num(camera)}), 0);
    // Taken out of the id map before the delete, or the map would keep a pointer to freed memory.
    Instance_RemoveFromIdMap(followed);
    delete followed;
}

TEST_F(Ck34CamPicture, PortsPastTheWindow)
{
    CRoom* room = host.room;
    RoomView& r = room->m_views[0];
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    r.visible = true;
    r.cameraId = camera;
    g_CameraManager.StartRoom();
    const struct {
        int32_t x, y, w, h;
        double ex, ey;
    } cases[] = {
        {0, 0, 1280, 720, 200, 100},
        {0, 0, 320, 180, 200, 100},
        {100, 100, 1280, 720, 250, 150},  // the port's corner is scaled too
    };
    // The window is 640 wide, so a port of 1280 is halved and one of 320 doubled; the block ends
    // up at (200, 100) either way. In the last case it is at 100 + 100 * 4 = 500 across the port's
    // space and lands at 250. With the corner left unscaled it would be at 300.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.w));
        // Only the port changes between frames; the camera is neither rebuilt nor restarted, so
        // the scale has to be worked out anew for each frame.
        r.portX = c.x, r.portY = c.y, r.portWidth = c.w, r.portHeight = c.h;
        std::vector<uint32_t> p = Frame();
        SaveFramePNG("ck34cam_ports", p, kCamPictureWinW, kCamPictureWinH);
        EXPECT_TRUE(WhiteCentredAt(p, 0, 0, 640, 360, c.ex, c.ey, 1.5));
    }
}

TEST_F(Ck34CamPicture, BeginScriptMovesItsCameraAndChangesTheNextView)
{
    s_ck34CamPicOwn = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    s_ck34CamPicOther = int32_t(Real("camera_create_view", Nums({150, 50, 320, 180})));
    // Looks at a place far from the block, so white in view 1 can come only from the camera the
    // script gives it.
    const int32_t unused = int32_t(Real("camera_create_view", Nums({600, 600, 320, 180})));
    DiagonalViews(s_ck34CamPicOwn, unused);
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    // Wraps the native function in a function object, the form in which the built-in receives a
    // script here.
    script.pObj = JS_NewBuiltinFunction(Ck34CamPicBeginScript, 0, false);
    CallBuiltin("camera_set_begin_script", {Num(s_ck34CamPicOwn), script});
    g_CameraManager.StartRoom();
    std::vector<uint32_t> p = Frame();
    SaveFramePNG("ck34cam_begin", p, kCamPictureWinW, kCamPictureWinH);
    // With the camera moved to (0, 0) the block shows at its world position; without the move it
    // would be at (100, 50).
    EXPECT_TRUE(WhiteCentredAt(p, 0, 0, 320, 180, 200, 100, 1));
    // Through the other camera the block is at (200 - 150, 100 - 50) = (50, 50) in the view, plus
    // the port's corner at (320, 180).
    EXPECT_TRUE(WhiteCentredAt(p, 320, 180, 640, 360, 370, 230, 1));
}

// A camera applied in a step, outside any draw, leaves the next frame's
// views and the room drawn without views as they are.
TEST_F(Ck34CamPicture, ACameraAppliedOutsideTheDrawLeavesTheFrameAlone)
{
    CRoom* room = host.room;
    WholeWindowView().cameraId = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    g_CameraManager.StartRoom();
    // A 20 by 20 view turned by 45 degrees about the block's centre. If it leaked into the frame,
    // the block would be hugely enlarged and the white count far off.
    const int32_t zoomed = int32_t(Real("camera_create_view", Nums({190, 90, 20, 20, 45})));
    for (const bool views : {true, false}) {
        SCOPED_TRACE(views);
        room->m_viewsEnabled = views;
        // Without views the room is made the size of the window, so it is drawn at scale 1.
        room->m_width = views ? 1000 : 640;
        room->m_height = views ? 1000 : 360;
        CallBuiltin("camera_apply", {Num(zoomed)});
        std::vector<uint32_t> p = Frame();
        double cx = 0, cy = 0;
        // The block is 4 by 4 in the room: 64 pixels through the doubled view, 16 without views.
        // Its centre is (200, 100) in both, so the count is what tells the two drawings apart.
        EXPECT_EQ(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), views ? 64 : 16);
        EXPECT_NEAR(cx, 200, 1);
        EXPECT_NEAR(cy, 100, 1);
    }
}

}  // namespace
