// A GUI layer maximised with a scale near 0 or an offset far out (or none at
// all), or given the largest size: the room draw cuts the GUI region it culls
// by to the int range instead of converting edges past it.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "CamEdgeTest.h"
#include "DrawReport.h"
#include "TestValues.h"
#include "render/Render_State.h"
#include "scene/Draw_Layers.h"
#include "scene/Graphics_RoomDraw.h"

namespace check17_scene_gui_region {

using testval::Num;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kIntMax = 2147483648.0f, kIntMin = -2147483648.0f;

class Check17SceneGuiRegionTest : public cam_edge::CamEdgeTest {
protected:
    void SetUp() override
    {
        cam_edge::CamEdgeTest::SetUp();
        if (Function_FindBuiltin("display_set_gui_maximise") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        m_backW = g_Render.display.backBufferWidth;
        m_backH = g_Render.display.backBufferHeight;
        g_Render.display.backBufferWidth = W;
        g_Render.display.backBufferHeight = H;
    }
    void TearDown() override
    {
        CallBuiltin("display_set_gui_size", {Num(-1), Num(-1)});
        g_Render.display.backBufferWidth = m_backW;
        g_Render.display.backBufferHeight = m_backH;
        cam_edge::CamEdgeTest::TearDown();
    }
    int32_t m_backW = 0, m_backH = 0;
};

TEST_F(Check17SceneGuiRegionTest, FarGuiEdgesAreCutToTheIntRange)
{
    const char* const maximise = "display_set_gui_maximise";
    const struct {
        const char* builtin;
        std::vector<double> args;  // xscale, yscale[, xoffset, yoffset]; or width, height
        float left, top, right, bottom;
    } cases[] = {
        // The window's right and bottom edges some 3e31 GUI units away.
        {maximise, {1e-30, 1e-30}, 0, 0, kIntMax, kIntMax},
        // Offsets past the range on both sides.
        {maximise, {1, 1, 1e30, -1e30}, kIntMin, kIntMax, kIntMin, kIntMax},
        // Offsets of no number count as none: the whole window, as {1, 1}.
        {maximise, {1, 1, kNaN, kNaN}, 0, 0, 32, 32},
        // An ordinary one, as before.
        {maximise, {2, 2}, 0, 0, 16, 16},
        // The largest GUI size: the window's far edges at 2^31.
        {"display_set_gui_size", {2147483647.0, 2147483647.0}, 0, 0, kIntMax, kIntMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.args[0]));
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        const std::string report = DrawReportOf([&] {
            CallBuiltin(c.builtin, args);
            DrawRoom();
        });
        EXPECT_EQ(report, "");
        // The room draw leaves the GUI layer's region current.
        const DrawRegion r = Draw_CurrentRegion();
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.bottom, c.bottom);
    }
}

}  // namespace check17_scene_gui_region
