// A switch whose value the command line cannot carry (a token past the
// tokenizer's 4,095 bytes) stops the run as a missing value does.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SmallGames.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_State.h"

namespace {

// A runner in a folder of its own with a playable data.win beside it.
struct RunnerWithDataWin {
    std::string folder;
    std::string runner;
    RunnerWithDataWin()
    {
        const std::string executable = OSTREL_EXECUTABLE;
        folder = executable.substr(0, executable.rfind('/')) + "/../refused_operand_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0755);
        runner = folder + "/ostrel";
        if (link(executable.c_str(), runner.c_str()) != 0) {
            std::error_code ec;
            std::filesystem::copy_file(executable, runner, ec);
            chmod(runner.c_str(), 0755);
        }
        const std::vector<uint8_t> bytes = smallgames::SmallGame();
        if (FILE* f = fopen((folder + "/data.win").c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    ~RunnerWithDataWin()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace

// The data.win beside the runner is another game than the one "-game" named:
// it was run when the name was too long to be taken.
TEST(Check20Startup_RefusedOperand, AnOverlongGameNameRunsNoOtherGame)
{
    RunnerWithDataWin setup;
    ASSERT_EQ(access((setup.folder + "/data.win").c_str(), R_OK), 0);
    const std::string overlong(5000, 'g');
    struct Case {
        std::string arguments;
        const char* refused;
    } cases[] = {
        {"-game /tmp/" + overlong + " -headless", "-game ignored: its operand was refused\n"},
        {"-headless -output /tmp/" + overlong, "-output ignored: its operand was refused\n"},
        {"-headless -profiledump /tmp/" + overlong + " 5", "-profiledump ignored: its operand was refused\n"},
    };
    for (const Case& c : cases) {
        const ChildRun r = RunChildProcess(setup.runner, c.arguments);
        EXPECT_EQ(r.exitCode, 1) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find(c.refused), std::string::npos) << r.output.substr(0, 2000);
        EXPECT_NE(r.output.find("The command line is incomplete; nothing is run"), std::string::npos)
            << r.output.substr(0, 2000);
        EXPECT_EQ(r.output.find("Run_Start"), std::string::npos) << "a game was started\n" << r.output.substr(0, 2000);
    }
    // The same runner with a name it can take runs the game.
    const ChildRun ok = RunChildProcess(setup.runner, "-headless");
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
    EXPECT_NE(ok.output.find("Run_Start"), std::string::npos) << ok.output;
}

// An overlong token that is no switch's value is only skipped.
TEST(Check20Startup_RefusedOperand, AnOverlongLooseTokenLeavesTheLineComplete)
{
    LaunchSettings_Reset();
    const std::string overlong(5000, 'x');
    CommandLineSwitches(("-game x.win " + overlong + " -noaudio").c_str());
    EXPECT_FALSE(g_RunState.launch.operandMissing);
    EXPECT_TRUE(g_RunState.launch.noAudio);
    CommandLineSwitches(("-game x.win -record " + overlong).c_str());
    EXPECT_TRUE(g_RunState.launch.operandMissing);
    EXPECT_FALSE(g_RunState.launch.recordInput);
    LaunchSettings_Reset();
}
