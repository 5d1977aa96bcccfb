// Whole frames of a room whose draw events change what the draw walks: an
// instance destroying itself or making more on its layer, a layer destroyed,
// the view's camera and surface freed, the application surface switched and
// the surface stack left unbalanced. Every frame ends, and once the events
// stop the next frame shows the room again.
#include <SDL.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "../GraphicsTestEnv.h"
#include "../LayerDrawTest.h"
#include "../RoomWindow.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "input/IO_State.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;
using testval::Str;

// One object's draw handlers serve both tests. They are plain functions with no way to the
// fixture, so the statics here steer them: s_evil turns the harmful calls on, s_frame picks which
// call is made, and the surface and camera ids say what to free. A test sets up views and statics,
// then calls Frame(), which draws the room, runs the handlers inside that draw and returns the
// finished pixels. The statics keep their values from one test to the next, so a test sets s_evil
// before its first Frame().
constexpr int32_t kGameCodeWinW = 320, kGameCodeWinH = 180;

int32_t s_frame = 0;
bool s_evil = true;
int32_t s_gameCodeWhite = -1, s_viewSurface = -1, s_camera = -1;

// Releases the result at once, as no handler looks at it. Without self the built-in runs for no
// instance, which is enough for cameras, surfaces and display settings.
void Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

// Counts handler calls, not frames: index 0 is Draw, 1 Draw Begin and 4 the GUI. Two instances
// drawn in two views add four to index 0 in one frame.
int32_t s_runs[5] = {};
void OnDraw(CInstance* self, CInstance*)
{
    ++s_runs[0];
    GR_Texture_DrawById(s_gameCodeWhite, 0, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1);
    if (!s_evil) return;
    // One instance each time: the first to draw in the frame's first view.
    static int32_t done = -1;
    // Without this guard every instance would destroy itself in frame 0, and in frame 1 each would
    // add three more. It is set before the change is made, so an instance created in frame 1 finds
    // done == 1 and creates none itself.
    if (done == s_frame) return;
    done = s_frame;
    if (s_frame == 0) Call("instance_destroy", {}, self);
    if (s_frame == 1)
        for (int k = 0; k < 3; ++k) Call("instance_create_layer", {Num(0), Num(0), Str("Overlay"), Num(0)}, self);
    if (s_frame == 2) Call("layer_destroy", {Str("Other")}, self);
    if (s_frame == 9) Call("layer_destroy", {Str("Overlay")}, self);
}
void OnDrawBegin(CInstance*, CInstance*)
{
    ++s_runs[1];
    // There is no once-a-frame guard here, so with several instances or views the later calls name
    // a camera that has already gone. It is view 0's camera, destroyed before the Draw event of
    // that pass.
    if (s_evil && s_frame == 4) Call("camera_destroy", {Num(s_camera)});
}
void OnDrawEnd(CInstance*, CInstance*)
{
    if (s_evil && s_frame == 5) Call("surface_free", {Num(s_viewSurface)});
}
void OnPostDraw(CInstance*, CInstance*)
{
    // Even frames switch the application surface off and odd ones on, so the next frame starts
    // with the other setting. Frame 9 leaves it on.
    if (s_evil) Call("application_surface_enable", {Num(s_frame % 2)});
}
void OnGUI(CInstance*, CInstance*)
{
    ++s_runs[4];
    if (!s_evil) return;
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (s_frame == 6) Call("display_set_gui_maximise", {Num(kNaN), Num(kNaN), Num(kNaN), Num(kNaN)});
    if (s_frame == 7) Call("surface_set_target", {Num(s_viewSurface)});
    if (s_frame == 8) Call("surface_free", {Num(s_viewSurface)});
}

class Check26RoomDraw_GameCode : public GLTest {
protected:
    drawtest::GameHost host;
    ConsoleCapture capture;

    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_window.Open(kGameCodeWinW, kGameCodeWinH, 0u, capture));
        host.SetUp();
        // All five handlers are sub-events of event 8: 0 Draw, 72 Draw Begin, 73 Draw End, 77 Post
        // Draw and 64 GUI.
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{
            "thing", -1,
            {objtest::EventDef{8, 0, OnDraw}, objtest::EventDef{8, 72, OnDrawBegin},
             objtest::EventDef{8, 73, OnDrawEnd}, objtest::EventDef{8, 77, OnPostDraw},
             objtest::EventDef{8, 64, OnGUI}}}}));
        drawtest::EnterLayerGame();
        CRoom* room = host.room;
        RoomWindow_StartViewRoom(room);
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s_gameCodeWhite = GR_Texture_Create(2, 2, white, sizeof white, 6);
        CLayer* layer = Layer_Create(room, 0, "Overlay");
        Layer_Create(room, 10, "Other");
        // Two instances on Overlay, so that one is left to draw after the other destroys itself in
        // frame 0.
        Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
        Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
    }
    void TearDown() override
    {
        // Both flags are global and would carry this test's suppressed errors into the next one.
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        // The texture is freed while the window is still open, since SetUp made it after opening
        // the window.
        GR_Texture_Free(s_gameCodeWhite);
        m_window.Close();
    }
    // The result is row by row: pixel (x, y) is at y * 320 + x, so (10, 10) is entry 3210.
    std::vector<uint32_t> Frame()
    {
        Start_Frame();
        DrawRoom();
        UpdateActiveLists();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> pixels(size_t(kGameCodeWinW) * kGameCodeWinH);
        EXPECT_TRUE(GR_FrameTexture_Read(pixels.data(), kGameCodeWinW, kGameCodeWinH));
        return pixels;
    }

