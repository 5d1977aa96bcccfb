// The debug overlay's settings across games of one process: the next game a
// process runs (a follow-on game) opens the overlay at the scale and
// background alpha of a fresh process, with no window collapsed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Bool;
using testval::Num;

using Check30Dbg_NextGameSettings = OverlayGameTest;

// The game before scaled the overlay by 3, faded it to 0.25 and collapsed its
// frame-time window: the next game's overlay, opened with no settings of its
// own, came up three times as large, faded and collapsed.
TEST_F(Check30Dbg_NextGameSettings, ANewPassOpensTheOverlayAtTheStartSettings)
{
    Discard(CallBuiltin("show_debug_overlay", {Bool(true), Bool(true), Num(3), Num(0.25)}));
    Step(2);
    ASSERT_EQ(DebugOverlayScale, 3.0f);

    // The next game of the process: this pass ends and another begins.
    Run_End();
    started = Run_Begin((folder + "/ostrel").c_str(),
                        "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
    ASSERT_TRUE(started) << consoles.error.Text();

    EXPECT_EQ(DebugOverlayScale, 1.0f);
    EXPECT_EQ(DebugOverlayAlpha, 0.8f);
    EXPECT_EQ(DebugOverlayCollapsedFlags, 0u) << "no window collapsed";
    Discard(CallBuiltin("show_debug_overlay", {Bool(true), Bool(false)}));
    Step(2);
    EXPECT_EQ(DebugOverlayScale, 1.0f);
    EXPECT_EQ(DebugOverlayCollapsedFlags & DEBUG_OVERLAY_FPS, 0u);
}

}  // namespace

namespace {

using Check30Dbg_StartSwitches = OverlayGameTest;

// "-audiodebug" opens the overlay with the audio display, and a non-zero
// "Debug" key of the options file with its frame-time window: both were
// noted in the launch settings and never reached the overlay.
TEST_F(Check30Dbg_StartSwitches, TheDebugSwitchesOpenTheOverlay)
{
    EXPECT_EQ(DebugOverlayFlags, 0u) << "a plain start opens nothing";
    const std::string command = "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"";
    Run_End();
    started = Run_Begin((folder + "/ostrel").c_str(), command + " -audiodebug");
    ASSERT_TRUE(started) << consoles.error.Text();
    EXPECT_EQ(DebugOverlayFlags, 0x40000010u);

    Run_End();
    {
        std::ofstream ini(folder + "/options.ini");
        ini << "[DEFAULT]\nDebug=1\n";
    }
    started = Run_Begin((folder + "/ostrel").c_str(), command);
    std::remove((folder + "/options.ini").c_str());
    ASSERT_TRUE(started) << consoles.error.Text();
    EXPECT_EQ(DebugOverlayFlags, 0x40000002u);
    Step(2);
    RValue open = CallBuiltin("is_debug_overlay_open", {});
    EXPECT_EQ(RValue_AsReal(&open), 1);
    Discard(open);
}

}  // namespace
