// Debug view controls whose reads raise script errors, drawn by the runner's
// frames with the overlay shown, as game code makes them.
#include <gtest/gtest.h>

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct DbgCheck13Views : OverlayGameTest {
    static RValue Held(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static RValue GlobalSelf()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Let(RValue r) { RValue_Release(&r); }
    static DebugRef* RefOf(const RValue& handle) { return Ref_Get(static_cast<int32_t>(handle.bits & 0xffffffffu)); }
};

// An element of a variable that holds no array ("hp[2]" while hp is still a
// number) raises "trying to index a variable which is not an array" when it
// is read. A control on it, or on a reference that takes its index from it,
// is drawn as a read that failed: the read's error used to leave the
// overlay's frame and end the game.
TEST_F(DbgCheck13Views, ControlsOnAReadThatRaisesAreDrawnAsFailedReads)
{
    const char* controls[] = {"dbg_watch",   "dbg_text",     "dbg_slider",    "dbg_slider_int", "dbg_checkbox",
                              "dbg_colour",  "dbg_text_input", "dbg_drop_down", "dbg_button",     "dbg_sprite"};
    for (const bool keyed : {false, true}) {
        for (const char* control : controls) {
            SCOPED_TRACE(std::string(control) + (keyed ? " indexed by the reference" : ""));
            DebugView_Reset();
            Let(CallBuiltin("variable_global_set", {Str("hp"), Num(10)}));
            Let(CallBuiltin("variable_global_set", {Str("lives"), CallBuiltin("array_create", {Num(3), Num(4)})}));
            RValue element = CallBuiltin("ref_create", {GlobalSelf(), Str("hp"), Num(2)});
            ASSERT_EQ(KindOf(&element), static_cast<uint32_t>(VALUE_REF));
            RValue ref = keyed ? CallBuiltin("ref_create", {GlobalSelf(), Str("lives"), Held(element)}) : Held(element);
            EXPECT_EQ(ReportedScriptError([&] { EXPECT_EQ(DebugView_WatchText(RefOf(ref)), "Unable to evaluate"); }), "");
            Let(CallBuiltin("dbg_view", {Str("Stats"), testval::Bool(true), Num(10), Num(30), Num(400), Num(300)}));
            const std::string name = control;
            if (name == "dbg_text") Let(CallBuiltin("dbg_text", {Held(ref)}));
            else if (name == "dbg_button") Let(CallBuiltin("dbg_button", {Str("Heal"), Held(ref)}));
            else if (name == "dbg_drop_down") Let(CallBuiltin("dbg_drop_down", {Held(ref), Str("Low,High")}));
            else if (name == "dbg_sprite") Let(CallBuiltin("dbg_sprite", {Held(ref), Held(ref)}));
            else Let(CallBuiltin(control, {Held(ref)}));
            ASSERT_EQ(DebugView_List().size(), 1u);
            ASSERT_EQ(DebugView_List()[0]->sections.size(), 1u);
            ASSERT_EQ(DebugView_List()[0]->sections[0]->controls.size(), 1u);
            ShowOverlay(true);
            DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
            const std::string error = ReportedScriptError([] {
                for (int i = 0; i < 3; ++i) EXPECT_TRUE(Run_Step()) << "frame " << i;
            });
            EXPECT_EQ(error, "");
            // The section's copy leaves the member out, as for any read that fails.
            std::string copied;
            EXPECT_EQ(ReportedScriptError([&] { copied = DebugView_List()[0]->sections[0]->CopyText(); }), "");
            EXPECT_EQ(copied, "{\n}");
            RValue hp = CallBuiltin("variable_global_get", {Str("hp")});
            EXPECT_EQ(RValue_AsReal(&hp), 10) << "the variable was written";
            RValue_Release(&hp);
            RValue_Release(&ref);
            RValue_Release(&element);
        }
    }
}

// Typed text that the console line completes with Tab: the popup of names
// opens with the game's own names among them.
void DbgCheck13_TypeAndComplete(const char* word)
{
    for (const char* c = word; *c; ++c) IO_OnChar(static_cast<uint8_t>(*c));
    OverlayGameTest::Step(1);
    IO_OnKeyDown(0x09, 0, false);  // Tab
    OverlayGameTest::Step(1);
    IO_OnKeyUp(0x09, 0);
    OverlayGameTest::Step(2);
}

// The console's completion popup, open when a game ends, held the names of
// that game's objects and strings: the next game run in the same process
// (a follow-on pass) drew them from freed memory when its Log window opened.
// Each pass starts with the console line empty and no popup.
TEST_F(DbgCheck13Views, ConsoleCompletionsDoNotOutliveTheirGame)
{
    Let(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the console line has no focus";
    DbgCheck13_TypeAndComplete("obj_pro");
    ASSERT_NE(ImGui::FindWindowByName("input_popup"), nullptr) << "no completion popup";
    ASSERT_TRUE(ImGui::FindWindowByName("input_popup")->Active) << "the completion popup is not shown";
    TearDown();
    SetUp();
    ASSERT_FALSE(HasFatalFailure());
    Let(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    const ImGuiWindow* popup = ImGui::FindWindowByName("input_popup");
    EXPECT_TRUE(popup == nullptr || !popup->Active) << "the last game's completions are shown";
    // The line starts empty: a name typed and entered runs on its own.
    consoles.error.m_text.clear();
    for (const char* c = "string_length abc"; *c; ++c) IO_OnChar(static_cast<uint8_t>(*c));
    Step(1);
    IO_OnKeyDown(0x0D, 0, false);
    Step(1);
    IO_OnKeyUp(0x0D, 0);
    Step(1);
    const std::string log = consoles.error.Text();
    EXPECT_NE(log.find(">string_length abc\n3\n"), std::string::npos) << log;
}

}  // namespace
