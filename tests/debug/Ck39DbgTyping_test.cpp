// Characters typed in the frame in which the game opens the overlay: the
// game had them (its console key, say), and the console line does not.
#include <gtest/gtest.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"

namespace Ck39DbgTyping {

using namespace overlaygame;

struct Ck39DbgTyping : OverlayGameTest {
    static void ShowLog(bool on) { Discard(CallBuiltin("show_debug_log", {testval::Bool(on)})); }
    std::string Printed() const { return std::string(consoles.release.Text()) + consoles.error.Text(); }
    // Types a line into the console and enters it; what the consoles printed.
    std::string EnterLine(const char* line)
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
        Type(line);
        Press(kKeyEnter);
        return Printed();
    }
};

// The player presses the game's console key: the game sees the character
// and opens the log in that frame. The console line had the keyboard when
// the log closed before, and took the character in; the line entered next
// then began with it and named no command.
TEST_F(Ck39DbgTyping, TheKeyThatOpensTheLogIsNotTypedIntoIt)
{
    ShowLog(true);
    Step(3);
    ShowLog(false);
    Step(2);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        IO_OnChar('`');
        ShowLog(true);
        Step(3);
        const std::string out = EnterLine("show_debug_message ab");
        EXPECT_NE(out.find(">show_debug_message ab\n"), std::string::npos) << out;
        EXPECT_EQ(out.find('`'), std::string::npos) << out;
        EXPECT_EQ(std::string(consoles.release.Text()), "ab\n");
        ShowLog(false);
        Step(2);
    }
}

// Once shown, the overlay takes every character the game gets, from the
// next frame on: the frame after the log opened types into it.
TEST_F(Ck39DbgTyping, TypingFromTheFrameAfterTheOpeningReachesTheLine)
{
    ShowLog(true);
    Step(3);
    ShowLog(false);
    Step(2);
    ShowLog(true);
    Step(1);
    const std::string out = EnterLine("show_debug_message cd");
    EXPECT_NE(out.find(">show_debug_message cd\n"), std::string::npos) << out;
    EXPECT_EQ(std::string(consoles.release.Text()), "cd\n");
}

}  // namespace Ck39DbgTyping
