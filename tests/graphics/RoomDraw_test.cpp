// The room draw in a game window: the application surface shown in the window
// (exactly x2 in 1280 x 720, letterboxed and pillarboxed with keep-aspect),
// the unbalanced surface stack recovering, and a sprite seen through a camera
// at a fractional position, the scripts switching the application surface
// off and on; and a whole room (tiled background, tilemap,
// instances, a Draw GUI instance) through two views side by side. Frames are
// written under build/.../frames/.
#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "GraphicsTestEnv.h"
#include "LayerDrawTest.h"
#include "RoomWindow.h"
#include "TestValues.h"
#include "TileSetImage.h"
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
#include "rooms/Tilemap_Collision.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace {

constexpr int32_t kSurfaceW = 640, kSurfaceH = 360;

// A texel colour that differs from each of its neighbours in every direction.
uint32_t Pattern(int32_t x, int32_t y)
{
    return uint32_t(x & 0xFF) | uint32_t(y & 0xFF) << 8 | uint32_t(1 + (x >> 8) * 16 + (y >> 8) * 64) << 16 | 0xFF000000u;
}

class RoomDrawTest : public GLTest {
protected:
    void Open(int32_t w, int32_t h, bool keepAspect)
    {
        m_w = w;
        m_h = h;
        // (The offscreen driver's desktop is smaller than 1280 x 720.)
        ASSERT_NO_FATAL_FAILURE(m_window.Open(w, h, keepAspect ? uint32_t(DISPLAY_KEEP_ASPECT) : 0u, capture));
        g_Render.surfaces.app.cachedWidth = kSurfaceW;
        g_Render.surfaces.app.cachedHeight = kSurfaceH;
        m_room.m_width = kSurfaceW;
        m_room.m_height = kSurfaceH;
        // The pattern painted into the application surface between frames
        // must survive the room draw: the room shows no background colour
        // (the display is still cleared, so the bars stay black).
        m_room.m_showBackgroundColour = false;
        g_RunRoom = &m_room;
    }
    void TearDown() override { m_window.Close(); }
    // One frame as the frame loop draws it; unbalanced leaves a target set before the draw.
    std::vector<uint32_t> Frame(const std::string& name, int32_t unbalanced = -1)
    {
        Start_Frame();
        if (unbalanced >= 0) Surface_SetTarget(0, unbalanced);
        DrawRoom();
        GR_D3D_FrameEnd();
        std::vector<uint32_t> pixels(size_t(m_w) * m_h);
        EXPECT_TRUE(GR_FrameTexture_Read(pixels.data(), m_w, m_h));
        SaveFramePNG(name.c_str(), pixels, m_w, m_h);
        return pixels;
    }
    // The pattern drawn straight into the application surface.
    void PaintAppSurface()
    {
        std::vector<uint32_t> texels(size_t(kSurfaceW) * kSurfaceH);
        for (int32_t y = 0; y < kSurfaceH; ++y)
            for (int32_t x = 0; x < kSurfaceW; ++x) texels[size_t(y) * kSurfaceW + x] = Pattern(x, y);
        const int32_t tex = GR_Texture_Create(kSurfaceW, kSurfaceH, texels.data(), texels.size() * 4, 6);
        ASSERT_GE(tex, 0);
        ASSERT_TRUE(Surface_SetTarget(0, g_Render.surfaces.appId));
        ASSERT_TRUE(GR_Texture_DrawById(tex, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1));
        ASSERT_TRUE(Surface_ResetTarget());
        GR_Texture_Free(tex);
    }
    uint32_t At(const std::vector<uint32_t>& p, int32_t x, int32_t y) const { return p[size_t(y) * m_w + x]; }

    std::string Reported() const { return capture.error.m_text + capture.release.m_text; }

    ConsoleCapture capture;
    CRoom m_room;
    int32_t m_w = 0, m_h = 0;

private:
    RoomWindow m_window;
};

