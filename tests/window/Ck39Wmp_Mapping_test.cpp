// Where the pointer lands and what the screen shows, through the runner: the
// application surface switched off or resized to sizes it cannot have, views
// with empty ports, and the pixels read back outside the frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../graphics/BuiltinCalls.h"
#include "Builtins.h"
#include "PackedGameFile.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "WindowPointer.h"
#include "core/Array.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Instance.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace Ck39WmpMapping {

using namespace runnerroom;
using testval::Num;

constexpr uint32_t kGreen = 0x00FF00;
constexpr int32_t kMarkerSide = 6;
constexpr int32_t kMarkerX = 90, kMarkerY = 70;
constexpr int32_t kChangeFrames = 12;

struct Ck39WmpMapping : RunnerRoomGameTest {
    bool keepAspect = true;
    Ck39WmpMapping()
    {
        projectName = "Mapping";
        PackObjectType o;
        o.name = "obj_marker";
        objects = {o};
    }
    void AdjustGame(PackGame& g) override
    {
        if (keepAspect) g.header.windowFlags |= 0x10;
        PackRoom& room = *g.rooms[0];
        room.flags = 1;  // views on
        PackRoomView view;
        view.x = 0, view.y = 0, view.width = kRoomW, view.height = kRoomH;
        view.portX = 0, view.portY = 0, view.portWidth = kRoomW, view.portHeight = kRoomH;
        room.views = {view};
    }
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? 0.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static double Var(const char* name)
    {
        RValue v{};
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), 0, &v);
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    }
    void PlaceMarker()
    {
        const double id = Call("instance_create_depth", {Num(kMarkerX), Num(kMarkerY), Num(0), Num(0)});
        CInstance* marker = Instance_FindById(int32_t(id));
        ASSERT_NE(marker, nullptr);
        const double surface = Call("surface_create", {Num(kMarkerSide), Num(kMarkerSide)});
        Call("surface_set_target", {Num(surface)});
        Call("draw_clear", {Num(kGreen)});
        Call("surface_reset_target");
        const double half = kMarkerSide / 2;
        RValue sprite = Num(Call("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(kMarkerSide),
                                                                 Num(kMarkerSide), Num(0), Num(0), Num(half), Num(half)}));
        Call("surface_free", {Num(surface)});
        ASSERT_TRUE(Variable_SetBuiltIn(marker, Variable_BuiltIn_Find("sprite_index"), 0, &sprite));
    }
    // The centre of the frame's green pixels; false when there are none.
    static bool GreenCentre(double* cx, double* cy)
    {
        const int32_t w = g_Render.display.backBufferWidth, h = g_Render.display.backBufferHeight;
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(0, 0, w, h, &format);
        if (!p) return false;
        double sx = 0, sy = 0, n = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t* q = p + (size_t(y) * size_t(w) + size_t(x)) * 4;
                if (q[0] < 60 && q[1] > 200 && q[2] < 60) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        MEM_FREE(p);
        if (n == 0) return false;
        *cx = sx / n;
        *cy = sy / n;
        return true;
    }
    static std::vector<double> Position() { return builtincalls::Array("application_get_position"); }
    static RValue AppSurface()
    {
        RValue app{};
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &app);
        return app;
    }
    // The pointer put on the marker seen on the screen names its place in the room.
    void ExpectClickOnMarker(const char* what)
    {
        double cx = 0, cy = 0;
        ASSERT_TRUE(GreenCentre(&cx, &cy)) << what;
        WindowPointer_Move(int32_t(std::lround(cx)), int32_t(std::lround(cy)));
        Step(1);
        EXPECT_NEAR(Var("mouse_x"), kMarkerX, 1.5) << what;
        EXPECT_NEAR(Var("mouse_y"), kMarkerY, 1.5) << what;
        EXPECT_NEAR(Call("window_view_mouse_get_x", {Num(0)}), kMarkerX, 1.5) << what;
        EXPECT_NEAR(Call("window_view_mouse_get_y", {Num(0)}), kMarkerY, 1.5) << what;
    }
};

struct Ck39WmpMappingStretched : Ck39WmpMapping {
    Ck39WmpMappingStretched() { keepAspect = false; }
};

void ClickWithTheSurfaceOff(Ck39WmpMapping& t)
{
    t.PlaceMarker();
    Ck39WmpMapping::Call("application_surface_enable", {Num(0)});
    for (const auto& size : {std::vector<int32_t>{320, 240}, {640, 240}, {320, 480}, {500, 333}}) {
        Ck39WmpMapping::Call("window_set_size", {Num(size[0]), Num(size[1])});
        Ck39WmpMapping::Step(kChangeFrames);
        ASSERT_EQ(g_Render.display.backBufferWidth, size[0]);
        t.ExpectClickOnMarker("surface off");
        // Without the surface the whole window shows the frame.
        EXPECT_EQ(Ck39WmpMapping::Position(), (std::vector<double>{0, 0, double(size[0]), double(size[1])}));
    }
}

