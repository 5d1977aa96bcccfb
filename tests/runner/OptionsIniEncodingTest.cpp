// options.ini beside the game file as a player may have saved it: the runner
// reads it as UTF-8 text, and says so when the file is not such text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RunnerRoomGame.h"
#include "platform/Paths.h"
#include "platform/Timing.h"

namespace {

struct Check28StartOptionsIni : runnerroom::RunnerRoomGameTest {
    void SetUp() override {}  // each case starts the game with its own file
    void Start(const std::string& ini)
    {
        optionsIni = ini;
        runnerroom::RunnerRoomGameTest::SetUp();
    }
};

std::string Utf16(const std::string& ascii)
{
    std::string text = "\xFF\xFE";
    for (const char c : ascii) {
        text += c;
        text += '\0';
    }
    return text;
}

// A file with a zero byte (UTF-16 text, or bytes cut into it) is read up to
// that byte, with a line naming where the reading stopped; a plain file
// gives no line. The sleep margin shows what was read.
TEST_F(Check28StartOptionsIni, AZeroByteIsReportedWhereTheReadingStops)
{
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string text;
        int32_t zeroAt;  // -1: no line
        int32_t sleepMargin;  // -1: as without the file
    } cases[] = {
        {"UTF-8", "[Windows]\r\nSleepMargin=3\r\n", -1, 3},
        {"UTF-16", Utf16("[Windows]\r\nSleepMargin=3\r\n"), 3, -1},
        {"zero inside", "[Windows]\nSleepMargin=4\n\0\nSleepMargin=5\n"s, 24, 4},
    };
    const std::string line = " (UTF-16 text? it is read as UTF-8); nothing from there on is read\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.text);
        ASSERT_TRUE(started);
        const std::string errors = consoles.error.Text();
        const std::string expected =
            "The options file " + folder + "/options.ini holds a zero byte at offset " + std::to_string(c.zeroAt) + line;
        if (c.zeroAt < 0)
            EXPECT_EQ(errors.find(line), std::string::npos) << errors;
        else
            EXPECT_NE(errors.find(expected), std::string::npos) << errors;
        // Without the file the margin is the default, held to the scheduler period.
        const int32_t none = std::min<int32_t>(TIMING_DEFAULT_SLEEP_MARGIN, Timing_GetSchedulerResolution());
        EXPECT_EQ(g_SleepMargin, c.sleepMargin < 0 ? none : c.sleepMargin);
        TearDown();
        started = false;
        consoles.error.Clear();
    }
}

}  // namespace