TEST_F(RoomDrawTest, SurfaceShownExactlyTwiceIn1280x720AndTheStackRecovers)
{
    Open(1280, 720, true);
    Frame("roomdraw_first");
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), kSurfaceW);
    // Making the surface sets the windowed size the window leaves full screen to.
    EXPECT_EQ(Window_GetWindowedWidth(), kSurfaceW);
    EXPECT_EQ(Window_GetWindowedHeight(), kSurfaceH);
    PaintAppSurface();
    std::vector<uint32_t> p = Frame("roomdraw_x2_1280x720");
    int32_t wrong = 0;
    for (int32_t y = 0; y < m_h; ++y)
        for (int32_t x = 0; x < m_w; ++x) wrong += At(p, x, y) != Pattern(x / 2, y / 2);
    EXPECT_EQ(wrong, 0);

    // A target left set: reported, nothing shown this frame, the next frame whole again.
    const int32_t extra = Surface_Create(16, 16, -1, 6);
    p = Frame("roomdraw_unbalanced", extra);
    EXPECT_NE(Reported().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos);
    EXPECT_EQ(Surface_StackDepth(), 0);
    g_ErrorAbortRequested = false;
    capture.error.m_text.clear();
    capture.release.m_text.clear();
    p = Frame("roomdraw_recovered");
    EXPECT_EQ(Reported().find("Unbalanced"), std::string::npos);
    EXPECT_EQ(At(p, 641, 361), Pattern(320, 180));
}

TEST_F(RoomDrawTest, LetterboxIn640x480)
{
    Open(640, 480, true);
    Frame("roomdraw_lb_first");
    PaintAppSurface();
    const std::vector<uint32_t> p = Frame("roomdraw_letterbox_640x480");
    int32_t wrong = 0;
    for (int32_t y = 0; y < m_h; ++y)
        for (int32_t x = 0; x < m_w; ++x) {
            const bool inside = y >= 60 && y < 420;
            wrong += At(p, x, y) != (inside ? Pattern(x, y - 60) : 0xFF000000u);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RoomDrawTest, PillarboxIn854x480)
{
    Open(854, 480, true);
    Frame("roomdraw_pb_first");
    PaintAppSurface();
    const std::vector<uint32_t> p = Frame("roomdraw_pillarbox_854x480");
    // Fitted width 480 x 640 / 360, centred: from x 1/3 to 853 2/3.
    const double fitted = 480.0 * 640 / 360, left = (854 - fitted) * 0.5;
    int32_t wrong = 0;
    for (int32_t y = 0; y < m_h; ++y)
        for (int32_t x = 0; x < m_w; ++x) {
            const int32_t u = int32_t((x + 0.5 - left) * kSurfaceW / fitted), v = int32_t((y + 0.5) * kSurfaceH / 480.0);
            wrong += At(p, x, y) != Pattern(u, v);
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(RoomDrawTest, DeferredApplicationSurfaceResize)
{
    Open(1280, 720, false);
    Frame("roomdraw_resize_first");
    g_Render.surfaces.app.resizePending = true;
    g_Render.surfaces.app.pendingWidth = 320;
    g_Render.surfaces.app.pendingHeight = 180;
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), kSurfaceW);
    Frame("roomdraw_resized");
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), 320);
    EXPECT_EQ(Surface_Get(g_Render.surfaces.appId)->height, 180);
}

// The scripts' switches: off, the room draws straight into the window and the
// surface is freed; on again, it comes back at the size it had; its copy to
// the window can be switched off on its own.
TEST_F(RoomDrawTest, ApplicationSurfaceSwitchedFromScripts)
{
    using builtincalls::Array;
    using builtincalls::Real;
    Open(1280, 720, true);
    if (Function_FindBuiltin("application_surface_enable") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    Frame("roomdraw_switch_first");
    EXPECT_EQ(Real("application_surface_is_enabled"), 1);
    EXPECT_EQ(Array("application_get_position"), (std::vector<double>{0, 0, 1280, 720}));

    Real("application_surface_enable", {testval::Num(0)});
    EXPECT_EQ(Real("application_surface_is_enabled"), 0);
    Frame("roomdraw_switch_off");
    EXPECT_EQ(g_Render.surfaces.appId, APP_SURFACE_NONE);
    EXPECT_EQ(g_Render.surfaces.app.cachedWidth, 1280);
    EXPECT_EQ(Array("application_get_position"), (std::vector<double>{0, 0, 1280, 720}));

    Real("application_surface_enable", {testval::Num(0.7)});
    Frame("roomdraw_switch_on");
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), kSurfaceW);
    EXPECT_EQ(Surface_GetHeight(g_Render.surfaces.appId), kSurfaceH);

    // Not copied: the window shows the display clear only.
    Real("application_surface_draw_enable", {testval::Num(0.2)});
    PaintAppSurface();
    std::vector<uint32_t> p = Frame("roomdraw_switch_nodraw");
    EXPECT_EQ(At(p, 641, 361), 0xFF000000u);
    Real("application_surface_draw_enable", {testval::Num(1)});
    PaintAppSurface();
    p = Frame("roomdraw_switch_draw");
    EXPECT_EQ(At(p, 641, 361), Pattern(320, 180));
}

