// The overlay's command console driven as a player drives it: characters and
// keys through the input layer, the printed lines read back.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;

struct Check20Dbg_Console : OverlayGameTest {
    std::string Printed() const { return std::string(consoles.release.Text()) + consoles.error.Text(); }
    void ClearPrinted()
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
    }
    void OpenLog()
    {
        RValue r = CallBuiltin("show_debug_log", {testval::Bool(true)});
        RValue_Release(&r);
        Step(3);
        ClearPrinted();
    }
};

// A typed line runs when Enter is pressed and is echoed after ">"; Up brings
// back earlier lines, newest first.
TEST_F(Check20Dbg_Console, TypedLinesRunAndComeBackFromTheHistory)
{
    OpenLog();
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the console's input line has the keyboard";
    Type("show_debug_message hello");
    Press(kKeyEnter);
    EXPECT_NE(Printed().find(">show_debug_message hello\n"), std::string::npos) << Printed();
    EXPECT_EQ(std::string(consoles.release.Text()), "hello\n");  // what the built-in printed
    Type("show_debug_message second");
    Press(kKeyEnter);

    ClearPrinted();
    Press(kKeyUp);
    Press(kKeyUp);
    Press(kKeyEnter);
    EXPECT_EQ(Printed().find(">show_debug_message second"), std::string::npos) << Printed();
    EXPECT_NE(Printed().find(">show_debug_message hello\n"), std::string::npos) << Printed();

    // An empty line runs nothing and prints nothing.
    ClearPrinted();
    Type("   ");
    Press(kKeyEnter);
    EXPECT_EQ(Printed(), "");
}

// Tab completes the word under the cursor only: the words before it and the
// space stay; Escape throws the line away.
TEST_F(Check20Dbg_Console, CompletionReplacesOnlyTheLastWordAndEscapeClears)
{
    OpenLog();
    Type("string_length string_len");
    Press(kKeyTab);
    Step(2);           // the popup opens and the input line takes the keyboard back
    Press(kKeyEnter);  // takes the highlighted (first) name
    EXPECT_EQ(Printed(), "");
    Press(kKeyEnter);  // runs the line
    EXPECT_NE(Printed().find(">string_length string_length\n"), std::string::npos) << Printed();
    EXPECT_NE(Printed().find("\n13\n"), std::string::npos) << Printed();

    ClearPrinted();
    Type("string_length abc");
    Press(kKeyEscape);
    Step(1);
    Type("string_length xy");
    Press(kKeyEnter);
    EXPECT_NE(Printed().find(">string_length xy\n"), std::string::npos) << Printed();
    EXPECT_NE(Printed().find("\n2\n"), std::string::npos) << Printed();
}

}  // namespace
