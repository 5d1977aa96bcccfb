// The "-output" and "-debugoutput" files of the consoles when the file cannot
// be opened: the failure is told once on standard error, the lines still
// reach the other destinations, and nothing is written anywhere else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Console.h"

namespace {

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A folder of its own; the output files are named in a sub-folder that does
// not exist until a test makes it.
struct UnopenableOutput : testing::Test {
    std::string folder, missing;
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_conout_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        missing = folder + "/absent";
    }
    void TearDown() override
    {
        g_ConsoleSettings = ConsoleSettings();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

TEST_F(UnopenableOutput, EachConsoleReportsItsFileOnceThenWritesWhenItOpens)
{
    struct Case {
        const char* name;
        std::string ConsoleSettings::*file;
        tagIConsole* console;
    };
    const Case cases[] = {{"release", &ConsoleSettings::outputFile, g_pReleaseConsole},
                          {"error", &ConsoleSettings::debugOutputFile, g_pErrorConsole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = missing + "/" + c.name + ".log";
        g_ConsoleSettings = ConsoleSettings();
        g_ConsoleSettings.*c.file = path;

        testing::internal::CaptureStderr();
        c.console->Output("line %d\n", 1);
        c.console->Output("line %d\n", 2);
        c.console->Output("line %d\n", 3);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(told, "Unable to open the output file \"" + path + "\""), 1u) << told;
        EXPECT_EQ(Count(told, "\n"), 1u) << told;

        // Once the folder is there the next lines are appended as before.
        ASSERT_TRUE(std::filesystem::create_directory(missing));
        testing::internal::CaptureStderr();
        c.console->Output("line %d\n", 4);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(ReadFile(path), "line 4\n");
        std::filesystem::remove_all(missing);
    }
}

// A file that opens but takes no bytes (a full disk): the lost lines are told
// once on standard error.
TEST(Check20Startup_ConsoleFile, AFullOutputFileIsToldOnce)
{
    struct Case {
        const char* name;
        std::string ConsoleSettings::*file;
        tagIConsole* console;
    };
    const Case cases[] = {{"release", &ConsoleSettings::outputFile, g_pReleaseConsole},
                          {"error", &ConsoleSettings::debugOutputFile, g_pErrorConsole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ConsoleSettings = ConsoleSettings();
        // /dev/full opens for writing and fails every write with ENOSPC.
        g_ConsoleSettings.*c.file = "/dev/full";
        testing::internal::CaptureStderr();
        c.console->Output("line %d\n", 1);
        c.console->Output("line %d\n", 2);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Count(told, "Unable to write to the output file \"/dev/full\" (No space left on device); its lines "
                              "are lost\n"),
                  1u)
            << told;
    }
    g_ConsoleSettings = ConsoleSettings();
}
