// What a player sees through view cameras, frame by frame: two views on one
// camera, a view whose surface is freed, a camera following an instance with
// a turned view and any speed (0 holding it), ports past the window, a
// begin script that moves its camera and gives the next view another, and a
// camera applied outside the draw.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "GraphicsTestEnv.h"
#include "LayerDrawTest.h"
#include "RoomWindow.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"
#include "data/Header.h"
#include "input/IO_State.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics_Display.h"

namespace {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCk34CamPicWinW = 640, kCk34CamPicWinH = 360;

int32_t s_ck34CamPicWhite = -1;           // a 2 x 2 white texture
float s_ck34CamPicBlock[2] = {200, 100};  // the centre of the 4 x 4 block drawn

void Ck34CamPicDrawBlock(CInstance*, CInstance*)
{
    GR_Texture_DrawById(s_ck34CamPicWhite, 0, 0, s_ck34CamPicBlock[0] - 2, s_ck34CamPicBlock[1] - 2, 2, 2, 0, 0xFFFFFF,
                        1);
}

// What the begin script below does: moves its own camera, gives view 1 another one.
int32_t s_ck34CamPicOwn = -1, s_ck34CamPicOther = -1;
void Ck34CamPicBeginScript(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("camera_set_view_pos", {Num(s_ck34CamPicOwn), Num(0), Num(0)});
    RValue_Release(&r);
    r = CallBuiltin("view_set_camera", {Num(1), Num(s_ck34CamPicOther)});
    RValue_Release(&r);
    RValue_SetReal(&result, 0);
}

class Ck34CamPicture : public GLTest {
protected:
    drawtest::GameHost host;
    ConsoleCapture capture;

    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_window.Open(kCk34CamPicWinW, kCk34CamPicWinH, 0u, capture));
        host.SetUp();
        ASSERT_TRUE(
            objtest::LoadGame({objtest::ObjectDef{"block", -1, {objtest::EventDef{8, 0, Ck34CamPicDrawBlock}}}}));
        drawtest::EnterLayerGame();
        if (Variable_BuiltIn_Find("view_wport") < 0) Variable_BuiltIn_Init();
        if (Function_FindBuiltin("matrix_build_lookat") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        CRoom* room = host.room;
        RoomWindow_StartViewRoom(room);
        // Each frame starts black: a block drawn in an earlier frame is gone.
        room->m_showBackgroundColour = true;
        room->m_backgroundColour = 0;
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s_ck34CamPicWhite = GR_Texture_Create(2, 2, white, sizeof white, 6);
        CLayer* layer = Layer_Create(room, 0, "Blocks");
        Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
        s_ck34CamPicBlock[0] = 200;
        s_ck34CamPicBlock[1] = 100;
    }
    void TearDown() override
    {
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        GR_Texture_Free(s_ck34CamPicWhite);
        IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 0;
        m_window.Close();
    }
    // White pixels of one frame: their count and centre inside a window rectangle.
    std::vector<uint32_t> Frame()
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> p(size_t(kCk34CamPicWinW) * kCk34CamPicWinH);
        EXPECT_TRUE(GR_FrameTexture_Read(p.data(), kCk34CamPicWinW, kCk34CamPicWinH));
        return p;
    }
    static int32_t WhiteIn(const std::vector<uint32_t>& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double* cx,
                           double* cy)
    {
        double sx = 0, sy = 0;
        int32_t n = 0;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                if ((p[size_t(y) * kCk34CamPicWinW + x] & 0xFFFFFFu) == 0xFFFFFFu) sx += x, sy += y, ++n;
        if (n) *cx = sx / n + 0.5, *cy = sy / n + 0.5;
        return n;
    }
    static std::vector<RValue> Nums(const std::vector<double>& v)
    {
        std::vector<RValue> out;
        for (double d : v) out.push_back(Num(d));
        return out;
    }

private:
    RoomWindow m_window;
};

