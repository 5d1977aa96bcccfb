// Debug view controls edited as a player edits them: a value typed into a
// widget's text field (ctrl+click), the variable read back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Check24Dbg_TypedValues : OverlayGameTest {
    // Ctrl+click at a point: the widget there opens its text field.
    static void CtrlClick(int32_t x, int32_t y)
    {
        IO_OnKeyDown(kKeyCtrl, 0, false);
        Click(x, y);
        IO_OnKeyUp(kKeyCtrl, 0);
        Step(1);
    }
    static double Global(const char* name)
    {
        RValue v = CallBuiltin("variable_global_get", {Str(name)});
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    }
    // Where a ctrl+click opens the text field of the first widget right of
    // fromX in the view's rows: false when none does.
    static bool FindField(int32_t fromX, int32_t* x, int32_t* y)
    {
        for (*y = 40; *y < 120; *y += 4) {
            for (*x = fromX; *x < fromX + 48; *x += 8) {
                CtrlClick(*x, *y);
                if (ImGui::GetIO().WantTextInput) return true;
            }
        }
        return false;
    }
    // Replaces the open field's text by the typed text and confirms it.
    static void Enter(const char* text)
    {
        for (int i = 0; i < 8; ++i) Press(0x08);  // backspace
        Type(text);
        Press(kKeyEnter);
    }
};

// The colour editor's red, green and blue fields take any number typed into
// them. A component below 0 was converted to an unsigned byte directly
// (undefined, and the end of the game under the sanitizer); one past 255 lost
// its high bits (300 wrote a dark red of 44). Each is now held inside 0 to
// 255; the alpha the variable held stays.
TEST_F(Check24Dbg_TypedValues, ColourComponentsTypedPastTheByteRangeAreHeldInside)
{
    Discard(CallBuiltin("variable_global_set", {Str("tint"), Num(0x800000ffu)}));  // red, alpha 128
    Discard(CallBuiltin("dbg_view", {Str("Colours"), testval::Bool(true), Num(0), Num(30), Num(500), Num(300)}));
    Discard(CallBuiltin("dbg_colour", {CallBuiltin("ref_create", {GlobalScope(), Str("tint")})}));
    ShowOverlay(true);
    Step(3);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindField(250, &x, &y)) << "the red field of the colour editor";
    Press(kKeyEnter);
    struct Case {
        const char* typed;
        uint32_t red;
    };
    for (const Case& c : {Case{"-5", 0}, Case{"300", 255}, Case{"17", 17}, Case{"-300", 0}}) {
        CtrlClick(x, y);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput) << c.typed;
        Enter(c.typed);
        const auto tint = static_cast<uint32_t>(Global("tint"));
        EXPECT_EQ(tint & 0xffu, c.red) << c.typed;
        EXPECT_EQ(tint >> 24, 0x80u) << c.typed;
        EXPECT_EQ(tint & 0xffff00u, 0u) << c.typed;
    }
}

}  // namespace
