// Views whose ports lie at the far ends of the int range (view_xport and
// view_wport take any int): the room draw cuts the viewport it sets to 2^29
// pixels, so the edge-plus-size sums and the device's float viewport stay in
// range. A port that far out draws nowhere on the application surface.
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_RoomDraw.h"

namespace check17_scene_port_viewport {

using builtincalls::Real;
using testval::Num;

constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00;  // as the room's colour gives them (blue in the high byte)

class Check17ScenePortViewportTest : public cam_edge::CamEdgeTest {
protected:
    void SetUp() override
    {
        cam_edge::CamEdgeTest::SetUp();
        if (Variable_BuiltIn_Find("view_xport") < 0) Variable_BuiltIn_Init();
        m_backW = g_Render.display.backBufferWidth;
        m_backH = g_Render.display.backBufferHeight;
        g_Render.display.backBufferWidth = W;
        g_Render.display.backBufferHeight = H;
        m_app = g_Render.surfaces.app;
        m_appId = g_Render.surfaces.appId;
        g_Render.surfaces.app = AppSurfaceState();
        g_Render.surfaces.app.enabled = true;
    }
    void TearDown() override
    {
        Surface_PopAll();
        if (Surface_Exists(g_Render.surfaces.appId)) Surface_Free(g_Render.surfaces.appId, true);
        g_Render.surfaces.app = m_app;
        g_Render.surfaces.appId = m_appId;
        g_Render.display.backBufferWidth = m_backW;
        g_Render.display.backBufferHeight = m_backH;
        cam_edge::CamEdgeTest::TearDown();
    }
    // The application surface's pixels, red in bits 0-7 (alpha left out),
    // rows from the top; empty when it cannot be read.
    static std::vector<uint32_t> AppPixels()
    {
        std::vector<uint32_t> out;
        uint8_t* p = Surface_ReadPixels(g_Render.surfaces.appId, 0, 0, W, H);
        if (!p) return out;
        out.resize(size_t(W) * H);
        memcpy(out.data(), p, out.size() * 4);
        MEM_FREE(p);
        for (uint32_t& v : out) v &= 0xFFFFFFu;
        return out;
    }
    int32_t m_backW = 0, m_backH = 0, m_appId = -1;
    AppSurfaceState m_app;
};

TEST_F(Check17ScenePortViewportTest, PortsAtTheEndsOfTheIntRangeAreCutToTheViewportLimit)
{
    CRoom room;
    room.m_width = W;
    room.m_height = H;
    room.m_viewsEnabled = true;
    room.m_showBackgroundColour = true;
    g_RunRoom = &room;
    const int32_t camera = int32_t(Real("camera_create_view", {Num(0), Num(0), Num(W), Num(H)}));
    // A port so far out that the ports' extent, taken in floats, is 0 or
    // negative: the ports are not scaled, and the viewport would be set at
    // the port's own edge and size.
    const struct {
        const char* what;
        double x, w;        // both axes
        uint32_t colour;    // the room's colour for this draw
        uint32_t expected;  // the application surface's pixels after it; 0: not looked at
    } cases[] = {
        {"plain", 0, W, kRed, kRed},
        {"far right, no size", 2147483647.0, 0, kGreen, kRed},  // drawn nowhere: red stays
        {"far right, one pixel", 2147483647.0, 1, kGreen, kRed},
        {"far left, no size", -2147483648.0, 0, kGreen, kRed},
        // (A viewport of negative size is refused by the device: what the
        // draw then covers is not the room draw's.)
        {"far right, negative size", 2147483647.0, -2147483648.0, kGreen, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallBuiltin("view_set_visible", {Num(0), Num(1)});
        CallBuiltin("view_set_camera", {Num(0), Num(camera)});
        for (const char* edge : {"view_set_xport", "view_set_yport"}) CallBuiltin(edge, {Num(0), Num(c.x)});
        for (const char* size : {"view_set_wport", "view_set_hport"}) CallBuiltin(size, {Num(0), Num(c.w)});
        room.m_backgroundColour = c.colour;
        g_CameraManager.StartRoom();
        const std::string report = DrawReportOf([&] { DrawRoom(); });
        EXPECT_EQ(report, "");
        ASSERT_TRUE(Surface_Exists(g_Render.surfaces.appId));
        if (c.expected == 0) continue;
        const std::vector<uint32_t> pixels = AppPixels();
        ASSERT_EQ(pixels.size(), size_t(W) * H);
        for (const int32_t at : {3 * W + 3, (H / 2) * W + W / 2, (H - 2) * W + W - 2})
            EXPECT_EQ(pixels[size_t(at)], c.expected) << std::hex << pixels[size_t(at)] << " at " << std::dec << at;
    }
}

}  // namespace check17_scene_port_viewport