TEST_F(Ck39WmpMapping, AClickWithTheApplicationSurfaceOffLandsOnWhatIsDrawn) { ClickWithTheSurfaceOff(*this); }
TEST_F(Ck39WmpMappingStretched, AClickWithTheApplicationSurfaceOffLandsOnWhatIsDrawn) { ClickWithTheSurfaceOff(*this); }

TEST_F(Ck39WmpMapping, ResizesTheSurfaceCannotHaveLeaveTheMappingWhole)
{
    PlaceMarker();
    Call("window_set_size", {Num(640), Num(240)});
    Step(kChangeFrames);
    const double sizes[][2] = {{0, 0}, {-5, -5}, {0, 100}, {1e12, 1e12}, {100000, 100000}};
    for (const auto& s : sizes) {
        // A size no surface can have is a script error; the surface keeps its own.
        try {
            Call("surface_resize", {AppSurface(), Num(s[0]), Num(s[1])});
        } catch (...) {
        }
        Step(2);
        EXPECT_GT(g_Render.surfaces.app.cachedWidth, 0) << s[0];
        EXPECT_GT(g_Render.surfaces.app.cachedHeight, 0) << s[0];
        EXPECT_GT(Call("surface_get_width", {AppSurface()}), 0) << s[0];
        ExpectClickOnMarker("after a refused resize");
        const std::vector<double> p = Position();
        ASSERT_EQ(p.size(), 4u);
        EXPECT_GE(p[0], 0);
        EXPECT_LE(p[2], 640);
    }
}

TEST_F(Ck39WmpMapping, EmptyPortsAreNotWhereThePointerIs)
{
    PlaceMarker();
    Call("view_set_visible", {Num(1), Num(1)});
    const double ports[][4] = {{0, 0, 0, 0}, {10, 10, 0, 50}, {300, 200, -100, -100}};
    for (const auto& p : ports) {
        Call("view_set_xport", {Num(1), Num(p[0])});
        Call("view_set_yport", {Num(1), Num(p[1])});
        Call("view_set_wport", {Num(1), Num(p[2])});
        Call("view_set_hport", {Num(1), Num(p[3])});
        Step(2);
        ExpectClickOnMarker("an empty second port");
        (void)Call("window_view_mouse_get_x", {Num(1)});
    }
}

TEST_F(Ck39WmpMapping, PixelsReadOutsideTheFrameAreBlack)
{
    Step(2);
    const double inside = Call("draw_getpixel", {Num(10), Num(10)});
    EXPECT_EQ(uint32_t(inside), kRoomColour);
    for (const auto& p : {std::vector<double>{-1, 0}, {0, -1}, {320, 0}, {0, 240}, {1e12, 1e12}, {-1e12, 5}}) {
        EXPECT_EQ(Call("draw_getpixel", {Num(p[0]), Num(p[1])}), 0) << p[0] << ", " << p[1];
        EXPECT_EQ(Call("draw_getpixel_ext", {Num(p[0]), Num(p[1])}), 0) << p[0] << ", " << p[1];
    }
}

}  // namespace Ck39WmpMapping

namespace Ck39WmpMapping {

// The pointer in GUI coordinates over a letterboxed surface, without the
// surface, and over a maximised GUI layer with offsets.
TEST_F(Ck39WmpMapping, ThePointerInTheGUILayerFollowsWhereItIsShown)
{
    Call("window_set_size", {Num(640), Num(240)});
    Step(kChangeFrames);
    struct Case {
        const char* what;
        int32_t mouse[2];
        double gui[2];
    };
    const auto check = [&](const Case& c) {
        WindowPointer_Move(c.mouse[0], c.mouse[1]);
        Step(1);
        EXPECT_EQ(Call("device_mouse_x_to_gui", {Num(0)}), c.gui[0]) << c.what;
        EXPECT_EQ(Call("device_mouse_y_to_gui", {Num(0)}), c.gui[1]) << c.what;
    };
    // The 320 x 240 surface stands at 160..480 in the window.
    check({"letterboxed: the surface's left edge", {160, 0}, {0, 0}});
    check({"letterboxed: inside", {400, 120}, {240, 120}});
    EXPECT_EQ(Position(), (std::vector<double>{160, 0, 480, 240}));
    Call("display_set_gui_maximise", {Num(2), Num(2), Num(10), Num(20)});
    Step(1);
    check({"maximised, scaled and offset", {410, 120}, {200, 50}});
    Call("display_set_gui_size", {Num(-1), Num(-1)});
    Step(1);
    check({"the GUI size given up again", {400, 120}, {240, 120}});
    EXPECT_EQ(Call("display_get_gui_width", {}), 320);
    Call("application_surface_enable", {Num(0)});
    Step(2);
    check({"without the surface: the window", {400, 120}, {400, 120}});
    EXPECT_EQ(Call("display_get_gui_width", {}), 640);
    EXPECT_EQ(Position(), (std::vector<double>{0, 0, 640, 240}));
}

}  // namespace Ck39WmpMapping

