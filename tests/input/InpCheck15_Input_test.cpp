// Input faults found from outside through the window's events, one input
// step per frame, and the accessors the built-in variables read.
#include <cstdio>
#include <string>

#include "InputTestSupport.h"
#include "input/IO_State.h"

namespace {

struct InpCheck15Input : InputWindow {
    static void InpCheck15_Type(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    }
    static void InpCheck15_Tap(SDL_Scancode sc)
    {
        Push(Key(true, sc));
        Push(Key(false, sc));
    }
};

// A keyboard string at the length where the next typed character starts it
// again: Backspace takes only its last character, and Enter, Tab and Escape
// (stored as nothing) leave it whole; only a stored character restarts it.
TEST_F(InpCheck15Input, KeysThatStoreNothingLeaveAFullKeyboardStringWhole)
{
    const std::string full(IO_KEYBOARD_STRING_MAX - 2, 'a');
    struct Case {
        SDL_Scancode key;
        std::string expected;
    };
    const Case cases[] = {
        {SDL_SCANCODE_BACKSPACE, full},
        {SDL_SCANCODE_RETURN, full + "b"},
        {SDL_SCANCODE_TAB, full + "b"},
        {SDL_SCANCODE_ESCAPE, full + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        IO_SetKeyboardString(full.c_str());
        InpCheck15_Type("b");
        Step();
        ASSERT_EQ(g_IO.keyboardStringLength, IO_KEYBOARD_STRING_MAX - 1);
        InpCheck15_Tap(c.key);
        Step();
        // Compared whole, shown by its length and end (a thousand characters long).
        const std::string now = IO_GetKeyboardString();
        EXPECT_TRUE(now == c.expected) << now.size() << " characters ending " << now.substr(now.size() - 2);
        EXPECT_EQ(g_IO.keyboardStringLength, static_cast<int32_t>(c.expected.size()));
    }
    // A character typed there still starts the string again from the last one.
    IO_SetKeyboardString((full + "b").c_str());
    InpCheck15_Type("c");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "bc");
}

}  // namespace
