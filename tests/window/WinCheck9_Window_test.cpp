// Window faults found from outside: a device position at the end of the
// integer range (a recorded run can restore any) read through a letterboxed
// application surface, and the window's deactivation as os_is_paused sees it.
#include <gtest/gtest.h>

#include <climits>

#include "Builtins.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "core/Builtin_Names.h"
#include "input/IO_PauseEvent.h"
#include "render/Render_State.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Run_Messages.h"

namespace {

using testval::Num;

struct WinCheck9Window : testing::Test {
    ConsoleCapture consoles;
    GR_DisplayState savedDisplay = g_Render.display;
    bool savedInUse = g_Render.surfaces.app.inUse;
    int32_t savedW = g_Render.surfaces.app.cachedWidth, savedH = g_Render.surfaces.app.cachedHeight;
    void SetUp() override
    {
        ResetWindowAndInput();
        if (Function_FindBuiltin("window_view_mouse_get_x") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        g_Render.display = savedDisplay;
        g_Render.surfaces.app.inUse = savedInUse;
        g_Render.surfaces.app.cachedWidth = savedW;
        g_Render.surfaces.app.cachedHeight = savedH;
        ResetWindowAndInput();
    }
};

// A 100 x 100 surface kept square in a 300 x 100 (then 100 x 300) back
// buffer sits 100 pixels in from the side: window points are taken less
// that offset, which must not wrap for a point at the end of the range.
TEST_F(WinCheck9Window, AMousePointAtTheRangeEndMapsThroughALetterbox)
{
    g_Render.display.keepAspect = true;
    g_Render.surfaces.app.inUse = true;
    g_Render.surfaces.app.cachedWidth = g_Render.surfaces.app.cachedHeight = 100;
    View_SetPort(0, 0, 0, 100, 100, 0, 0, 100, 100, 0, -1, -1);
    struct Buffer {
        int32_t w, h;
        const char* reader;
    };
    for (const Buffer& b : {Buffer{300, 100, "window_view_mouse_get_x"}, Buffer{100, 300, "window_view_mouse_get_y"}}) {
        g_Render.display.backBufferWidth = b.w;
        g_Render.display.backBufferHeight = b.h;
        IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = INT32_MIN;
        const double low = CallBuiltin(b.reader, {Num(0)}).val;
        EXPECT_LE(low, -2147483000.0) << b.reader;
        IO_Frame().deviceX[0] = IO_Frame().deviceY[0] = 150;
        EXPECT_EQ(CallBuiltin(b.reader, {Num(0)}).val, 50) << b.reader;
    }
    View_ClearPort(0);
}

// The window deactivated with no other window of ours taking the focus (as
// the window layer reports focus lost, or as a parent runner forwards it)
// raises the pause event: os_is_paused is 1 for the next frame only.
TEST_F(WinCheck9Window, LosingTheFocusRaisesThePauseEventForOneFrame)
{
    if (Function_FindBuiltin("os_is_paused") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    struct Deactivation {
        const char* what;
        void (*send)();
        double paused;
    };
    const Deactivation cases[] = {
        {"focus lost", [] { Window_Proc(WM_ACTIVATE, WA_INACTIVE, 0); }, 1},
        {"forwarded", [] { Run_HandleParentMessage(WM_ACTIVATE, WA_INACTIVE, 0); }, 1},
        {"to a window of ours", [] { Window_Proc(WM_ACTIVATE, WA_INACTIVE, 0x1234); }, 0},
        {"activated", [] { Window_Proc(WM_ACTIVATE, WA_ACTIVE, 0); }, 0},
    };
    for (const Deactivation& c : cases) {
        PauseEvent_Reset();
        c.send();
        EXPECT_EQ(CallBuiltin("os_is_paused", {}).val, 0) << c.what;  // from the next step on
        PauseEvent_Update();
        EXPECT_EQ(CallBuiltin("os_is_paused", {}).val, c.paused) << c.what;
        PauseEvent_Update();
        EXPECT_EQ(CallBuiltin("os_is_paused", {}).val, 0) << c.what;
    }
    PauseEvent_Reset();
}

}  // namespace
