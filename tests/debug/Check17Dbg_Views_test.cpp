// The debug views' text field as game code and a user drive it: a field
// taken up with the pointer and left untouched, on texts the widget library
// holds in its own way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check17DbgViews : OverlayGameTest {
    static void Drop(RValue r) { RValue_Release(&r); }
    static std::string GlobalText(const char* name)
    {
        RValue v = CallBuiltin("variable_global_get", {Str(name)});
        const char* text = KindOf(&v) == VALUE_STRING ? RValue_GetText(&v) : nullptr;
        std::string out = text ? text : "<not a string>";
        RValue_Release(&v);
        return out;
    }
    // A view holding one text field on global name, the field taken up with
    // a click; -1 when no field was found under the pointer.
    int32_t OpenField(const char* name, const std::string& text)
    {
        Drop(CallBuiltin("variable_global_set", {Str(name), Str(text.c_str())}));
        RValue global;
        RValue_InitUndefined(&global);
        global.kind = VALUE_STRUCT;
        global.pObj = g_pGlobalObject;
        RValue ref = CallBuiltin("ref_create", {global, Str(name)});
        Drop(CallBuiltin("dbg_view", {Str(name), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)}));
        Drop(CallBuiltin("dbg_text_input", {ref, Str(name)}));
        ShowOverlay(true);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
        for (int32_t y = 32; y < 180; y += 3) {
            IO_OnMouseMove(240, y);
            Step(1);
            if (ImGui::GetMouseCursor() != ImGuiMouseCursor_TextInput) continue;
            ImGui::GetIO().MouseDoubleClickTime = 0;  // each click a click of its own
            IO_OnMouseDown(1, 240, y);
            Step(1);
            IO_OnMouseUp(1, 240, y);
            Step(3);
            return y;
        }
        return -1;
    }
};

// A field clicked into and left alone wrote the widget library's own form of
// the text into the variable, in every frame it stayed active: bytes that
// are no UTF-8 and characters past 16 bits became replacement characters,
// and a text longer than the field's 1,023 bytes was cut there. The variable
// keeps its text until the user edits it; an edit is still written.
TEST_F(Check17DbgViews, AFieldTakenUpWithoutAnEditLeavesItsTextAsItWas)
{
    std::string euros;
    for (int32_t i = 0; i < 500; ++i) euros += "\xe2\x82\xac";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no_utf8", "ab\xff\xfe\xc3"},
        {"emoji", "go \xf0\x9f\x98\x80!"},
        {"long", euros},
        {"cut", std::string(1022, 'a') + "\xe2\x82\xac" + "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(OpenField(c.name, c.text), 0);
        EXPECT_EQ(GlobalText(c.name), c.text);
    }

    ASSERT_GE(OpenField("typed", "abc"), 0);
    DebugOverlay_AddInputChar('z');
    Step(2);
    const std::string typed = GlobalText("typed");
    EXPECT_EQ(typed.size(), 4u) << typed;
    EXPECT_NE(typed.find('z'), std::string::npos) << typed;
}

}  // namespace
