// The debug views and the overlay's windows driven from outside: built-ins
// called as game code calls them, frames drawn by the runner, and what the
// widget library was given to draw read back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/GC.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "runner/Run_Main.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct OverlayWinCheck : OverlayGameTest {
    static RValue Copy(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static RValue Global()
    {
        RValue g;
        RValue_InitUndefined(&g);
        g.kind = VALUE_STRUCT;
        g.pObj = g_pGlobalObject;
        return g;
    }
    static void Drop(RValue r) { RValue_Release(&r); }
    static void SetGlobal(const char* name, RValue value) { Drop(CallBuiltin("variable_global_set", {Str(name), value})); }
    // A frame drawn with only the menu bar and the views open; the vertices the library was given.
    static int32_t DrawnVertices()
    {
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
        Step(2);
        return ImGui::GetDrawData() ? ImGui::GetDrawData()->TotalVtxCount : -1;
    }
};

// A sprite preview is a label-and-widget control: its label is drawn in the
// first column, whether or not its references read.
TEST_F(OverlayWinCheck, SpritePreviewShowsItsLabel)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0xFF0000FFu);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    SetGlobal("ship", Num(Sprite_Add(sprite)));
    SetGlobal("ship_frame", Num(0));
    SetGlobal("no_sprite", Str("none"));
    const struct {
        const char* variable;
        const char* what;
    } cases[] = {{"ship", "a sprite that reads"}, {"no_sprite", "a sprite reference that does not read"}};
    ShowOverlay(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DebugView_Reset();
        Drop(CallBuiltin("dbg_view", {Str("Preview"), testval::Bool(true), Num(10), Num(30), Num(400), Num(200)}));
        Drop(CallBuiltin("dbg_sprite", {CallBuiltin("ref_create", {Global(), Str(c.variable)}),
                                        CallBuiltin("ref_create", {Global(), Str("ship_frame")}), Str("")}));
        ASSERT_EQ(DebugView_List().back()->sections.back()->controls.size(), 1u);
        DBGControl* preview = DebugView_List().back()->sections.back()->controls.back();
        const int32_t unlabelled = DrawnVertices();
        preview->label = "MMMMMMMM";
        const int32_t labelled = DrawnVertices();
        EXPECT_GE(labelled - unlabelled, 8 * 4) << "the eight glyphs of the label were not drawn";
    }
}

