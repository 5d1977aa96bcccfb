// Input faults found from outside: keys, text and buttons fed through the
// window as SDL gives them, one input step per frame, read back through the
// built-ins and the variables' accessors.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "InputTestSupport.h"
#include "input/IO_Main.h"
#include "input/IO_State.h"

namespace {

struct Audit19InKeys : InputWindow {
    static void Audit19In_Type(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    }
};

// Text typed before the process's first step (while the game starts up) is
// replaced by the frame's empty string at that step; the length goes with
// it, so what is typed afterwards is seen, and Backspace takes it again.
TEST_F(Audit19InKeys, TextTypedBeforeTheFirstStepLeavesNoHiddenLength)
{
    IO_ResetFirstStep();
    Audit19In_Type("abc");
    ProcessMessages();
    IO_StartStep();
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(g_IO.keyboardStringLength, 0);
    Audit19In_Type("xy");
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "xy");
    Push(Key(true, SDL_SCANCODE_BACKSPACE));
    Push(Key(false, SDL_SCANCODE_BACKSPACE));
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
}

}  // namespace
