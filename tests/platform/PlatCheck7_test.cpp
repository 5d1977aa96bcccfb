// Edge cases of the platform layer seen from outside: console lines longer
// than the formatting buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/Console.h"

namespace {

// Restores the console settings a test changed.
struct PlatCheck7Console : testing::Test {
    void TearDown() override { g_ConsoleSettings = ConsoleSettings(); }
};

}  // namespace

// A line longer than the 4,096-byte formatting buffer reaches standard output
// whole (a long error report must not lose its end there), and so does the
// overlay's log hook (cut, the line would lose its break); a text full of '%'
// passed as an argument is printed as it is.
TEST_F(PlatCheck7Console, LongLinesReachStandardOutputWhole)
{
    static std::string s_hooked;
    s_hooked.clear();
    const ConsoleHook oldHook = g_OverlayLogHook;
    g_OverlayLogHook = [](const char* text) { s_hooked += text; };

    const std::string body = std::string(3000, 'a') + "%d %s %%" + std::string(3000, 'z');
    for (tagIConsole* console : {g_pReleaseConsole, g_pErrorConsole}) {
        s_hooked.clear();
        testing::internal::CaptureStdout();
        console->Output("[%s]\n", body.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string whole = "[" + body + "]\n";
        EXPECT_EQ(out.size(), whole.size());
        EXPECT_TRUE(out == whole) << "the text on standard output differs from the line";
        EXPECT_EQ(s_hooked.size(), whole.size());
        EXPECT_TRUE(s_hooked == whole) << "the hook got other text";
    }
    g_OverlayLogHook = oldHook;
}
