// The debug overlay across games of one process: the next game a process runs
// (a follow-on game) starts with the overlay as a fresh process has it, closed
// and unscaled, whatever the game before it opened.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Views.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Bool;
using testval::Num;
using testval::Str;

struct Check30Dbg_NextGame : OverlayGameTest {
    static bool OverlayOpen()
    {
        RValue r = CallBuiltin("is_debug_overlay_open", {});
        const bool open = RValue_AsReal(&r) != 0;
        RValue_Release(&r);
        return open;
    }
    static uint32_t Pixel(int32_t x, int32_t y)
    {
        int32_t format = 0;
        uint8_t* p = GR_Screen_ReadPixels(x, y, 1, 1, &format);
        EXPECT_NE(p, nullptr);
        if (!p) return 0u;
        const uint32_t c = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        MEM_FREE(p);
        return c;
    }
};

// The game before opened the overlay, its log, a view and the texture-group
// list: its views went with it, but the flag word stayed, so the next game
// drew the menu bar and those windows over its room from its first frame
// without having asked for any of them.
TEST_F(Check30Dbg_NextGame, ANewPassStartsWithTheOverlayClosed)
{
    Discard(CallBuiltin("show_debug_overlay", {Bool(true)}));
    Discard(CallBuiltin("show_debug_log", {Bool(true)}));
    Discard(CallBuiltin("dbg_view", {Str("Stats"), Bool(true)}));
    Discard(CallBuiltin("texturegroup_set_mode", {Bool(true), Bool(true)}));
    Step(3);
    ASSERT_TRUE(OverlayOpen());
    ASSERT_NE(Pixel(kRoomW - 20, 4), kRoomColour) << "the menu bar covers the top";

    // The next game of the process: this pass ends and another begins.
    Run_End();
    started = Run_Begin((folder + "/ostrel").c_str(),
                        "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
    ASSERT_TRUE(started) << consoles.error.Text();

    EXPECT_FALSE(OverlayOpen());
    EXPECT_EQ(DebugOverlayFlags, 0u) << "no window of the game before";
    EXPECT_TRUE(DebugView_List().empty());
    Step(3);
    EXPECT_FALSE(OverlayOpen());
    EXPECT_EQ(Pixel(kRoomW - 20, 4), kRoomColour) << "no menu bar over the next game's room";

    // What the next game opens, it has.
    Discard(CallBuiltin("show_debug_log", {Bool(true)}));
    EXPECT_TRUE(OverlayOpen());
    EXPECT_EQ(DebugOverlayFlags, static_cast<uint32_t>(DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_LOG));
}

}  // namespace
