// A debug view's text field edited by the user on a variable whose text is
// not all characters the widget library holds: what is typed lands in the
// variable whole, after the text as the field showed it.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"

namespace Ck38DView {

using namespace overlaygame;
using testval::Num;
using testval::Str;

constexpr int32_t kKeyEnd = 0x23;

struct Ck38DViewTextField : OverlayGameTest {
    static std::string GlobalText(const char* name)
    {
        RValue v = CallBuiltin("variable_global_get", {Str(name)});
        const char* text = KindOf(&v) == VALUE_STRING ? RValue_GetText(&v) : nullptr;
        std::string out = text ? text : "<not a string>";
        RValue_Release(&v);
        return out;
    }
    // A view of one text field on the global, taken up with a click: false
    // when no field is under the pointer.
    bool OpenField(const char* name)
    {
        Discard(CallBuiltin("dbg_view", {Str(name), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)}));
        Discard(CallBuiltin("dbg_text_input", {CallBuiltin("ref_create", {GlobalScope(), Str(name)})}));
        ShowOverlay(true);
        DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
        for (int32_t y = 32; y < 180; y += 3) {
            IO_OnMouseMove(240, y);
            Step(1);
            if (ImGui::GetMouseCursor() != ImGuiMouseCursor_TextInput) continue;
            Click(240, y);
            return ImGui::GetIO().WantTextInput;
        }
        return false;
    }
};

// A byte that starts no character took the bytes after it into one
// replacement character in the field while the field counted the text's
// bytes as given: the first edit wrote the text cut short by the
// difference, the typed character lost and the replacement character cut in
// two. Each such byte is now a replacement character of its own, and the
// typed text follows the rest.
TEST_F(Ck38DViewTextField, TypingAfterTextThatIsNoUtf8KeepsWhatWasTyped)
{
    const std::string kReplacement = "\xef\xbf\xbd";
    struct Case {
        const char* name;
        std::string text, written;
    };
    const Case cases[] = {
        {"cut_at_end", "ab\xc3", "ab" + kReplacement + "YZ"},
        {"bad_in_middle", "a\xc3Zb", "a" + kReplacement + "ZbYZ"},
        {"stray_bytes", "\xff\xfeok", kReplacement + kReplacement + "okYZ"},
        {"past_16_bits", "go \xf0\x9f\x98\x80!", "go " + kReplacement + "!YZ"},
        {"plain", "abc", "abcYZ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Discard(CallBuiltin("variable_global_set", {Str(c.name), Str(c.text.c_str())}));
        ASSERT_TRUE(OpenField(c.name));
        EXPECT_EQ(GlobalText(c.name), c.text) << "taken up without an edit";
        Press(kKeyEnd);
        Type("Y");
        Type("Z");
        Press(kKeyEnter);
        EXPECT_EQ(GlobalText(c.name), c.written);
        DebugView_Reset();
        Step(2);
    }
}

}  // namespace Ck38DView
