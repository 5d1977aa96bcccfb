// The overlay's text fields and the system clipboard: a line copied in the
// console's input with Ctrl+C is what clipboard_get_text then gives, and a
// text put there with clipboard_set_text is what Ctrl+V pastes.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;
using testval::Str;

struct Check24Dbg_Clipboard : OverlayGameTest {
    // Ctrl held around a key.
    static void Chord(int32_t vk)
    {
        IO_OnKeyDown(kKeyCtrl, 0, false);
        Step(1);
        Press(vk);
        IO_OnKeyUp(kKeyCtrl, 0);
        Step(1);
    }
    static std::string SystemClipboard()
    {
        RValue t = CallBuiltin("clipboard_get_text", {});
        std::string out = KindOf(&t) == VALUE_STRING ? RValue_GetText(&t) : "<no text>";
        RValue_Release(&t);
        return out;
    }
};

// The widget library kept copied text to itself: Ctrl+C in the console left
// the system clipboard as it was, and Ctrl+V pasted only what the library
// itself had copied, never what the game or another program put there.
TEST_F(Check24Dbg_Clipboard, ConsoleCopyAndPasteUseTheSystemClipboard)
{
    Discard(CallBuiltin("clipboard_set_text", {Str("before")}));
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    Type("show_debug_message copied");
    Chord(kKeyA);
    Chord(kKeyC);
    EXPECT_EQ(SystemClipboard(), "show_debug_message copied");

    Discard(CallBuiltin("clipboard_set_text", {Str("show_debug_message pasted")}));
    Chord(kKeyA);
    Chord(kKeyV);
    consoles.release.m_text.clear();
    Press(kKeyEnter);
    EXPECT_EQ(std::string(consoles.release.Text()), "pasted\n");
}

}  // namespace
