// The profile report's file as -profiledump names it, and what the consoles
// say when it cannot be written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ConsoleCapture.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/Profiler.h"

namespace {

struct Check26Overlay_ProfileReport : testing::Test {
    std::string dir = std::filesystem::temp_directory_path().string() + "/ostrel_report_" + std::to_string(getpid());
    ConsoleCapture consoles;
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override
    {
        Profiler::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static void Frame()
    {
        Profiler::BeginFrame();
        Profiler::BeginStep();
        Profiler::EndStep();
        Profiler::EndFrame();
    }
};

// A report file that cannot be opened was told only on the debug console,
// which is silent unless -debugoutput is given: the report asked for was
// missing without a word. The error console now names the file; a report
// written is still told on the debug console alone.
TEST_F(Check26Overlay_ProfileReport, AFileThatCannotBeOpenedIsToldOnTheErrorConsole)
{
    const std::string refused = dir + "/no/such/folder/p.txt";
    ProfilerReport_Start(refused.c_str(), 0, "g");
    Frame();
    Profiler::DumpIfRequested();
    EXPECT_EQ(std::string(consoles.error.Text()), "Dumping profile data to " + refused + "\n...FAILED to open file\n");
    EXPECT_FALSE(std::filesystem::exists(refused));
    Profiler::Reset();

    consoles.error.m_text.clear();
    const std::string written = dir + "/p.txt";
    ProfilerReport_Start(written.c_str(), 0, "g");
    Frame();
    Profiler::DumpIfRequested();
    EXPECT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(std::string(consoles.error.Text()), "");
    EXPECT_EQ(std::string(consoles.debug.Text()), "Dumping profile data to " + written + "\n");
}

}  // namespace
