// Debug view controls whose value or label is one very long line: the
// overlay draws them and holds room for what a window can show, not for the
// whole line.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"

namespace Ck45DbgViewText {

using namespace overlaygame;
using testval::Bool;
using testval::Num;
using testval::Str;

constexpr size_t kLongLine = 2000000;
// Far more than any window of the test shows, far less than the long line's room.
constexpr int kRoomShown = 200000;

struct Ck45DbgViewText : OverlayGameTest {
    // The most vertices any draw list of the last frame has room for.
    static int LargestVertexRoom()
    {
        const ImDrawData* data = ImGui::GetDrawData();
        int most = 0;
        for (int l = 0; data && l < data->CmdListsCount; ++l)
            most = std::max(most, data->CmdLists[l]->VtxBuffer.Capacity);
        return most;
    }
    static RValue GlobalRef(const char* name) { return CallBuiltin("ref_create", {GlobalScope(), Str(name)}); }
};

// The widget library made room for four vertices per byte of every line it
// drew and kept it: a value or label of a few million bytes held hundreds of
// megabytes, and one of a few hundred million crashed the game.
TEST_F(Ck45DbgViewText, ALongLineIsDrawnWithRoomForWhatShows)
{
    const std::string line(kLongLine, 'w');
    std::string wide = "a";  // two-byte characters after one byte: no cut falls between characters
    while (wide.size() < kLongLine) wide += "\xc3\xa9";
    const std::string lines = "first\n" + line + "\nlast";
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"watch of a value", [&] { Discard(CallBuiltin("dbg_watch", {GlobalRef("ck45_line")})); }},
        {"watch of two-byte characters", [&] { Discard(CallBuiltin("dbg_watch", {GlobalRef("ck45_wide")})); }},
        {"watch of a long line among short ones",
         [&] { Discard(CallBuiltin("dbg_watch", {GlobalRef("ck45_lines")})); }},
        {"text of a value", [&] { Discard(CallBuiltin("dbg_text", {GlobalRef("ck45_line")})); }},
        {"static text", [&] { Discard(CallBuiltin("dbg_text", {Str(line.c_str())})); }},
        {"button label",
         [&] {
             Discard(
                 CallBuiltin("variable_global_set", {Str("ck45_fn"), Num(Function_FindBuiltin("show_debug_message"))}));
             Discard(CallBuiltin("dbg_button", {Str(line.c_str()), GlobalRef("ck45_fn")}));
         }},
        {"slider label",
         [&] {
             Discard(CallBuiltin("dbg_slider", {GlobalRef("ck45_n"), Num(0), Num(9), Str(line.c_str())}));
         }},
        {"drop-down name chosen",
         [&] {
             Discard(CallBuiltin("dbg_drop_down", {GlobalRef("ck45_n"), Str(("B," + line).c_str())}));
         }},
        {"drop-down value chosen, named by its text",
         [&] {
             RValue values = CallBuiltin("array_create", {Num(1), Str(line.c_str())});
             Discard(CallBuiltin("dbg_drop_down", {GlobalRef("ck45_n"), values}));
         }},
        {"view title",
         [&] {
             Discard(CallBuiltin("dbg_view", {Str(line.c_str()), Bool(true), Num(10), Num(30), Num(300), Num(150)}));
         }},
        {"section title", [&] { Discard(CallBuiltin("dbg_section", {Str(line.c_str())})); }},
    };
    Discard(CallBuiltin("variable_global_set", {Str("ck45_line"), Str(line.c_str())}));
    Discard(CallBuiltin("variable_global_set", {Str("ck45_wide"), Str(wide.c_str())}));
    Discard(CallBuiltin("variable_global_set", {Str("ck45_lines"), Str(lines.c_str())}));
    Discard(CallBuiltin("variable_global_set", {Str("ck45_n"), Num(1)}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugView_Reset();
        Discard(CallBuiltin("dbg_view", {Str("Long"), Bool(true), Num(10), Num(30), Num(300), Num(150)}));
        c.make();
        Discard(CallBuiltin("dbg_watch", {GlobalRef("ck45_n"), Str("after")}));
        Step(3);
        ASSERT_NE(ImGui::GetDrawData(), nullptr);
        EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
        EXPECT_LT(LargestVertexRoom(), kRoomShown);
    }
    // What the views read is the whole value.
    RValue ref = GlobalRef("ck45_lines");
    EXPECT_EQ(DebugView_WatchText(Ref_Get(static_cast<int32_t>(ref.bits & 0xffffffffu))), lines);
    RValue_Release(&ref);
}

}  // namespace Ck45DbgViewText
