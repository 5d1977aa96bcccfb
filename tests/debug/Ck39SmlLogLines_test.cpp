// Console lines longer than one console write's buffer reach the overlay's log
// whole, line break included: the next line starts a line of its own.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OverlayGame.h"
#include "debug/Debug_Log.h"
#include "platform/Console.h"

namespace Ck39SmlLogLines {

using namespace overlaygame;
using testval::Str;

constexpr size_t kLongLine = 5000;

struct Ck39SmlLogLines : OverlayGameTest {
    // The engine's own consoles, which feed the log, in place of the capture.
    void SetUp() override
    {
        OverlayGameTest::SetUp();
        if (HasFatalFailure()) return;
        g_pErrorConsole = consoles.savedError;
        g_pReleaseConsole = consoles.savedRelease;
        ASSERT_NE(dynamic_cast<TConsole*>(g_pErrorConsole), nullptr);
        ASSERT_NE(dynamic_cast<TConsole*>(g_pReleaseConsole), nullptr);
        ASSERT_NE(g_OverlayLogHook, nullptr);
    }
    void TearDown() override
    {
        g_pErrorConsole = &consoles.error;
        g_pReleaseConsole = &consoles.release;
        DebugLog_Clear();
        OverlayGameTest::TearDown();
    }
    static std::vector<std::string> LogLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(DebugLog_Text());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Whether the log holds the long line of x and then `next`, each a line.
    static void ExpectTwoLines(const std::string& next, const char* what)
    {
        const std::vector<std::string> lines = LogLines();
        const std::string longLine(kLongLine, 'x');
        size_t at = 0;
        while (at < lines.size() && lines[at] != longLine) ++at;
        ASSERT_LT(at + 1, lines.size()) << what << ": no line of " << kLongLine << " characters followed by another";
        EXPECT_EQ(lines[at + 1], next) << what;
    }
};

TEST_F(Ck39SmlLogLines, ALongLineAndTheNextStayTwoLines)
{
    // A command typed into the log's console whose result is one long line.
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    DebugLog_Clear();
    Type(("string_repeat x " + std::to_string(kLongLine)).c_str());
    Press(kKeyEnter);
    Type("show_debug_message after");
    Press(kKeyEnter);
    ExpectTwoLines(">show_debug_message after", "a typed command's result");

    // The game's own message of that length, then another.
    DebugLog_Clear();
    Discard(CallBuiltin("show_debug_message", {Str(std::string(kLongLine, 'x').c_str())}));
    Discard(CallBuiltin("show_debug_message", {Str("next")}));
    ExpectTwoLines("next", "show_debug_message");
}

}  // namespace Ck39SmlLogLines
