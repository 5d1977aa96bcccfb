// What the overlay's console prints for a typed line: the echo, then the
// call's result on a line of its own, also when the result is empty text.
#include <gtest/gtest.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_Log.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;

struct Ck35LogConResults : OverlayGameTest {
    void Enter(const char* line)
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
        Type(line);
        Press(kKeyEnter);
        Step(1);
    }
};

// A call that returned an empty string printed nothing after the echo: the
// log could not tell it from a line that never ran. Its result is now an
// empty line, as a built-in variable holding empty text always was.
TEST_F(Ck35LogConResults, EmptyResultsPrintAnEmptyLine)
{
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    const struct {
        const char* line;
        const char* printed;
    } cases[] = {
        {"string_char_at \"\" 1", ">string_char_at \"\" 1\n\n"},
        {"string_copy abc 5 2", ">string_copy abc 5 2\n\n"},
        {"error_last", ">error_last\n\n"},
        {"string_length abc", ">string_length abc\n3\n"},
        {"no_such_command_here", ">no_such_command_here\nERROR : unknown command \"no_such_command_here\"\n"},
    };
    for (const auto& c : cases) {
        Enter(c.line);
        EXPECT_EQ(std::string(consoles.error.Text()), c.printed) << c.line;
    }
}

// Quiet runs print no result, empty or not; an unknown name is still said.
TEST_F(Ck35LogConResults, QuietRunsPrintOnlyUnknownNames)
{
    for (const char* line : {"string_char_at \"\" 1", "string_length abc", "error_last"}) {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
        std::string copy = line;
        DebugConsole_Execute(DebugConsole_Tokenize(copy.data()), true);
        EXPECT_EQ(std::string(consoles.error.Text()) + consoles.release.Text(), "") << line;
    }
    consoles.error.m_text.clear();
    std::string copy = "no_such_command_here 1";
    DebugConsole_Execute(DebugConsole_Tokenize(copy.data()), true);
    EXPECT_EQ(std::string(consoles.error.Text()), "ERROR : unknown command \"no_such_command_here\"\n");
}

}  // namespace
