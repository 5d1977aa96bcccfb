// Clipboard text through the built-in table is well-formed UTF-8 both ways,
// as the system's conversion to UTF-16 and back leaves it: a malformed
// sequence the game puts there, or another program left there, reads back
// as U+FFFD, and well-formed text of every length of character is kept as
// it is.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"

namespace Ck38Win {

using testval::Str;

class Ck38WinClipboard : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("clipboard_set_text") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    static std::string Text()
    {
        RValue r = CallBuiltin("clipboard_get_text", {});
        std::string text = r.pRefString && r.pRefString->text ? r.pRefString->text : "";
        RValue_Free(&r);
        return text;
    }
};

#define CK38WIN_FFFD "\xEF\xBF\xBD"

struct Ck38WinClipCase {
    const char* what;
    const char* given;
    const char* read;
};

const Ck38WinClipCase kCk38WinClipCases[] = {
    {"well-formed text of each length", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"a byte that begins nothing",
     "a\xFF"
     "b",
     "a" CK38WIN_FFFD "b"},
    {"a stray continuation byte", "\x80x", CK38WIN_FFFD "x"},
    {"a lead without its continuation", "\xC3(", CK38WIN_FFFD "("},
    {"a character cut off at the end", "ok\xE2\x82", "ok" CK38WIN_FFFD},
    {"an overlong form", "\xC0\xAF", CK38WIN_FFFD CK38WIN_FFFD},
    {"a surrogate half", "\xED\xA0\x80", CK38WIN_FFFD CK38WIN_FFFD CK38WIN_FFFD},
    {"a code past U+10FFFF", "\xF4\x90\x80\x80", CK38WIN_FFFD CK38WIN_FFFD CK38WIN_FFFD CK38WIN_FFFD},
};

TEST_F(Ck38WinClipboard, TextIsWellFormedBothWays)
{
    for (const Ck38WinClipCase& c : kCk38WinClipCases) {
        SCOPED_TRACE(c.what);
        // Put there by the game.
        CallBuiltin("clipboard_set_text", {Str(c.given)});
        EXPECT_EQ(CallBuiltinResult("clipboard_has_text", {}), 1);
        EXPECT_EQ(Text(), c.read);
        // Left there by another program.
        ASSERT_EQ(SDL_SetClipboardText(c.given), 0) << SDL_GetError();
        EXPECT_EQ(Text(), c.read);
    }
    // The empty text still empties the clipboard.
    CallBuiltin("clipboard_set_text", {Str("")});
    EXPECT_EQ(CallBuiltinResult("clipboard_has_text", {}), 0);
    EXPECT_EQ(Text(), "");
}

}  // namespace Ck38Win