TEST_F(Ck34CamPicture, TwoViewsShareOneCamera)
{
    CRoom* room = host.room;
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    for (int v = 0; v < 2; ++v) {
        RoomView& r = room->m_views[v];
        r.visible = true;
        r.portX = v * 320;
        r.portY = v * 180;
        r.portWidth = 320;
        r.portHeight = 180;
        r.cameraId = camera;
    }
    g_CameraManager.StartRoom();
    std::vector<uint32_t> p = Frame();
    SaveFramePNG("ck34cam_shared", p, kCk34CamPicWinW, kCk34CamPicWinH);
    double cx = 0, cy = 0;
    EXPECT_GT(WhiteIn(p, 0, 0, 320, 180, &cx, &cy), 0);
    EXPECT_NEAR(cx, 100, 1);
    EXPECT_NEAR(cy, 50, 1);
    EXPECT_GT(WhiteIn(p, 320, 180, 640, 360, &cx, &cy), 0);
    EXPECT_NEAR(cx, 420, 1);
    EXPECT_NEAR(cy, 230, 1);
    EXPECT_EQ(WhiteIn(p, 320, 0, 640, 180, &cx, &cy), 0);
    EXPECT_EQ(WhiteIn(p, 0, 180, 320, 360, &cx, &cy), 0);
}

TEST_F(Ck34CamPicture, ViewSurfaceFreedBetweenFrames)
{
    CRoom* room = host.room;
    const int32_t camera = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    RoomView& r = room->m_views[0];
    r.visible = true;
    r.portWidth = 640;
    r.portHeight = 360;
    r.cameraId = camera;
    g_CameraManager.StartRoom();
    const int32_t s = int32_t(Real("surface_create", Nums({320, 180})));
    CallBuiltin("view_set_surface_id", Nums({0, double(s)}));
    std::vector<uint32_t> p = Frame();
    double cx = 0, cy = 0;
    EXPECT_EQ(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), 0);
    CallBuiltin("surface_free", Nums({double(s)}));
    p = Frame();
    SaveFramePNG("ck34cam_freed", p, kCk34CamPicWinW, kCk34CamPicWinH);
    EXPECT_GT(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), 0);
    EXPECT_NEAR(cx, 200, 1);
    EXPECT_NEAR(cy, 100, 1);
}

TEST_F(Ck34CamPicture, FollowedTargetStaysAtTheCentreOfATurnedView)
{
    CRoom* room = host.room;
    RoomView& r = room->m_views[0];
    r.visible = true;
    r.portWidth = 640;
    r.portHeight = 360;
    auto* followed = new CInstance(500, 400, 100321, -1, false);
    Instance_AddToIdMap(followed);
    s_ck34CamPicBlock[0] = 500;
    s_ck34CamPicBlock[1] = 400;
    for (const double speed : {-1.0, 1e30}) {
        for (const double angle : {0.0, 30.0, -90.0}) {
            SCOPED_TRACE(std::to_string(speed) + " " + std::to_string(angle));
            const int32_t camera =
                int32_t(Real("camera_create_view", Nums({0, 0, 320, 180, angle, 100321, speed, speed, 1000, 1000})));
            r.cameraId = camera;
            g_CameraManager.StartRoom();
            std::vector<uint32_t> p = Frame();
            double cx = 0, cy = 0;
            EXPECT_GT(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), 0);
            EXPECT_NEAR(cx, 320, 1.5);
            EXPECT_NEAR(cy, 180, 1.5);
            EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 340);
            EXPECT_EQ(Real("camera_get_view_y", {Num(camera)}), 310);
            // Deactivated: the view stays where it was.
            followed->m_instanceFlags |= INSTANCE_DEACTIVATED;
            followed->m_x = 100;
            Frame();
            EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 340);
            followed->m_instanceFlags &= ~uint32_t(INSTANCE_DEACTIVATED);
            followed->m_x = 500;
            CallBuiltin("camera_destroy", {Num(camera)});
        }
    }
    // Speed 0 freezes the view.
    const int32_t camera = int32_t(Real("camera_create_view", Nums({0, 0, 320, 180, 0, 100321, 0, 0, 1000, 1000})));
    r.cameraId = camera;
    g_CameraManager.StartRoom();
    Frame();
    EXPECT_EQ(Real("camera_get_view_x", {Num(camera)}), 0);
    EXPECT_EQ(Real("camera_get_view_y", {Num(camera)}), 0);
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.w));
        r.portX = c.x, r.portY = c.y, r.portWidth = c.w, r.portHeight = c.h;
        std::vector<uint32_t> p = Frame();
        SaveFramePNG("ck34cam_ports", p, kCk34CamPicWinW, kCk34CamPicWinH);
        double cx = 0, cy = 0;
        EXPECT_GT(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), 0);
        EXPECT_NEAR(cx, c.ex, 1.5);
        EXPECT_NEAR(cy, c.ey, 1.5);
    }
}

