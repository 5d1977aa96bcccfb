// A view that draws into its own surface through its camera, in a room drawn
// straight into the window (no application surface): once the views are
// drawn, the Post-Draw and GUI events draw in window units, also after they
// set and reset a surface target of their own.
#include <SDL.h>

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
#include "core/Error.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

using testval::Num;

constexpr int32_t kWinW = 640, kWinH = 360;

int32_t s_white = -1;      // a 2 x 2 white texture
int32_t s_scratch = -1;    // the surface the events draw into first
int32_t s_activeInEvent[2] = {-2, -2};

// Draws into a surface of its own first, then a white block at (x, y) of what
// it takes as window units.
void DrawBlockAfterSurface(float x, float y)
{
    RValue r = CallBuiltin("surface_set_target", {Num(s_scratch)});
    RValue_Release(&r);
    GR_Texture_DrawById(s_white, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    r = CallBuiltin("surface_reset_target", {});
    RValue_Release(&r);
    GR_Texture_DrawById(s_white, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
}
void PostDraw(CInstance*, CInstance*)
{
    s_activeInEvent[0] = int32_t(builtincalls::Real("camera_get_active"));
    DrawBlockAfterSurface(600, 340);
}
void DrawGUI(CInstance*, CInstance*)
{
    s_activeInEvent[1] = int32_t(builtincalls::Real("camera_get_active"));
    DrawBlockAfterSurface(20, 340);
}

class Check24Cam_ViewSurface : public GLTest {
protected:
    drawtest::GameHost host;
    ConsoleCapture capture;

    void SetUp() override
    {
        GLTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(m_window.Open(kWinW, kWinH, 0u, capture));
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame(
            {objtest::ObjectDef{"overlay", -1, {objtest::EventDef{8, 77, PostDraw}, objtest::EventDef{8, 64, DrawGUI}}}}));
        drawtest::EnterLayerGame();
        CRoom* room = host.room;
        RoomWindow_StartViewRoom(room);
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s_white = GR_Texture_Create(2, 2, white, sizeof white, 6);
        s_scratch = Surface_Create(16, 16, -1, 6);
        s_activeInEvent[0] = s_activeInEvent[1] = -2;
        CLayer* layer = Layer_Create(room, 0, "Overlay");
        Command_Create(0, 0, 0, 0, nullptr, nullptr, layer->m_id);
    }
    void TearDown() override
    {
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        Code_Variable_Free();
        GR_Texture_Free(s_white);
        m_window.Close();
    }
    std::vector<uint32_t> Frame(const std::string& name)
    {
        Start_Frame();
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> pixels(size_t(kWinW) * kWinH);
        EXPECT_TRUE(GR_FrameTexture_Read(pixels.data(), kWinW, kWinH));
        SaveFramePNG(name.c_str(), pixels, kWinW, kWinH);
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int32_t x, int32_t y) { return p[size_t(y) * kWinW + x]; }

private:
    RoomWindow m_window;
};

TEST_F(Check24Cam_ViewSurface, EventsAfterTheViewsDrawInWindowUnitsAfterASurfaceOfTheirOwn)
{
    g_Render.surfaces.app.enabled = false;  // the room is drawn straight into the window
    const int32_t viewSurface = Surface_Create(64, 64, -1, 6);
    ASSERT_GE(viewSurface, 0);
    RoomView& v = host.room->m_views[0];
    v.visible = true;
    v.portWidth = kWinW;
    v.portHeight = kWinH;
    v.surfaceId = viewSurface;
    v.cameraId = g_CameraManager.CreateFromView(300, 200, 160, 90, -1, -1, 0, 0, -1)->id;
    g_CameraManager.StartRoom();

    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<uint32_t> p = Frame("viewsurface_camera_after_views");
        // Post-Draw's block at window (600, 340), the GUI's at (20, 340).
        for (const int32_t x : {600, 20}) {
            EXPECT_EQ(At(p, x, 340), 0xFFFFFFFFu) << x;
            EXPECT_EQ(At(p, x + 1, 341), 0xFFFFFFFFu) << x;
            EXPECT_EQ(At(p, x + 2, 340), 0xFF000000u) << x;
            EXPECT_EQ(At(p, x - 1, 340), 0xFF000000u) << x;
        }
        // No view is being drawn: no camera is active in those events.
        EXPECT_NE(s_activeInEvent[0], v.cameraId);
        EXPECT_NE(s_activeInEvent[1], v.cameraId);
    }
}

}  // namespace
