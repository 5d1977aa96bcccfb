// A click on what the player sees lands on it in the room: a small green
// sprite is drawn by the runner through a view (zoomed, turned, through an
// offset port, into an application surface of another size, in windows
// larger, smaller and of another shape than the surface, letterboxed or
// stretched), the pointer is put on the green pixels read back from the
// frame, and mouse_x, mouse_y and the view's own mouse position must name the
// sprite's place. The cursor sprite is drawn at the pointer's window pixel.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "PackedGameFile.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "WindowPointer.h"
#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Instance.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

using namespace runnerroom;
using testval::Num;

constexpr uint32_t kCheck31WinGreen = 0x00FF00;
constexpr int32_t kCheck31WinMarkerSide = 6;
// Where the marker's centre stands in the room.
constexpr int32_t kCheck31WinMarkerX = 90, kCheck31WinMarkerY = 70;
// Frames for a window size to be applied (the display change's countdown).
constexpr int32_t kCheck31WinChangeFrames = 12;

struct Check31WinDrawnClick : RunnerRoomGameTest {
    bool keepAspect = false;
    Check31WinDrawnClick()
    {
        projectName = "DrawnClick";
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
    // A green square with its origin at its centre.
    static double GreenSprite()
    {
        const double surface = Call("surface_create", {Num(kCheck31WinMarkerSide), Num(kCheck31WinMarkerSide)});
        Call("surface_set_target", {Num(surface)});
        Call("draw_clear", {Num(kCheck31WinGreen)});
        Call("surface_reset_target");
        const double half = kCheck31WinMarkerSide / 2;
        const double sprite =
            Call("sprite_create_from_surface", {Num(surface), Num(0), Num(0), Num(kCheck31WinMarkerSide),
                                                Num(kCheck31WinMarkerSide), Num(0), Num(0), Num(half), Num(half)});
        Call("surface_free", {Num(surface)});
        return sprite;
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
    void ClickOnTheMarkerThroughEveryView();
};

struct Check31WinDrawnClickKeepAspect : Check31WinDrawnClick {
    Check31WinDrawnClickKeepAspect() { keepAspect = true; }
};

struct Check31WinClickCase {
    const char* what;
    int32_t window[2];
    int32_t port[4];
    double view[4];
    double angle;
    int32_t surface[2];  // 0: the size the room start gave it
};

void Check31WinDrawnClick::ClickOnTheMarkerThroughEveryView()
{
    const Check31WinClickCase cases[] = {
        {"the room 1:1", {320, 240}, {0, 0, 320, 240}, {0, 0, 320, 240}, 0, {0, 0}},
        {"zoomed", {320, 240}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {0, 0}},
        {"a window twice the surface", {640, 480}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {0, 0}},
        {"a wide window", {640, 240}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {0, 0}},
        {"a tall window", {320, 480}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {0, 0}},
        {"a window smaller than the surface", {200, 100}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {0, 0}},
        {"an offset port", {320, 240}, {40, 20, 200, 150}, {40, 30, 160, 120}, 0, {0, 0}},
        {"turned 30 degrees", {320, 240}, {0, 0, 320, 240}, {40, 30, 160, 120}, 30, {0, 0}},
        {"turned 90 degrees in a wide window", {640, 240}, {0, 0, 320, 240}, {40, 30, 160, 120}, 90, {0, 0}},
        {"a surface of half the ports", {640, 480}, {0, 0, 320, 240}, {40, 30, 160, 120}, 0, {160, 120}},
        {"odd sizes everywhere", {333, 211}, {10, 5, 300, 200}, {40, 30, 160, 120}, 20, {250, 170}},
    };
    const double id = Call("instance_create_depth", {Num(kCheck31WinMarkerX), Num(kCheck31WinMarkerY), Num(0), Num(0)});
    CInstance* marker = Instance_FindById(int32_t(id));
    ASSERT_NE(marker, nullptr);
    RValue sprite = Num(GreenSprite());
    ASSERT_TRUE(Variable_SetBuiltIn(marker, Variable_BuiltIn_Find("sprite_index"), 0, &sprite));
    const double camera = Call("view_get_camera", {Num(0)});
    for (const Check31WinClickCase& c : cases) {
        Call("window_set_size", {Num(c.window[0]), Num(c.window[1])});
        Call("view_set_xport", {Num(0), Num(c.port[0])});
        Call("view_set_yport", {Num(0), Num(c.port[1])});
        Call("view_set_wport", {Num(0), Num(c.port[2])});
        Call("view_set_hport", {Num(0), Num(c.port[3])});
        Call("camera_set_view_pos", {Num(camera), Num(c.view[0]), Num(c.view[1])});
        Call("camera_set_view_size", {Num(camera), Num(c.view[2]), Num(c.view[3])});
        Call("camera_set_view_angle", {Num(camera), Num(c.angle)});
        if (c.surface[0] > 0) {
            RValue app{};
            Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("application_surface"), 0, &app);
            Call("surface_resize", {app, Num(c.surface[0]), Num(c.surface[1])});
        }
        Step(kCheck31WinChangeFrames);
        ASSERT_EQ(g_Render.display.backBufferWidth, c.window[0]) << c.what;
        ASSERT_EQ(g_Render.display.backBufferHeight, c.window[1]) << c.what;
        double cx = 0, cy = 0;
        ASSERT_TRUE(GreenCentre(&cx, &cy)) << c.what;
        WindowPointer_Move(int32_t(std::lround(cx)), int32_t(std::lround(cy)));
        Step(1);
        // The marker covers 87..92 x 67..72: its centre is 89.5 or 90.
        EXPECT_NEAR(Var("mouse_x"), kCheck31WinMarkerX, 1.5) << c.what;
        EXPECT_NEAR(Var("mouse_y"), kCheck31WinMarkerY, 1.5) << c.what;
        EXPECT_NEAR(Call("window_view_mouse_get_x", {Num(0)}), kCheck31WinMarkerX, 1.5) << c.what;
        EXPECT_NEAR(Call("window_view_mouse_get_y", {Num(0)}), kCheck31WinMarkerY, 1.5) << c.what;
    }
}

TEST_F(Check31WinDrawnClick, AClickOnTheDrawnMarkerNamesItsPlaceInTheRoom) { ClickOnTheMarkerThroughEveryView(); }
TEST_F(Check31WinDrawnClickKeepAspect, AClickOnTheDrawnMarkerNamesItsPlaceInTheRoom)
{
    ClickOnTheMarkerThroughEveryView();
}

// Whatever the window, the application surface and the GUI size, the cursor
// sprite is centred on the pointer's window pixel.
TEST_F(Check31WinDrawnClickKeepAspect, TheCursorSpriteIsDrawnAtThePointer)
{
    RValue sprite = Num(GreenSprite());
    ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("cursor_sprite"), 0, &sprite));
    struct Setting {
        int32_t w, h;
        double guiW, guiH;
    };
    for (const Setting& s : {Setting{320, 240, -1, -1}, Setting{640, 480, -1, -1}, Setting{640, 240, -1, -1},
                             Setting{640, 480, 100, 100}}) {
        Call("window_set_size", {Num(s.w), Num(s.h)});
        Call("display_set_gui_size", {Num(s.guiW), Num(s.guiH)});
        Step(kCheck31WinChangeFrames);
        WindowPointer_Move(100, 60);
        Step(1);
        double cx = 0, cy = 0;
        ASSERT_TRUE(GreenCentre(&cx, &cy)) << s.w << " x " << s.h;
        EXPECT_NEAR(cx, 99.5, 0.6) << s.w << " x " << s.h << ", GUI " << s.guiW;
        EXPECT_NEAR(cy, 59.5, 0.6) << s.w << " x " << s.h << ", GUI " << s.guiW;
    }
    Call("display_set_gui_size", {Num(-1), Num(-1)});
}

}  // namespace
