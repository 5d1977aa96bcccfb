// Window positions to room coordinates: letterboxing, the view ports drawn in
// the frame, cameras and legacy rotated views, and the room without views.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/Header.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"
#include "objects/Room.h"
#include "platform/Window_State.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"
#include "window/AppSurface.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Graphics_WindowState.h"
#include "window/Input_WindowMapping.h"

namespace {

// Puts a mouse click into the window and checks which room position and which view it maps to,
// through the input functions and through the mouse built-ins. A case describes the window, the
// surface, the room and its views; Apply writes it into the global window, render and camera state
// and records each view's port as if the view had been drawn. The mapping functions then read that
// state and device 0's position. Since it is all global, Apply clears the last case first and
// tear-down puts it back.
struct MappingView {
    float port[4];
    float view[4];
    float angle;
};

// Pairs hold x before y, or width before height. In the views, port is in surface pixels and view
// in room units, each as x, y, width and height. viewAt is the view whose port contains the click,
// or -1 for none, and expect can still come from a view when viewAt is -1.
struct MappingCase {
    const char* what;
    bool cameras, keepAspect, room;
    int32_t client[2], surface[2], roomSize[2];
    std::vector<MappingView> views;
    int32_t click[2];
    int32_t expect[2];
    int32_t viewAt;
};

class ViewMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Function_FindBuiltin("window_view_mouse_get_x") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        RoomDraw_Register();
    }
    void TearDown() override
    {
        // g_RunRoom may point at m_room, which dies with the fixture, so it must be cleared here.
        g_RunRoom = nullptr;
        g_GameHeader.version2 = false;
        g_Render.display.keepAspect = false;
        g_Render.display.backBufferWidth = g_Render.display.backBufferHeight = 0;
        g_SharedRunnerBlock.clientWidth = g_SharedRunnerBlock.clientHeight = 0;
        g_WindowState.created = false;
        g_Render.surfaces.app = AppSurfaceState();
        g_CameraManager.Clear();
        WindowState_ResetState();
        IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 0;
    }
    void Apply(const MappingCase& c)
    {
        WindowState_ResetState();
        g_CameraManager.Clear();
        g_GameHeader.version2 = c.cameras;
        g_Render.display.keepAspect = c.keepAspect;
        g_WindowState.created = true;
        // The window and the back buffer get the same size, as they have when no display change is
        // pending.
        g_SharedRunnerBlock.clientWidth = g_Render.display.backBufferWidth = c.client[0];
        g_SharedRunnerBlock.clientHeight = g_Render.display.backBufferHeight = c.client[1];
        g_Render.surfaces.app.cachedWidth = c.surface[0];
        g_Render.surfaces.app.cachedHeight = c.surface[1];
        // One test applies many cases to the same room, so a view left visible by an earlier case
        // would take part in the next one.
        for (RoomView& v : m_room.m_views) v = RoomView();
        m_room.m_width = c.roomSize[0];
        m_room.m_height = c.roomSize[1];
        g_RunRoom = c.room ? &m_room : nullptr;
        for (size_t i = 0; i < c.views.size(); ++i) {
            const MappingView& v = c.views[i];
            int32_t camera = -1;
            // Only the camera cases create a camera. The legacy cases keep id -1, and the mapping
            // works from the view rectangle and angle handed to View_SetPort.
            if (c.cameras) camera = g_CameraManager.CreateFromView(v.view[0], v.view[1], v.view[2], v.view[3], -1, -1, 0, 0, -1)->id;
            m_room.m_views[i].visible = true;
            m_room.m_views[i].cameraId = camera;
            View_SetPort(int32_t(i), v.port[0], v.port[1], v.port[2], v.port[3], v.view[0], v.view[1], v.view[2], v.view[3],
                         v.angle, -1, camera);
        }
        IO_Frame().deviceX[0] = c.click[0];
        IO_Frame().deviceY[0] = c.click[1];
    }
    // A mouse built-in's value: with a view index, or none when view < 0.
    static int32_t ViewMouse(const char* name, int32_t view)
    {
        std::vector<RValue> args;
        if (view >= 0) args.push_back(testval::Num(view));
        RValue r = CallBuiltin(name, std::move(args));
        return int32_t(r.val);
    }
    CRoom m_room;
};