TEST_F(Ck34CamPicture, BeginScriptMovesItsCameraAndChangesTheNextView)
{
    CRoom* room = host.room;
    s_ck34CamPicOwn = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    s_ck34CamPicOther = int32_t(Real("camera_create_view", Nums({150, 50, 320, 180})));
    const int32_t unused = int32_t(Real("camera_create_view", Nums({600, 600, 320, 180})));
    for (int v = 0; v < 2; ++v) {
        RoomView& r = room->m_views[v];
        r.visible = true;
        r.portX = v * 320;
        r.portY = v * 180;
        r.portWidth = 320;
        r.portHeight = 180;
        r.cameraId = v == 0 ? s_ck34CamPicOwn : unused;
    }
    RValue script;
    script.kind = VALUE_STRUCT;
    script.flags = 0;
    script.pObj = JS_NewBuiltinFunction(Ck34CamPicBeginScript, 0, false);
    CallBuiltin("camera_set_begin_script", {Num(s_ck34CamPicOwn), script});
    g_CameraManager.StartRoom();
    std::vector<uint32_t> p = Frame();
    SaveFramePNG("ck34cam_begin", p, kCk34CamPicWinW, kCk34CamPicWinH);
    double cx = 0, cy = 0;
    EXPECT_GT(WhiteIn(p, 0, 0, 320, 180, &cx, &cy), 0);
    EXPECT_NEAR(cx, 200, 1);
    EXPECT_NEAR(cy, 100, 1);
    EXPECT_GT(WhiteIn(p, 320, 180, 640, 360, &cx, &cy), 0);
    EXPECT_NEAR(cx, 370, 1);
    EXPECT_NEAR(cy, 230, 1);
}

// A camera applied in a step, outside any draw, leaves the next frame's
// views and the room drawn without views as they are.
TEST_F(Ck34CamPicture, ACameraAppliedOutsideTheDrawLeavesTheFrameAlone)
{
    CRoom* room = host.room;
    RoomView& r = room->m_views[0];
    r.visible = true;
    r.portWidth = 640;
    r.portHeight = 360;
    r.cameraId = int32_t(Real("camera_create_view", Nums({100, 50, 320, 180})));
    g_CameraManager.StartRoom();
    const int32_t zoomed = int32_t(Real("camera_create_view", Nums({190, 90, 20, 20, 45})));
    for (const bool views : {true, false}) {
        SCOPED_TRACE(views);
        room->m_viewsEnabled = views;
        room->m_width = views ? 1000 : 640;
        room->m_height = views ? 1000 : 360;
        CallBuiltin("camera_apply", {Num(zoomed)});
        std::vector<uint32_t> p = Frame();
        double cx = 0, cy = 0;
        EXPECT_EQ(WhiteIn(p, 0, 0, 640, 360, &cx, &cy), views ? 64 : 16);
        EXPECT_NEAR(cx, 200, 1);
        EXPECT_NEAR(cy, 100, 1);
    }
}

}  // namespace
