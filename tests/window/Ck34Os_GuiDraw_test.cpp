// The GUI layer's size and placement seen in a game the runner plays in a
// 320 x 240 window: a box drawn in the Draw GUI event is read back from the
// frame, and the pointer put on the window is read back in GUI units, for
// display_set_gui_size with sizes of 0, below 0 and -1 and for
// display_set_gui_maximise with scales and offsets; a size set in the Draw GUI
// event itself applies to what is drawn after the call.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "ScreenPixel.h"
#include "TestValues.h"
#include "WindowPointer.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_Main.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

using testval::Num;

constexpr int32_t kCk34OsWinW = 320, kCk34OsWinH = 240;
constexpr uint32_t kCk34OsWhite = 0xFFFFFFu;

std::function<void()> g_ck34OsGuiDraw;

void Ck34OsGui_Event(CInstance*, CInstance*)
{
    if (g_ck34OsGuiDraw) g_ck34OsGuiDraw();
}

constexpr EventRowKind kCk34OsGuiEvents[] = {{EVENT_DRAW, DRAW_GUI}};
constexpr const char* kCk34OsGuiObjects[] = {"obj_hud"};

std::vector<std::string>& Ck34OsGui_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk34OsGuiObjects, kCk34OsGuiEvents);
    return names;
}

// A white box over GUI units x0..x1, y0..y1 (both ends drawn).
void Ck34OsGuiBox(double x0, double y0, double x1, double y1)
{
    CallBuiltin("draw_set_colour", {Num(kCk34OsWhite)});
    CallBuiltin("draw_rectangle", {Num(x0), Num(y0), Num(x1), Num(y1), Num(0)});
}

// The white pixels' bounds in window pixels: left, top, right, bottom (all -1
// when there are none).
struct Ck34OsBounds {
    int32_t l = -1, t = -1, r = -1, b = -1;
    bool operator==(const Ck34OsBounds& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

std::ostream& operator<<(std::ostream& s, const Ck34OsBounds& b)
{
    return s << b.l << "," << b.t << " .. " << b.r << "," << b.b;
}

Ck34OsBounds Ck34OsWhiteBounds(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Ck34OsBounds out;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            if ((ScreenPixelAt(x, y) & 0xFFFFFFu) != kCk34OsWhite) continue;
            if (out.l < 0) {
                out = {x, y, x, y};
                continue;
            }
            out.l = std::min(out.l, x);
            out.t = std::min(out.t, y);
            out.r = std::max(out.r, x);
            out.b = std::max(out.b, y);
        }
    return out;
}

struct Ck34OsGuiDraw : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck34OsGuiDraw = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck34osgui"));
        PackGame g = EventGame_Make("GuiDraw", kCk34OsWinW, kCk34OsWinH, 1, Ck34OsGui_Rows());
        EventGame_AddObjects(g, kCk34OsGuiObjects, kCk34OsGuiEvents);
        PackRoom room = EventGame_Room("gui_room", kCk34OsWinW, kCk34OsWinH, {{0, 0, 0, 100001}});
        room.colour = 0;
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34OsGui_Rows, Ck34OsGui_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_ck34OsGuiDraw = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static void Frames(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i) ASSERT_TRUE(Run_Step());
    }
};

// The box over GUI (10, 10) .. (19, 19) lands where the settings put it, and
// the pointer at window (30, 40) reads where that is in GUI units.
TEST_F(Ck34OsGuiDraw, TheBoxAndThePointerFollowTheGuiSettings)
{
    g_ck34OsGuiDraw = [] { Ck34OsGuiBox(10, 10, 19, 19); };
    const struct {
        const char* builtin;
        std::vector<double> args;
        Ck34OsBounds box;
        double guiW, guiH;
        double pointerX, pointerY;
    } cases[] = {
        {"display_set_gui_size", {160, 120}, {20, 20, 39, 39}, 160, 120, 15, 20},
        // -1 follows the application surface again: one to one.
        {"display_set_gui_size", {-1, -1}, {10, 10, 19, 19}, 320, 240, 30, 40},
        // A width below 0 follows the surface as -1 does; the height still scales.
        {"display_set_gui_size", {-5, 120}, {10, 20, 19, 39}, 320, 120, 30, 20},
        // A size of 0 has no scale to give: drawn one to one, nothing lost.
        {"display_set_gui_size", {0, 0}, {10, 10, 19, 19}, 0, 0, 30, 40},
        {"display_set_gui_size", {640, 0}, {5, 10, 9, 19}, 640, 0, 60, 40},
        {"display_set_gui_maximise", {2, 2}, {20, 20, 39, 39}, 160, 120, 15, 20},
        {"display_set_gui_maximise", {2, 2, 10, 20}, {30, 40, 49, 59}, 160, 120, 10, 10},
        {"display_set_gui_maximise", {1, 1, -5, -5}, {5, 5, 14, 14}, 320, 240, 35, 45},
        {"display_set_gui_maximise", {1, 1, 100}, {110, 10, 119, 19}, 320, 240, -70, 40},
        // Both -1: the defaults; scales of 0 count as 1.
        {"display_set_gui_maximise", {-1, -1}, {10, 10, 19, 19}, 320, 240, 30, 40},
        {"display_set_gui_maximise", {0, 0}, {10, 10, 19, 19}, 320, 240, 30, 40},
    };
    for (const auto& c : cases) {
        std::string what = c.builtin;
        for (double a : c.args) what += " " + std::to_string(a);
        SCOPED_TRACE(what);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        CallBuiltin(c.builtin, args);
        WindowPointer_Move(30, 40);
        Frames(2);
        EXPECT_EQ(Ck34OsWhiteBounds(0, 0, kCk34OsWinW, kCk34OsWinH), c.box);
        EXPECT_EQ(CallBuiltinResult("display_get_gui_width", {}), c.guiW);
        EXPECT_EQ(CallBuiltinResult("display_get_gui_height", {}), c.guiH);
        EXPECT_EQ(CallBuiltinResult("device_mouse_x_to_gui", {Num(0)}), c.pointerX);
        EXPECT_EQ(CallBuiltinResult("device_mouse_y_to_gui", {Num(0)}), c.pointerY);
    }
}

// Set in the Draw GUI event, a GUI size or maximise applies at once to what
// is drawn after it in that event.
TEST_F(Ck34OsGuiDraw, ASizeSetWhileTheGuiIsDrawnAppliesAtOnce)
{
    g_ck34OsGuiDraw = [] {
        CallBuiltin("display_set_gui_size", {Num(-1), Num(-1)});
        Ck34OsGuiBox(10, 10, 19, 19);
        CallBuiltin("display_set_gui_size", {Num(160), Num(120)});
        Ck34OsGuiBox(50, 10, 59, 19);
        CallBuiltin("display_set_gui_maximise", {Num(1), Num(1), Num(0), Num(100)});
        Ck34OsGuiBox(10, 10, 19, 19);
    };
    Frames(2);
    EXPECT_EQ(Ck34OsWhiteBounds(0, 0, 60, 50), (Ck34OsBounds{10, 10, 19, 19}));
    EXPECT_EQ(Ck34OsWhiteBounds(60, 0, kCk34OsWinW, 50), (Ck34OsBounds{100, 20, 119, 39}));
    EXPECT_EQ(Ck34OsWhiteBounds(0, 50, kCk34OsWinW, kCk34OsWinH), (Ck34OsBounds{10, 110, 19, 119}));
}

}  // namespace