private:
    RoomWindow m_window;
};

TEST_F(Check26RoomDraw_GameCode, FramesWhoseEventsChangeWhatIsDrawnEnd)
{
    s_viewSurface = Surface_Create(64, 64, -1, 6);
    ASSERT_GE(s_viewSurface, 0);
    RoomView& v0 = host.room->m_views[0];
    v0.visible = true;
    v0.portWidth = kGameCodeWinW;
    v0.portHeight = kGameCodeWinH;
    // View 0's camera id is kept for frame 4 to destroy. View 1 has a camera of its own, which no
    // handler touches.
    s_camera = g_CameraManager.CreateFromView(0, 0, kGameCodeWinW, kGameCodeWinH, -1, -1, 0, 0, -1)->id;
    v0.cameraId = s_camera;
    RoomView& v1 = host.room->m_views[1];
    v1.visible = true;
    v1.portWidth = 64;
    v1.portHeight = 64;
    v1.surfaceId = s_viewSurface;
    v1.cameraId = g_CameraManager.CreateFromView(0, 0, 64, 64, -1, -1, 0, 0, -1)->id;
    g_CameraManager.StartRoom();
    s_evil = true;
    // The reports these changes bring end a game; here they are counted.
    g_ErrorSuppress = true;
    // The handlers read this same static, so the loop counter itself selects the change. Frame 3
    // only switches the application surface.
    for (s_frame = 0; s_frame < 10; ++s_frame) {
        SCOPED_TRACE(s_frame);
        Frame();
        // Destroyed instances are taken out between frames, when no draw is walking the layers.
        host.room->RemoveDestroyedInstances(false);
    }
    // From here the handlers only draw and count. The lines below put back what the frames took
    // away: the application surface, the GUI size after frame 6's not-a-number values, a layer
    // with an instance, and view 0's camera.
    s_evil = false;
    Call("application_surface_enable", {Num(1)});
    Call("display_set_gui_size", {Num(-1), Num(-1)});
    g_IO.gui = GUISettings{};
    CLayer* layer = Layer_Create(host.room, 0, "Again");
    Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
    v0.cameraId = g_CameraManager.CreateFromView(0, 0, kGameCodeWinW, kGameCodeWinH, -1, -1, 0, 0, -1)->id;
    Frame();
    const std::vector<uint32_t> p = Frame();
    // (10, 10) lies in the white square OnDraw makes and (30, 30) outside it, so a frame that is
    // white all over fails too.
    EXPECT_EQ(p[size_t(10) * kGameCodeWinW + 10], 0xFFFFFFFFu);
    EXPECT_NE(p[size_t(30) * kGameCodeWinW + 30], 0xFFFFFFFFu);
    EXPECT_EQ(Room_FindLayerByName(host.room, "Overlay"), nullptr);
    EXPECT_EQ(Room_FindLayerByName(host.room, "Other"), nullptr);
    EXPECT_FALSE(Surface_Exists(s_viewSurface));
    EXPECT_TRUE(g_ErrorFlag);
    EXPECT_GT(s_runs[0], 20) << "the Draw event ran in most views";
    EXPECT_GT(s_runs[4], 10) << "the GUI ran in most frames";
}

}  // namespace

namespace {

// Views whose surface is the application surface itself, or one surface
// shared by two views: the frames end with the surface stack balanced.
TEST_F(Check26RoomDraw_GameCode, ViewsDrawingIntoTheApplicationSurfaceOrOneSharedSurface)
{
    // The static starts as true, so this matters when the test runs alone.
    s_evil = false;
    Frame();  // makes the application surface
    ASSERT_GE(g_Render.surfaces.appId, 0);
    s_viewSurface = Surface_Create(64, 64, -1, 6);
    ASSERT_GE(s_viewSurface, 0);
    for (int32_t i = 0; i < 3; ++i) {
        RoomView& v = host.room->m_views[i];
        v.visible = true;
        v.portWidth = kGameCodeWinW;
        v.portHeight = kGameCodeWinH;
        v.cameraId = g_CameraManager.CreateFromView(0, 0, kGameCodeWinW, kGameCodeWinH, -1, -1, 0, 0, -1)->id;
        // View 0 targets the application surface, while views 1 and 2 both target the 64 by 64
        // one, though their ports are 320 by 180.
        v.surfaceId = i == 0 ? g_Render.surfaces.appId : s_viewSurface;
    }
    g_CameraManager.StartRoom();
    // A suppressed error does not stop the frames, so the flag checked at the end is what shows
    // one.
    g_ErrorSuppress = true;
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint32_t> p = Frame();
        EXPECT_EQ(Surface_StackDepth(), 0);
        EXPECT_EQ(p[size_t(10) * kGameCodeWinW + 10], 0xFFFFFFFFu) << "view 0 draws into the application surface";
    }
    EXPECT_FALSE(g_ErrorFlag);
}

}  // namespace
