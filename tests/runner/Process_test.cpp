#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "core/VM_Exec.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "render/Graphics_Primitive.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Main.h"
#include "runner/Run_Options.h"
#include "runner/Run_Startup.h"

namespace fs = std::filesystem;

TEST(Process, JoinedArgumentsTokeniseBackToTheSameTokens)
{
    const char* argv[] = {"ostrel", "-game", "/games/my game/data.win", "-noaudio", "", "a\"b"};
    std::string line = Run_JoinArguments(6, const_cast<char**>(argv));
    LaunchSettings_Reset();
    CommandLineSwitches(line.c_str());
    std::vector<std::string> expect = {"-game", "/games/my game/data.win", "-noaudio", "", "ab"};
    EXPECT_EQ(g_RunState.arguments, expect);
    EXPECT_EQ(g_RunState.launch.gameFile.value_or(""), "/games/my game/data.win");
    LaunchSettings_Reset();
}

TEST(Process, TidyMovesAtNamesIntoFoldersButNeverOutOfTheFolder)
{
    ConsoleCapture capture;
    fs::path root = fs::temp_directory_path() / ("ostrel_tidy_" + std::to_string(getpid()));
    fs::create_directories(root);
    auto touch = [&](const std::string& name) { std::ofstream(root / name) << name; };
    touch("music@level1@theme.ogg");
    touch("..@escape.txt");
    touch("a@@b.txt");
    touch("plain.txt");
    touch("readonly@x.txt");
    chmod((root / "readonly@x.txt").c_str(), 0444);

    Run_TidyStartFolder(root.c_str());

    EXPECT_TRUE(fs::exists(root / "music/level1/theme.ogg"));
    EXPECT_FALSE(fs::exists(root / "music@level1@theme.ogg"));
    EXPECT_TRUE(fs::exists(root / "..@escape.txt"));  // would leave the folder
    EXPECT_FALSE(fs::exists(root.parent_path() / "escape.txt"));
    EXPECT_TRUE(fs::exists(root / "a@@b.txt"));       // empty component
    EXPECT_TRUE(fs::exists(root / "plain.txt"));
    if (geteuid() != 0) {
        EXPECT_TRUE(fs::exists(root / "readonly@x.txt"));
    }
    fs::remove_all(root);
}

TEST(Process, CommandLineWinsOverOptionsIni)
{
    IniFile ini;
    ini.OpenFromString(
        "[Windows]\nSleepMargin=3\nAlternateSyncMethod=1\n[DEFAULT]\nOrientPortrait=False\nTrace=1\nDebug=0\n");

    LaunchSettings_Reset();
    CommandLineSwitches("-sleepmargin 7 -debug");
    Options_LoadIni(ini);
    EXPECT_EQ(g_SleepMargin, 7);
    EXPECT_TRUE(g_RunState.launch.manualVSync);
    EXPECT_TRUE(g_RunState.launch.traceRunner);
    EXPECT_FALSE(g_RunState.launch.debugMode);  // "Debug" present overrides the switch
    EXPECT_FALSE(Options_Orientations().portrait);
    EXPECT_TRUE(Options_Orientations().landscape);

    LaunchSettings_Reset();
    CommandLineSwitches("");
    Options_LoadIni(ini);
    EXPECT_EQ(g_SleepMargin, 3);
    LaunchSettings_Reset();
}

// "-vmtrace" sets the interpreter trace flag and "-trace" the trace option the
// interpreter's trace lines follow, both through the pre-initialisation; an
// options.ini "Trace" key read after it still switches the lines.
TEST(Process, TraceSwitchesReachTheInterpreterThroughPreInit)
{
    ConsoleCapture capture;
    LaunchSettings_Reset();
    CommandLineSwitches("-vmtrace");
    ASSERT_TRUE(Run_PreInit());
    EXPECT_TRUE(g_DebugVMTrace);
    EXPECT_FALSE(g_VMTraceCalls);

    LaunchSettings_Reset();
    CommandLineSwitches("-trace");
    ASSERT_TRUE(Run_PreInit());
    EXPECT_FALSE(g_DebugVMTrace);
    EXPECT_TRUE(g_VMTraceCalls);
    IniFile ini;
    ini.OpenFromString("[DEFAULT]\nTrace=0\n");
    Options_LoadIni(ini);
    EXPECT_FALSE(g_VMTraceCalls);
    LaunchSettings_Reset();
    g_DebugVMTrace = g_VMTraceCalls = false;
}

// The start-up's order: the command line, then the scheduler period, then
// options.ini; every one of them moves the margin the frame wait reads.
// A game started after another in the same process draws its circles in the
// start's 24 segments, whatever precision the earlier game set.
TEST(Process, PreInitGivesCirclesTheirStartPrecision)
{
    ConsoleCapture capture;
    LaunchSettings_Reset();
    Draw_SetCirclePrecision(64);
    ASSERT_TRUE(Run_PreInit());
    EXPECT_EQ(Draw_GetCirclePrecision(), 24);
    LaunchSettings_Reset();
}

TEST(Process, OneSleepMarginForCommandLineOptionsIniAndSchedulerPeriod)
{
    ConsoleCapture capture;
    Timing_SetSchedulerResolution(0);
    IniFile ini;
    ini.OpenFromString("[Windows]\nSleepMargin=6\n");

    LaunchSettings_Reset();
    EXPECT_EQ(g_SleepMargin, TIMING_DEFAULT_SLEEP_MARGIN);
    CommandLineSwitches("-sleepmargin 4");
    EXPECT_EQ(g_SleepMargin, 4);
    Timing_SetSchedulerResolution(1);
    EXPECT_EQ(g_SleepMargin, 1) << "lowered to the period";
    Options_LoadIni(ini);
    EXPECT_EQ(g_SleepMargin, 1) << "the command line keeps options.ini out";
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(g_SleepMargin, 4) << "the period's end gives the command line's value back";

    LaunchSettings_Reset();
    CommandLineSwitches("");
    Timing_SetSchedulerResolution(1);
    EXPECT_EQ(g_SleepMargin, 1);
    Options_LoadIni(ini);
    EXPECT_EQ(g_SleepMargin, 6) << "options.ini, read after the period was set";
    Timing_SetSchedulerResolution(0);
    EXPECT_EQ(g_SleepMargin, TIMING_DEFAULT_SLEEP_MARGIN);

    // A negative value in the file is no margin at all.
    IniFile negative;
    negative.OpenFromString("[Windows]\nSleepMargin=-3\n");
    Options_LoadIni(negative);
    EXPECT_EQ(g_SleepMargin, 0);
    LaunchSettings_Reset();
}
