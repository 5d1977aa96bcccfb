// The overlay's switch built-ins typed into its own console: the windows
// they close stay closed.
#include <gtest/gtest.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"

namespace {

using namespace overlaygame;

struct Check26Overlay_ConsoleSwitches : OverlayGameTest {
    static void Enter(const char* line)
    {
        Type(line);
        Press(kKeyEnter);
        Step(1);
    }
};

// A command runs while the overlay draws, and the windows then stored their
// open state back into the flags: a window the command closed was open when
// the drawing began and was opened again at once, so the command did nothing.
TEST_F(Check26Overlay_ConsoleSwitches, WindowsClosedByACommandStayClosed)
{
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    Enter("show_debug_log false");
    EXPECT_EQ(DebugOverlayFlags, 0u) << std::hex << DebugOverlayFlags;
    EXPECT_NE(std::string(consoles.error.Text()).find(">show_debug_log false\n"), std::string::npos);

    ShowOverlay(true);
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    Enter("show_debug_overlay false");
    EXPECT_EQ(DebugOverlayFlags & DEBUG_OVERLAY_FPS, 0u) << "the FPS window closed";
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_LOG, 0u) << "the Log window stays";
    Enter("show_debug_log false");
    EXPECT_EQ(DebugOverlayFlags, 0u) << std::hex << DebugOverlayFlags;
}

// The same store closed a window a command opened: a view made from the
// console did not show until the next dbg_* call outside the drawing.
TEST_F(Check26Overlay_ConsoleSwitches, WindowsOpenedByACommandStayOpen)
{
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    Enter("dbg_view Tools true");
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_VIEWS, 0u) << std::hex << DebugOverlayFlags;
    EXPECT_NE(DebugOverlayFlags & DEBUG_OVERLAY_LOG, 0u);
}

}  // namespace
