// Keyboard and text input fed through the window as SDL gives it, one
// input step per frame, read back through the built-ins and variables.
#include <SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "input/Function_Input.h"
#include "input/IO_Main.h"
#include "input/IO_State.h"

namespace {

using testval::Num;

struct Check17Keys : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        for (auto rows : {IO_InteractionRows, IO_ZabroRows}) {
            int32_t count = 0;
            const BuiltinFunctionRow* r = rows(&count);
            for (int32_t i = 0; i < count; ++i) Function_Add(r[i].name, r[i].fn, r[i].argc);
        }
    }
    void TearDown() override
    {
        Function_Free();
        InputWindow::TearDown();
    }
    static double Check17_Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0.0;  // built-ins with no result too
        RValue_Release(&r);
        return v;
    }
};

// A keyboard string assigned text with codes that have no UTF-8 form (a
// surrogate half, codes past U+10FFFF) keeps only what it shows: a
// backspace typed after it takes the last character seen.
TEST_F(Check17Keys, AssignedStringKeepsOnlyShownCharacters)
{
    for (const char* text : {"ab\xED\xA0\x80", "ab\xF7\xBF\xBF\xBF", "a\xF4\x90\x80\x80" "b"}) {
        IO_SetKeyboardString(text);
        EXPECT_STREQ(IO_GetKeyboardString(), "ab");
        EXPECT_EQ(g_IO.keyboardStringLength, 2);
        Push(Key(true, SDL_SCANCODE_BACKSPACE));
        Push(Key(false, SDL_SCANCODE_BACKSPACE));
        Step();
        EXPECT_STREQ(IO_GetKeyboardString(), "a") << "after " << testing::PrintToString(text);
    }
}

// Two keys the map sends to one code (an alias of an arrow key, a key sent to
// another that keeps its own code): the code stays held while either is
// down, and is released once, with the last of them.
TEST_F(Check17Keys, ACodeTwoKeysGoToStaysHeldUntilBothAreUp)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> map;
        SDL_Scancode first, second;
        int32_t code;
    };
    const Case cases[] = {
        {"A as Left", {{'A', 37}}, SDL_SCANCODE_LEFT, SDL_SCANCODE_A, 37},
        {"Left as A, then A", {{37, 'A'}}, SDL_SCANCODE_LEFT, SDL_SCANCODE_A, 'A'},
        {"A and B both as C", {{'A', 'C'}, {'B', 'C'}}, SDL_SCANCODE_A, SDL_SCANCODE_B, 'C'},
        {"A and B swapped, C as B", {{'A', 'B'}, {'B', 'A'}, {'C', 'B'}}, SDL_SCANCODE_A, SDL_SCANCODE_C, 'B'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Check17_Real("keyboard_unset_map", {});
        for (const auto& [from, to] : c.map) Check17_Real("keyboard_set_map", {Num(from), Num(to)});
        const auto held = [&c] { return Check17_Real("keyboard_check", {Num(c.code)}); };
        const auto released = [&c] { return Check17_Real("keyboard_check_released", {Num(c.code)}); };
        Push(Key(true, c.first));
        Step();
        Push(Key(true, c.second));
        Step();
        EXPECT_EQ(held(), 1.0);
        Push(Key(false, c.first));
        Step();
        EXPECT_EQ(held(), 1.0);
        EXPECT_EQ(released(), 0.0);
        EXPECT_EQ(IO_GetKeyboardKey(), c.code);
        Push(Key(false, c.second));
        Step();
        EXPECT_EQ(held(), 0.0);
        EXPECT_EQ(released(), 1.0);
        EXPECT_EQ(IO_GetKeyboardKey(), 0);
    }
}

}  // namespace