namespace Ck39WmpMapping {

// The only view's port changed to sizes with nothing in them, or past every
// window: the frames go on and the pointer still maps to numbers in range.
TEST_F(Ck39WmpMapping, TheOnlyPortEmptiedOrHugeStillMapsThePointer)
{
    PlaceMarker();
    const double ports[][4] = {{0, 0, 0, 0},       {0, 0, -320, -240}, {-1e9, -1e9, 1e9, 1e9},
                               {0, 0, 2e9, 2e9},   {5, 5, 1, 1},       {0, 0, 320, 240}};
    for (const auto& p : ports) {
        Call("view_set_xport", {Num(0), Num(p[0])});
        Call("view_set_yport", {Num(0), Num(p[1])});
        Call("view_set_wport", {Num(0), Num(p[2])});
        Call("view_set_hport", {Num(0), Num(p[3])});
        Step(2);
        WindowPointer_Move(100, 100);
        Step(1);
        for (const char* name : {"mouse_x", "mouse_y"}) {
            const double v = Var(name);
            EXPECT_TRUE(std::isfinite(v)) << name << " " << p[2];
        }
        const std::vector<double> pos = Position();
        ASSERT_EQ(pos.size(), 4u);
        EXPECT_LE(pos[0], pos[2]) << p[2];
        EXPECT_LE(pos[1], pos[3]) << p[2];
    }
    Step(kChangeFrames);
    ExpectClickOnMarker("the port back");
}

}  // namespace Ck39WmpMapping

namespace Ck39WmpMapping {

// A surface of one pixel's height or width letterboxed in the window, and GUI
// sizes and scales of nothing or of no number: the frames go on and every
// position asked for is a number.
TEST_F(Ck39WmpMapping, ThinSurfacesAndEmptyGUISizesGiveNumbers)
{
    Call("window_set_size", {Num(640), Num(240)});
    Step(kChangeFrames);
    const double kNaN = std::nan("");
    const double surfaces[][2] = {{8192, 1}, {1, 8192}, {1, 1}, {320, 240}};
    for (const auto& s : surfaces) {
        Call("surface_resize", {AppSurface(), Num(s[0]), Num(s[1])});
        Step(2);
        ASSERT_EQ(Call("surface_get_width", {AppSurface()}), s[0]);
        const std::vector<double> gui[] = {{0, 0}, {1, 1}, {-1, -1}};
        for (const auto& g : gui) {
            Call("display_set_gui_size", {Num(g[0]), Num(g[1])});
            for (const auto& m : {std::vector<double>{0, 0}, {kNaN, kNaN}, {1e-30, -1e30, 1e30, kNaN}, {-1, -1}}) {
                std::vector<RValue> args;
                for (double v : m) args.push_back(Num(v));
                CallBuiltin("display_set_gui_maximise", std::move(args));
                WindowPointer_Move(300, 100);
                Step(1);
                for (const char* name : {"device_mouse_x_to_gui", "device_mouse_y_to_gui"})
                    EXPECT_FALSE(std::isnan(Call(name, {Num(0)}))) << name << " " << s[0] << " " << m[0];
                for (const char* name : {"display_get_gui_width", "display_get_gui_height"})
                    EXPECT_FALSE(std::isnan(Call(name))) << name;
                EXPECT_TRUE(std::isfinite(Var("mouse_x")));
                EXPECT_TRUE(std::isfinite(Var("mouse_y")));
            }
            Call("display_set_gui_size", {Num(-1), Num(-1)});
        }
        const std::vector<double> p = Position();
        ASSERT_EQ(p.size(), 4u);
        EXPECT_LE(p[0], p[2]) << s[0];
        EXPECT_LE(p[1], p[3]) << s[0];
    }
}

}  // namespace Ck39WmpMapping

namespace Ck39WmpMapping {

// The surface switched off and on again (with a resize asked for while it was
// off, and twice within one step): it comes back at its size, and the pointer
// lands on what is drawn each time.
TEST_F(Ck39WmpMapping, TheSurfaceBackOnKeepsItsSizeAndTheMapping)
{
    PlaceMarker();
    Call("window_set_size", {Num(640), Num(480)});
    Step(kChangeFrames);
    Call("surface_resize", {AppSurface(), Num(200), Num(150)});
    Step(2);
    ASSERT_EQ(Call("surface_get_width", {AppSurface()}), 200);
    Call("application_surface_enable", {Num(0)});
    Step(2);
    EXPECT_EQ(Call("application_surface_is_enabled"), 0);
    ExpectClickOnMarker("off");
    // Asked for while off: carried out when the surface is back.
    Call("surface_resize", {AppSurface(), Num(160), Num(120)});
    Call("application_surface_enable", {Num(1)});
    Step(2);
    EXPECT_EQ(Call("surface_get_width", {AppSurface()}), 160);
    EXPECT_EQ(Call("surface_get_height", {AppSurface()}), 120);
    ExpectClickOnMarker("back on, resized");
    EXPECT_EQ(Position(), (std::vector<double>{0, 0, 640, 480}));
    // Off and on again within one step: nothing changes.
    Call("application_surface_enable", {Num(0)});
    Call("application_surface_enable", {Num(1)});
    Step(2);
    EXPECT_EQ(Call("surface_get_width", {AppSurface()}), 160);
    ExpectClickOnMarker("off and on in one step");
}

}  // namespace Ck39WmpMapping