// A room start sizes the application surface to its view ports: made at the
// header's window size first, resized by the first draw.
TEST_F(RoomDrawTest, RoomStartSizesTheApplicationSurfaceToThePorts)
{
    Open(1280, 720, false);
    g_Render.surfaces.app.cachedWidth = g_Render.surfaces.app.cachedHeight = 0;
    m_room.m_viewsEnabled = true;
    RoomView& view = m_room.m_views[0];
    view.visible = true;
    view.width = 320;
    view.height = 180;
    view.portWidth = 320;
    view.portHeight = 180;
    AppSurface_UpdateSize();
    Frame("roomdraw_ports_320x180");
    ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
    EXPECT_EQ(Surface_GetWidth(g_Render.surfaces.appId), 320);
    EXPECT_EQ(Surface_Get(g_Render.surfaces.appId)->height, 180);
    // The same ports again ask for nothing.
    AppSurface_UpdateSize();
    EXPECT_FALSE(g_Render.surfaces.app.resizePending);
}

// Ports that cover nothing (a width or height of 0, as view_set_wport or a
// loaded save can give) or lie past what an int holds still draw a frame:
// the scale of an empty extent is 1, not a division by zero.
TEST_F(RoomDrawTest, EmptyAndHugePortsDrawAFrame)
{
    Open(1280, 720, false);
    m_room.m_viewsEnabled = true;
    struct Case {
        int32_t x, width, height;
        float scaleX;  // 0: any finite scale
    };
    const Case cases[] = {
        {0, 0, 0, 1.0f},
        {0, 0, 180, 1.0f},
        {2000000000, 2000000000, 180, 0},
        {INT32_MIN, INT32_MIN, 180, 0},
    };
    for (const Case& c : cases) {
        RoomView& view = m_room.m_views[0];
        view.visible = true;
        view.width = 320;
        view.height = 180;
        view.portX = c.x;
        view.portWidth = c.width;
        view.portHeight = c.height;
        // The application surface takes the ports' extent, cut to the int range.
        AppSurface_UpdateSize();
        Frame("roomdraw_odd_ports");
        if (c.scaleX != 0) {
            EXPECT_EQ(g_GR_Window.views.portScaleX, c.scaleX) << c.x << " " << c.width;
        }
        EXPECT_TRUE(std::isfinite(g_GR_Window.views.portScaleX)) << c.x << " " << c.width;
        EXPECT_TRUE(std::isfinite(g_GR_Window.views.portScaleY)) << c.x << " " << c.width;
    }
}

TEST_F(RoomDrawTest, SpriteThroughACameraAtAFractionalPosition)
{
    Open(1280, 720, false);
    g_GameHeader.version2 = true;
    Camera_CreateDefault();
    m_room.m_viewsEnabled = true;
    RoomView& view = m_room.m_views[0];
    view.visible = true;
    view.portWidth = kSurfaceW;
    view.portHeight = kSurfaceH;
    // A 320 x 180 part of the room in the 640 x 360 port: a room unit is 2 surface pixels.
    CCamera* camera = g_CameraManager.CreateFromView(0, 0, 320, 180, -1, -1, 0, 0, -1);
    view.cameraId = camera->id;
    camera->viewX = 0.3f;
    camera->dirty = true;
    Frame("roomdraw_camera_first");
    EXPECT_EQ(g_Render.roomViews.current, 0);

    // A 2 x 2 white block at room (10, 10), drawn through the view's camera.
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const int32_t tex = GR_Texture_Create(2, 2, white, sizeof white, 6);
    ASSERT_TRUE(Surface_SetTarget(0, g_Render.surfaces.appId));
    GR_Clear(0xFF000000u, 1, 3);
    camera->ApplyMatrices();
    GR_Texture_DrawById(tex, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    GR_Texture_Free(tex);
    const std::vector<uint32_t> p = Frame("roomdraw_camera_fraction");
    // Room x 10 - 0.3 = 9.7 units = surface pixel 19.4, the block 4 pixels wide;
    // in the window x 38 to 45. A rounded position would start at 40 or 38 + 2.
    EXPECT_EQ(At(p, 37, 41), 0xFF000000u);
    EXPECT_EQ(At(p, 38, 41), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 45, 41), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 46, 41), 0xFF000000u);
    EXPECT_EQ(camera->viewX, 0.3f);
}


