// show_debug_overlay given an argument it cannot read: the script error
// leaves the overlay, its FPS window's state, scale and alpha as they were.
#include <gtest/gtest.h>

#include <vector>

#include "OverlayGame.h"

namespace {

using namespace overlaygame;
using testval::Bool;
using testval::Num;
using testval::Str;

struct Check27Dbg_OverlayCalls : OverlayGameTest {};

TEST_F(Check27Dbg_OverlayCalls, AnArgumentThatCannotBeReadChangesNothing)
{
    struct Case {
        const char* what;
        bool enable;
        int32_t bad;  // the argument given as a text
    } const cases[] = {
        {"open, minimised not a flag", true, 1},
        {"open, scale not a number", true, 2},
        {"close, alpha not a number", false, 3},
    };
    constexpr uint32_t kOpen = DEBUG_OVERLAY_OPEN | DEBUG_OVERLAY_FPS, kFps = DEBUG_OVERLAY_FPS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state before: open and minimised when the call would close it, else shut.
        DebugOverlayFlags = c.enable ? 0u : kOpen;
        DebugOverlayCollapsedFlags = c.enable ? 0u : kFps;
        DebugOverlayScale = 1.5f;
        DebugOverlayAlpha = 0.25f;
        std::vector<RValue> args = {Bool(c.enable), Bool(false), Num(2), Num(0.5)};
        args[c.bad] = Str("no");
        EXPECT_NE(ReportedScriptError([&] { Discard(CallBuiltin("show_debug_overlay", args)); }), "");
        EXPECT_EQ(DebugOverlayFlags, c.enable ? 0u : kOpen);
        EXPECT_EQ(DebugOverlayCollapsedFlags, c.enable ? 0u : kFps);
        EXPECT_EQ(DebugOverlayScale, 1.5f);
        EXPECT_EQ(DebugOverlayAlpha, 0.25f);
    }
    // Every argument readable: the call takes effect.
    Discard(CallBuiltin("show_debug_overlay", {Bool(true), Bool(false), Num(2), Num(0.5)}));
    EXPECT_EQ(DebugOverlayFlags & kOpen, kOpen);
    EXPECT_EQ(DebugOverlayCollapsedFlags & kFps, 0u);
    EXPECT_EQ(DebugOverlayScale, 2.0f);
    EXPECT_EQ(DebugOverlayAlpha, 0.5f);
    DebugOverlayScale = 1.0f;
}

}  // namespace
