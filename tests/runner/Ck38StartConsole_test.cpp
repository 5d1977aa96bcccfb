// The consoles' lines on standard output once a game is loaded: version-2 data
// folds each "\r\n" and "\n\r" pair to "\n", older data keeps the text as it
// is, and a line longer than the formatting buffer arrives whole either way.
#include <gtest/gtest.h>

#include <string>

#include "RunnerRoomGame.h"
#include "platform/Console.h"

namespace Ck38Start {

struct Ck38StartConsoleGame : runnerroom::RunnerRoomGameTest {
    uint32_t majorVersion = 2;
    void AdjustGame(PackGame& g) override { g.header.majorVersion = majorVersion; }
    void TearDown() override
    {
        runnerroom::RunnerRoomGameTest::TearDown();
        g_ConsoleSettings.version2Data = false;
    }
    // What the real release and error consoles put on standard output for text.
    static std::string Printed(tagIConsole& console, const std::string& text)
    {
        testing::internal::CaptureStdout();
        console.Output("%s", text.c_str());
        return testing::internal::GetCapturedStdout();
    }
};

struct Ck38StartConsoleOlder : Ck38StartConsoleGame {
    Ck38StartConsoleOlder() { majorVersion = 1; }
};

// The dialog's text of an error is laid out in CR LF lines: on the standard
// output of a version-2 game each line ends in "\n" alone.
TEST_F(Ck38StartConsoleGame, Version2DataFoldsLineEndsOnStandardOutput)
{
    const std::string longPart(6000, 'x');
    struct Case {
        std::string text, expected;
    } cases[] = {
        {"one\r\ntwo\n\rthree\n", "one\ntwo\nthree\n"},
        {"\r\n___\r\nline\r\n", "\n___\nline\n"},
        {"lone\rcarriage\n", "lone\rcarriage\n"},
        {longPart + "\r\nend\r\n", longPart + "\nend\n"},
    };
    TConsole release(false), error(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.substr(0, 20));
        EXPECT_TRUE(Printed(release, c.text) == c.expected);
        EXPECT_TRUE(Printed(error, c.text) == c.expected);
    }
}

TEST_F(Ck38StartConsoleOlder, OlderDataKeepsTheTextAsItIs)
{
    const std::string longPart(6000, 'y');
    TConsole release(false);
    for (const std::string& text : {std::string("one\r\ntwo\n\r"), longPart + "\r\nend\r\n"}) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_TRUE(Printed(release, text) == text);
    }
}

}  // namespace Ck38Start