// The draw events of the whole room, each with the view being drawn.
std::vector<std::string> s_wholeLog;
int32_t s_guiTexture = -1;

void WholeLog(const char* what)
{
    s_wholeLog.push_back(std::string(what) + " " + std::to_string(g_Render.roomViews.current));
}
void WholeDraw(CInstance*, CInstance*) { WholeLog("draw"); }
void WholePostDraw(CInstance*, CInstance*) { WholeLog("post"); }
void WholeGUI(CInstance*, CInstance*)
{
    WholeLog("gui");
    GR_Texture_DrawById(s_guiTexture, 0, 0, 600, 340, 1, 1, 0, 0xFFFFFF, 1);
}

constexpr uint32_t kWholeSky = RGBA(0, 0, 96), kWholeRed = RGBA(255, 0, 0), kWholeGreen = RGBA(0, 255, 0);

// A 640 x 360 room in the 1280 x 720 window: view 0 shows room (0, 0) in the
// left half of the application surface, view 2 room (100, 0) in the right half.
class WholeRoomTest : public RoomDrawTest {
protected:
    drawtest::GameHost host;
    int32_t tileTexture = -1;

    void SetUp() override
    {
        RoomDrawTest::SetUp();
        Open(1280, 720, false);
        host.SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"painter", -1, {objtest::EventDef{8, 0, WholeDraw}}},
                                       objtest::ObjectDef{"plain"},
                                       objtest::ObjectDef{"hud", -1,
                                                          {objtest::EventDef{8, 64, WholeGUI},
                                                           objtest::EventDef{8, 77, WholePostDraw}}}}));
        drawtest::EnterLayerGame();
        CRoom* room = host.room;
        room->m_width = kSurfaceW;
        room->m_height = kSurfaceH;
        room->m_viewsEnabled = true;
        g_RunRoom = room;
        Camera_CreateDefault();
        const float viewX[2] = {0, 100};
        for (int32_t i = 0; i < 2; ++i) {
            RoomView& v = room->m_views[i * 2];
            v.visible = true;
            v.portX = i * 320;
            v.portWidth = 320;
            v.portHeight = kSurfaceH;
            v.cameraId = g_CameraManager.CreateFromView(viewX[i], 0, 320, 360, -1, -1, 0, 0, -1)->id;
        }
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        s_guiTexture = GR_Texture_Create(2, 2, white, sizeof white, 6);
        s_wholeLog.clear();
    }
    void TearDown() override
    {
        Room_FreeLayers(host.room);
        Function_Free();
        layertest::ResetLayerGlobals();
        host.TearDown();
        // The loaded game's variable names would make later errors throw.
        Code_Variable_Free();
        g_TilemapDrawHooks = TilemapDrawHooks{};
        Background_InitAll();
        Sprite_Init();
        GR_Texture_Free(s_guiTexture);
        if (tileTexture >= 0) GR_Texture_Free(tileTexture);
        RoomDrawTest::TearDown();
    }
    static int32_t Sprite(int32_t w, int32_t h, uint32_t colour)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, colour);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    // The tile set of TileSetImage() on its own texture.
    int32_t TileSet()
    {
        const std::vector<uint32_t> image = tiletest::TileSetImage();
        tileTexture = GR_Texture_Create(18, 6, image.data(), image.size() * 4, 6);
        return Background_Add(tiletest::TileSetOn(tileTexture), "tiles");
    }
    // Quadrant colours of the 4 x 4 tile whose top-left texel is at window (x, y).
    std::vector<uint32_t> Quadrants(const std::vector<uint32_t>& p, int32_t x, int32_t y) const
    {
        return {At(p, x, y), At(p, x + 7, y), At(p, x, y + 7), At(p, x + 7, y + 7)};
    }
};