// A button made from a method runs it as a call of that method does: with
// the instance or struct the method is bound to as self.
TEST_F(OverlayWinCheck, ButtonRunsAMethodOnItsBoundSelf)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    RValue copier = CallBuiltin("method", {Copy(inst), Num(Function_FindBuiltin("instance_copy"))});
    ASSERT_EQ(KindOf(&copier), static_cast<uint32_t>(VALUE_STRUCT));
    Drop(CallBuiltin("dbg_view", {Str("Tools"), testval::Bool(true), Num(10), Num(30), Num(300), Num(200)}));
    Drop(CallBuiltin("dbg_button", {Str("Copy me"), Copy(copier), Num(200), Num(60)}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    Step(2);
    const auto count = [] {
        RValue n = CallBuiltin("instance_number", {Num(0)});
        const double v = RValue_AsReal(&n);
        RValue_Release(&n);
        return v;
    };
    ASSERT_EQ(count(), 1);
    const std::string error = ReportedScriptError([] {
        Click(60, 110);
        Step(2);
    });
    EXPECT_EQ(error, "");
    EXPECT_EQ(DebugButton_PendingActions(), 0);
    EXPECT_EQ(count(), 2) << "the method did not run on the instance it is bound to";
    RValue_Release(&copier);
    RValue_Release(&inst);
}

// A struct pasted into an element of a long-lived array through a reference
// is held by that array: collections of the young generation afterwards keep
// it whole (the store did not tell the collector the array holds it, and the
// struct was freed while the array still named it).
TEST_F(OverlayWinCheck, ValuePastedIntoAnArrayElementSurvivesCollections)
{
    RValue slots = CallBuiltin("array_create", {Num(2), Num(0)});
    SetGlobal("slots", Copy(slots));
    RValue_Release(&slots);
    for (int i = 0; i < 4; ++i) GC_Collect();  // the array is old now
    RValue first = CallBuiltin("ref_create", {CallBuiltin("ref_create", {Global(), Str("slots")}), Num(0)});
    Drop(CallBuiltin("dbg_section", {Str("Slots")}));
    Drop(CallBuiltin("dbg_text_input", {Copy(first)}));
    const DBGSection* section = DebugView_List().back()->sections.back();
    section->PasteText("{\"slots\": {\"hp\": 5, \"name\": \"abc\"}}");
    const DebugRef* ref = Ref_Get(static_cast<int32_t>(first.bits & 0xffffffffu));
    ASSERT_EQ(DebugView_WatchText(ref), "{ hp : 5, name : \"abc\" }");
    for (int i = 0; i < 4; ++i) GC_CollectGenerations(0);
    GC_CollectGenerations(1);
    EXPECT_EQ(DebugView_WatchText(ref), "{ hp : 5, name : \"abc\" }");
    RValue held = CallBuiltin("variable_global_get", {Str("slots")});
    RValue element = CallBuiltin("array_get", {Copy(held), Num(0)});
    RValue hp = CallBuiltin("variable_struct_get", {Copy(element), Str("hp")});
    EXPECT_EQ(RValue_AsReal(&hp), 5);
    for (RValue* v : {&hp, &element, &held, &first}) RValue_Release(v);
}

void TypeLine(const char* line)
{
    for (const char* c = line; *c; ++c) IO_OnChar(static_cast<uint8_t>(*c));
    OverlayGameTest::Step(1);
    IO_OnKeyDown(0x0D, 0, false);  // Enter
    OverlayGameTest::Step(1);
    IO_OnKeyUp(0x0D, 0);
    OverlayGameTest::Step(1);
}

// A built-in variable whose read raises an error, typed alone in the console,
// prints the error like a failed call: the frame and the game go on and the
// console takes the next line. The error used to leave the overlay's frame
// and end the game.
TEST_F(OverlayWinCheck, ConsoleVariableWhoseReadFailsPrintsTheError)
{
    Drop(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the console line has no focus";
    consoles.error.m_text.clear();
    TypeLine("argument");
    EXPECT_TRUE(Run_Step());
    TypeLine("string_length abc");
    const std::string log = consoles.error.Text();
    EXPECT_NE(log.find(">argument\nERROR : illegal access of argument"), std::string::npos) << log;
    EXPECT_NE(log.find(">string_length abc\n3\n"), std::string::npos) << log;
}

// The overlay's windows start with a background alpha of 0.8 (the "Alpha"
// menu's middle item): the Log window's background is drawn at that alpha.
// Nothing in this program sets the alpha before, so this is the start value.
TEST_F(OverlayWinCheck, WindowsStartWithABackgroundAlphaOfPointEight)
{
    Drop(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;
    Step(3);
    const ImGuiWindow* log = ImGui::FindWindowByName("console");
    ASSERT_NE(log, nullptr);
    const ImU32 background = ImGui::GetColorU32(ImGuiCol_WindowBg) & 0x00ffffffu;
    int found = 0;
    for (const ImDrawVert& v : log->DrawList->VtxBuffer) {
        if ((v.col & 0x00ffffffu) != background) continue;
        ++found;
        EXPECT_EQ(v.col >> 24, 204u) << "background alpha " << (v.col >> 24) / 255.0;
        break;
    }
    EXPECT_EQ(found, 1) << "no background vertex in the Log window";
}

// A value the variable refuses, typed into a text field or pasted into a
// section, is reported on the console and leaves the variable as it was: the
// frame and the game go on. The write's script error used to leave the
// overlay's frame and end the game.
TEST_F(OverlayWinCheck, RefusedWritesAreReportedAndTheGameGoesOn)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(33), Num(44), Num(0), Num(0)});
    RValue x = CallBuiltin("ref_create", {Copy(inst), Str("x")});
    RValue object = CallBuiltin("ref_create", {Copy(inst), Str("object_index")});  // read-only
    Drop(CallBuiltin("dbg_view", {Str("Edit"), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)}));
    Drop(CallBuiltin("dbg_text_input", {Copy(object), Str("object")}));
    Drop(CallBuiltin("dbg_slider", {Copy(x), Num(0), Num(100), Str("x")}));
    const DBGSection* section = DebugView_List().back()->sections.back();
    const auto read = [&](const char* name) {
        RValue v = CallBuiltin("variable_instance_get", {Copy(inst), Str(name)});
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    };
    consoles.error.m_text.clear();
    EXPECT_EQ(ReportedScriptError([&] { section->PasteText("{\"x\": \"left\"}"); }), "");
    EXPECT_EQ(read("x"), 33);
    EXPECT_NE(std::string(consoles.error.Text()).find("ERROR : unable to convert string \"left\" to number"),
              std::string::npos)
        << consoles.error.Text();

    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    Step(2);
    int32_t fieldY = -1;
    for (int32_t y = 32; y < 180 && fieldY < 0; y += 3) {
        IO_OnMouseMove(240, y);
        Step(1);
        if (ImGui::GetMouseCursor() == ImGuiMouseCursor_TextInput) fieldY = y;
    }
    ASSERT_GE(fieldY, 0) << "no text field under the pointer";
    IO_OnMouseDown(1, 240, fieldY);
    Step(1);
    IO_OnMouseUp(1, 240, fieldY);
    Step(1);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    consoles.error.m_text.clear();
    IO_OnChar('7');
    Step(1);
    EXPECT_TRUE(Run_Step());
    EXPECT_EQ(read("object_index"), 0);
    EXPECT_NE(std::string(consoles.error.Text()).find("ERROR : unable to set built in variable object_index"),
              std::string::npos)
        << consoles.error.Text();
    for (RValue* v : {&object, &x, &inst}) RValue_Release(v);
}

// A watched struct whose own toString raises a script error shows "Unable to
// evaluate", as a value that cannot be read does; the error used to leave the
// overlay's frame and end the game.
TEST_F(OverlayWinCheck, WatchOfAStructWhoseToStringFailsIsUnableToEvaluate)
{
    RValue faulty = CallBuiltin("json_parse", {Str("{\"a\": 1}")});
    SetGlobal("faulty", Copy(faulty));
    // instance_copy bound to a struct refuses to run: "source is not an instance".
    Drop(CallBuiltin("variable_struct_set", {Copy(faulty), Str("toString"),
                                             CallBuiltin("method", {Copy(faulty), Num(Function_FindBuiltin("instance_copy"))})}));
    RValue ref = CallBuiltin("ref_create", {Global(), Str("faulty")});
    Drop(CallBuiltin("dbg_watch", {Copy(ref)}));
    Drop(CallBuiltin("dbg_text_input", {Copy(ref)}));
    EXPECT_EQ(DebugView_WatchText(Ref_Get(static_cast<int32_t>(ref.bits & 0xffffffffu))), "Unable to evaluate");
    ShowOverlay(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Run_Step()) << "frame " << i;
    RValue_Release(&ref);
    RValue_Release(&faulty);
}

}  // namespace