TEST_F(ViewMappingTest, WindowToRoomCases)
{
    // Letterboxing leaves (1024 - 720) / 2 = 152 rows above the picture, so window y 512 is 360.
    // Without views, a 640 wide window on a 1280 wide room doubles 101 to 202. In the second port,
    // x 400 is 400 - 320 + 1000 = 1080. Half a turn about the view's centre takes (10, 20) to
    // (630, 340). The zoomed camera gives 100 + 320 / 2 = 260 and 50 + 180 / 2 = 140.
    const MappingCase cases[] = {
        {"bars above and below: window y 152 is surface y 0", false, true, true, {1280, 1024}, {1280, 720}, {1280, 720},
         {{{0, 0, 1280, 720}, {0, 0, 1280, 720}, 0}}, {0, 152}, {0, 0}, 0},
        {"bars above and below: the middle", false, true, true, {1280, 1024}, {1280, 720}, {1280, 720},
         {{{0, 0, 1280, 720}, {0, 0, 1280, 720}, 0}}, {640, 512}, {640, 360}, 0},
        {"no room: the raw window position", false, false, false, {640, 360}, {640, 360}, {1280, 720}, {}, {100, 50},
         {100, 50}, -1},
        {"a room without views: scaled to the room", false, false, true, {640, 360}, {640, 360}, {1280, 720}, {},
         {101, 50}, {202, 100}, -1},
        {"outside every port: the lowest qualifying view", false, false, true, {800, 360}, {800, 360}, {2000, 360},
         {{{0, 0, 320, 360}, {0, 0, 320, 360}, 0}, {{320, 0, 320, 360}, {1000, 0, 320, 360}, 0}}, {700, 10}, {700, 10}, -1},
        {"inside the second view's port", false, false, true, {800, 360}, {800, 360}, {2000, 360},
         {{{0, 0, 320, 360}, {0, 0, 320, 360}, 0}, {{320, 0, 320, 360}, {1000, 0, 320, 360}, 0}}, {400, 10}, {1080, 10}, 1},
        {"almost no rotation: ties to even (2.5)", false, false, true, {640, 360}, {640, 360}, {2000, 360},
         {{{0, 0, 640, 360}, {0.5f, 0, 640, 360}, 0.00005f}}, {2, 0}, {2, 0}, 0},
        {"almost no rotation: ties to even (3.5)", false, false, true, {640, 360}, {640, 360}, {2000, 360},
         {{{0, 0, 640, 360}, {0.5f, 0, 640, 360}, 0.00005f}}, {3, 0}, {4, 0}, 0},
        {"rotated half a turn", false, false, true, {640, 360}, {640, 360}, {2000, 2000},
         {{{0, 0, 640, 360}, {0, 0, 640, 360}, 180}}, {10, 20}, {630, 340}, 0},
        {"through a camera, zoomed x2", true, false, true, {640, 360}, {640, 360}, {2000, 2000},
         {{{0, 0, 640, 360}, {100, 50, 320, 180}, 0}}, {320, 180}, {260, 140}, 0},
        {"through a camera, window twice the surface", true, false, true, {1280, 720}, {640, 360}, {2000, 2000},
         {{{0, 0, 640, 360}, {0, 0, 640, 360}, 0}}, {101, 51}, {50, 25}, 0},
    };
    for (const MappingCase& c : cases) {
        Apply(c);
        // The tie cases map x 2 and 3 to 2.5 and 3.5, which round to 2 and 4. The last camera case
        // differs: 50.5 and 25.5 become 50 and 25, so the fraction is dropped there, as rounding
        // to even would have made 25.5 into 26.
        EXPECT_EQ(Input_GetMouseRoomX(0), c.expect[0]) << c.what;
        EXPECT_EQ(Input_GetMouseRoomY(0), c.expect[1]) << c.what;
        // Finding the view is stricter than mapping the mouse. At x 700 no port matches and this
        // gives -1, yet the position is still mapped through view 0 to 700; view 1 would have
        // given 1380.
        EXPECT_EQ(Input_FindViewAtPoint(c.click[0], c.click[1]), c.viewAt) << c.what;
        // The built-ins: through the views as mouse_x, and through the view under the point.
        EXPECT_EQ(ViewMouse("window_views_mouse_get_x", -1), c.expect[0]) << c.what;
        EXPECT_EQ(ViewMouse("window_views_mouse_get_y", -1), c.expect[1]) << c.what;
        if (c.viewAt >= 0) {
            EXPECT_EQ(ViewMouse("window_view_mouse_get_x", c.viewAt), c.expect[0]) << c.what;
            EXPECT_EQ(ViewMouse("window_view_mouse_get_y", c.viewAt), c.expect[1]) << c.what;
        }
    }
    // Through a view that was not drawn: the window position.
    EXPECT_EQ(ViewMouse("window_view_mouse_get_x", 5), 101);
    EXPECT_EQ(ViewMouse("window_view_mouse_get_y", 40), 51);
    // Device 10 has no position here and reads as 0, not as device 0's click.
    EXPECT_EQ(Input_GetMouseRoomX(10), 0);
    // The other way, for draw_getpixel_ext: a room position to the port pixel
    // through the last case's camera (a 640 x 360 view in a 640 x 360 port).
    int32_t px = 0, py = 0;
    GR_GetPixelExt(0, 100.0, 50.0, &px, &py);
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 50);
    GR_GetPixelExt(5, 100.4, 50.6, &px, &py);  // a view not drawn: the rounded position
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 51);
}

TEST_F(ViewMappingTest, SurfacePositionAndGUIInverse)
{
    const MappingCase bars = {"", false, true, true, {1280, 1024}, {640, 360}, {640, 360}, {}, {0, 0}, {0, 0}, -1};
    Apply(bars);
    int32_t x = 0, y = 0, r = 0, b = 0;
    // The 640 x 360 surface is doubled to fill the 1280 wide window and becomes 720 high. That
    // leaves 152 rows above it, and its bottom edge lies at 152 + 720 = 872.
    AppSurface_GetPosition(&x, &y, &r, &b);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 152);
    EXPECT_EQ(r, 1280);
    EXPECT_EQ(b, 872);
    // The GUI (the surface's 640 x 360 by default) over the letterboxed surface.
    g_Render.surfaces.appId = 0;
    float m[16];
    Display_GetGUIInverse(m);
    // The matrix takes window pixels to GUI units, with the scale in m[0] and m[5] and the shift
    // in m[12] and m[13]. Vertically the scale is 360 / 720 = 0.5 and the shift -76, so 152 gives
    // 0 and 872 gives 360.
    EXPECT_FLOAT_EQ(1280 * m[0] + m[12], 640);
    EXPECT_FLOAT_EQ(152 * m[5] + m[13], 0);
    EXPECT_FLOAT_EQ(872 * m[5] + m[13], 360);
    // Tear-down does not assign appId itself, so the test sets it back to -1.
    g_Render.surfaces.appId = -1;
}

}  // namespace