TEST_F(WholeRoomTest, TwoViewsOfARoomWithBackgroundTilemapInstancesAndGUI)
{
    using namespace tiletest;
    CRoom* room = host.room;
    CLayer* sky = Layer_Create(room, 100, "Sky");
    const double bg = CallBuiltin("layer_background_create",
                                  {testval::Num(sky->m_id), testval::Num(Sprite(4, 4, kWholeSky))})
                          .val;
    CallBuiltin("layer_background_htiled", {testval::Num(bg), testval::Num(1)});
    CallBuiltin("layer_background_vtiled", {testval::Num(bg), testval::Num(1)});
    CLayer* tiles = Layer_Create(room, 50, "Tiles");
    CLayerTilemapElement* map = Layer_AddTilemap(room, tiles, TileSet(), 140, 40, 4, 1);
    const uint32_t words[4] = {1, 1 | TILE_MIRROR, 1 | TILE_FLIP, 1 | kTmRotate};
    std::copy(words, words + 4, map->m_cells);
    CLayer* things = Layer_Create(room, 0, "Things");
    Command_Create(0, 10, 10, 0, nullptr, nullptr, things->m_id)->m_spriteIndex = Sprite(4, 4, kWholeRed);
    Command_Create(1, 200, 100, 0, nullptr, nullptr, things->m_id)->m_spriteIndex = Sprite(8, 8, kWholeGreen);
    Command_Create(2, 0, 0, 0, nullptr, nullptr, things->m_id);
    TestStates_SetSampler(0, 0, 0);
    TestStates_SetSampler(0, 1, 0);

    const std::vector<uint32_t> p = Frame("roomdraw_whole_two_views");
    EXPECT_EQ(s_wholeLog, (std::vector<std::string>{"draw 0", "draw 2", "post 0", "gui 0"}));
    EXPECT_EQ(g_Render.roomViews.current, 0);

    // Each texel is 2 x 2 window pixels; view 2's port starts at window x 640.
    EXPECT_EQ(At(p, 2, 700), kWholeSky);
    EXPECT_EQ(At(p, 1270, 2), kWholeSky);
    EXPECT_EQ(At(p, 22, 22), kWholeSky) << "the Draw event replaces the sprite";
    for (const int32_t left : {280, 720}) {
        const std::string at = " at window x " + std::to_string(left);
        EXPECT_EQ(Quadrants(p, left, 80), (std::vector<uint32_t>{kTmR, kTmG, kTmB, kTmW})) << "plain" << at;
        EXPECT_EQ(Quadrants(p, left + 8, 80), (std::vector<uint32_t>{kTmG, kTmR, kTmW, kTmB})) << "mirrored" << at;
        EXPECT_EQ(Quadrants(p, left + 16, 80), (std::vector<uint32_t>{kTmB, kTmW, kTmR, kTmG})) << "flipped" << at;
        EXPECT_EQ(Quadrants(p, left + 24, 80), (std::vector<uint32_t>{kTmB, kTmR, kTmW, kTmG})) << "rotated" << at;
        EXPECT_EQ(At(p, left - 1, 80), kWholeSky) << at;
        EXPECT_EQ(At(p, left + 32, 80), kWholeSky) << at;
    }
    // The instance without a Draw event, drawn with its sprite in both views.
    for (const int32_t left : {400, 840}) {
        EXPECT_EQ(At(p, left, 200), kWholeGreen) << left;
        EXPECT_EQ(At(p, left + 15, 215), kWholeGreen) << left;
        EXPECT_EQ(At(p, left + 16, 200), kWholeSky) << left;
        EXPECT_EQ(At(p, left - 1, 200), kWholeSky) << left;
    }
    // The GUI in the 640 x 360 space: (600, 340) is window (1200, 680).
    EXPECT_EQ(At(p, 1200, 680), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 1203, 683), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 1204, 680), kWholeSky);
    EXPECT_EQ(At(p, 1199, 680), kWholeSky);
}

}  // namespace
