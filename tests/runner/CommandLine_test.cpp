#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Console.h"
#include "platform/Timing.h"
#include "runner/Run_CommandLine.h"

namespace {

std::vector<std::string> Tokens(const char* text)
{
    std::vector<std::string> out;
    std::string token;
    CommandLineToken result;
    int position = 0;
    for (;;) {
        position = CommandLine_NextToken(position, text, token, result);
        if (result == CommandLineToken::None) break;
        out.push_back(result == CommandLineToken::TooLong ? "<too long>" : token);
    }
    return out;
}

// Parses with the error console collected, and the consoles put back afterwards.
struct CommandLine : testing::Test {
    TErrStreamConsole errors;
    tagIConsole* savedError = nullptr;
    tagIConsole* savedDebug = nullptr;

    void SetUp() override
    {
        LaunchSettings_Reset();
        savedError = g_pErrorConsole;
        savedDebug = g_pDebugConsole;
        g_pErrorConsole = &errors;
    }
    void TearDown() override
    {
        g_pErrorConsole = savedError;
        g_pDebugConsole = savedDebug;
        g_ConsoleSettings = ConsoleSettings();
        LaunchSettings_Reset();
    }
};

}  // namespace

TEST(CommandLineTokens, SplitsOnControlCharactersAndSpacesAndDropsQuotes)
{
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   \t\r\n ", {}},
        {"a b", {"a", "b"}},
        {"  a\t\tb\n", {"a", "b"}},
        {"-game \"C:/my games/x.win\" -noaudio", {"-game", "C:/my games/x.win", "-noaudio"}},
        {"ab\"c d\"ef g", {"abc def", "g"}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"a\x01" "b\x1f" "c!d", {"a", "b", "c!d"}},  // below "!" separates; "!" does not
        {"caf\xc3\xa9 x", {"caf\xc3\xa9", "x"}},       // bytes above 127 are text
    };
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.tokens) << c.text;
}

TEST(CommandLineTokens, NullTextAndEndPositionGiveNoToken)
{
    std::string token = "stale";
    CommandLineToken result;
    EXPECT_EQ(CommandLine_NextToken(0, nullptr, token, result), 0);
    EXPECT_EQ(result, CommandLineToken::None);
    EXPECT_TRUE(token.empty());
    EXPECT_EQ(CommandLine_NextToken(3, "abc", token, result), 3);
    EXPECT_EQ(result, CommandLineToken::None);
}

TEST(CommandLineTokens, TokensAreBoundedAt4095Bytes)
{
    const std::string longest(4095, 'x');
    const std::string tooLong(4096, 'y');
    EXPECT_EQ(Tokens((longest + " z").c_str()), (std::vector<std::string>{longest, "z"}));
    // Quotes are not part of the token, so they do not count.
    EXPECT_EQ(Tokens(("\"" + longest + "\"").c_str()), (std::vector<std::string>{longest}));
    // A token one byte too long is skipped whole; the next one still arrives.
    EXPECT_EQ(Tokens(("a " + tooLong + " z").c_str()), (std::vector<std::string>{"a", "<too long>", "z"}));
    const std::string quotedLong = "\"" + std::string(3000, 'q') + " " + std::string(3000, 'q') + "\" z";
    EXPECT_EQ(Tokens(quotedLong.c_str()), (std::vector<std::string>{"<too long>", "z"}));
}

TEST_F(CommandLine, SwitchesSetTheirSettings)
{
    CommandLineSwitches(
        "-trace -vmtrace -ext -noerrors -oldexec -noaudio -inawindow -fullminidump -steam -software -intel "
        "-audiodebug -networkdebug -vanillaGFX -multivb -novb -compresstextures -manualvsync -nodirectinput "
        "-runTest -wallpaper -minidumpdir dumps -exit next.win -dir d -zbdebugpath p -sleepmargin 4 "
        "-profiledump prof.txt 12 unknown-switch");
    const LaunchSettings& s = g_RunState.launch;
    EXPECT_TRUE(s.traceRunner);
    EXPECT_TRUE(s.traceVM);
    EXPECT_TRUE(s.extensionCallsOff);
    EXPECT_FALSE(s.showErrors);
    EXPECT_FALSE(s.executeCode);
    EXPECT_TRUE(s.noAudio);
    EXPECT_TRUE(s.inAWindow);
    EXPECT_TRUE(s.crashDumps);
    EXPECT_TRUE(s.fullCrashDump);
    EXPECT_TRUE(s.storeMode);
    EXPECT_TRUE(s.softwareOption && s.intelOption && s.vanillaGfxOption && s.compressTexturesOption);
    EXPECT_EQ(s.debugFlags, 0x40000010u);
    EXPECT_TRUE(s.networkDebug);
    EXPECT_TRUE(s.vertexBufferFromCommandLine);
    EXPECT_FALSE(s.singleVertexBuffer);
    EXPECT_TRUE(s.noVertexBuffers);
    EXPECT_TRUE(s.manualVSync && s.noDirectInput && s.runTestOption && s.wallpaperMode);
    EXPECT_EQ(s.minidumpDir, "dumps");
    EXPECT_EQ(s.exitGameFile, "next.win");
    EXPECT_EQ(s.dirOption, "d");
    EXPECT_EQ(s.debugPathOption, "p");
    EXPECT_EQ(g_SleepMargin, 4);
    EXPECT_TRUE(s.sleepMarginFromCommandLine);
    EXPECT_EQ(s.profileDumpFile, "prof.txt");
    EXPECT_EQ(s.profileDumpSeconds, 12);
    EXPECT_FALSE(s.debugMode);
    // Every token, operands and unknown ones included, is kept in order.
    ASSERT_EQ(g_RunState.arguments.size(), 35u);
    EXPECT_EQ(g_RunState.arguments.front(), "-trace");
    EXPECT_EQ(g_RunState.arguments.back(), "unknown-switch");
    EXPECT_STREQ(errors.Text(), "");
}

TEST_F(CommandLine, EveryParseResetsThePerRunSwitches)
{
    CommandLineSwitches("-oldexec -noaudio -inawindow -ext -audiodebug -record r.bin");
    CommandLineSwitches("-trace");
    const LaunchSettings& s = g_RunState.launch;
    EXPECT_TRUE(s.executeCode);
    EXPECT_FALSE(s.noAudio || s.inAWindow || s.extensionCallsOff || s.recordInput);
    EXPECT_EQ(s.debugFlags, 0u);
    EXPECT_EQ(g_RunState.arguments, (std::vector<std::string>{"-trace"}));
}

TEST_F(CommandLine, GameSwitchWinsOverDataWinBesideTheExecutable)
{
    char dir[] = "/tmp/ostrel_cmd_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string exe = std::string(dir) + "/ostrel";
    const std::string dataWin = std::string(dir) + "/data.win";

    CommandLine_FindDefaultGameFile(exe.c_str());
    EXPECT_FALSE(g_RunState.launch.gameFile.has_value()) << "no data.win yet";

    FILE* f = fopen(dataWin.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    CommandLine_FindDefaultGameFile(exe.c_str());
    EXPECT_EQ(g_RunState.launch.gameFile, dataWin);

    CommandLineSwitches("-game \"my game/other.win\" -debug");
    EXPECT_EQ(g_RunState.launch.gameFile, "my game/other.win");
    EXPECT_FALSE(g_RunState.launch.debugMode) << "-debug is ignored once a game file is known";

    CommandLine_MakeGameFileAbsolute();
    EXPECT_EQ(*g_RunState.launch.gameFile,
              (std::filesystem::current_path() / "my game/other.win").lexically_normal().string());

    unlink(dataWin.c_str());
    rmdir(dir);
}

TEST_F(CommandLine, DebugCountsOnlyBeforeAGameFile)
{
    CommandLineSwitches("-debug -game x.win");
    EXPECT_TRUE(g_RunState.launch.debugMode);
    EXPECT_EQ(g_RunState.launch.debugFlags, 0x40000002u);
    EXPECT_EQ(g_RunState.launch.debugViewFlags, 0x40000002u);

    LaunchSettings_Reset();
    CommandLineSwitches("-game x.win -debug");
    EXPECT_FALSE(g_RunState.launch.debugMode);
    EXPECT_EQ(g_RunState.launch.debugFlags, 0u);
}

TEST_F(CommandLine, OperandSwitches)
{
    struct Case {
        const char* text;
        int monitorMode, monitorIndex;
    } monitors[] = {{"-monitor 2", 1, 2}, {"-monitor main", 0, -1}, {"-monitor span", 2, -1}, {"-monitor x", 1, 0}};
    for (const Case& c : monitors) {
        LaunchSettings_Reset();
        CommandLineSwitches(c.text);
        EXPECT_EQ(g_RunState.launch.monitorMode, c.monitorMode) << c.text;
        EXPECT_EQ(g_RunState.launch.monitorIndex, c.monitorIndex) << c.text;
    }

    LaunchSettings_Reset();
    CommandLineSwitches("-record one.rec -playback two.rec");
    EXPECT_TRUE(g_RunState.launch.recordInput);
    EXPECT_TRUE(g_RunState.launch.playbackInput);
    EXPECT_EQ(g_RunState.launch.inputFile, "two.rec");

    // Decimal operands: leading space, sign, digits; nothing else counts.
    for (auto [text, value] : std::vector<std::pair<const char*, int>>{
             {"-sleepmargin \" -7ms\"", -7}, {"-sleepmargin +12", 12}, {"-sleepmargin abc", 0},
             {"-sleepmargin 99999999999", INT32_MAX}}) {
        LaunchSettings_Reset();
        CommandLineSwitches(text);
        EXPECT_EQ(g_SleepMargin, value) << text;
    }

    // An empty pair of quotes is a value, and so is a negative number.
    LaunchSettings_Reset();
    CommandLineSwitches("-game \"\" -sleepmargin -7 -monitor -1");
    EXPECT_EQ(g_RunState.launch.gameFile, "");
    EXPECT_EQ(g_SleepMargin, -7);
    EXPECT_EQ(g_RunState.launch.monitorIndex, -1);
    EXPECT_FALSE(g_RunState.launch.operandMissing);
    EXPECT_STREQ(errors.Text(), "");
}

// A switch whose value is missing takes nothing: a switch after it is read as
// a switch, and the parse is marked so that the run stops.
TEST_F(CommandLine, MissingValuesAreErrors)
{
    struct Case {
        const char* text;
        const char* error;
        std::vector<std::string> arguments;
    } cases[] = {
        {"-game", "Command line: -game needs a value, but the line ends there\n", {"-game"}},
        {"-game   ", "Command line: -game needs a value, but the line ends there\n", {"-game"}},
        {"-game -headless",
         "Command line: -game needs a value, but the next argument \"-headless\" is a switch\n",
         {"-game", "-headless"}},
        {"-record -noaudio -playback",
         "Command line: -record needs a value, but the next argument \"-noaudio\" is a switch\n"
         "Command line: -playback needs a value, but the line ends there\n",
         {"-record", "-noaudio", "-playback"}},
        {"-profiledump prof.txt", "Command line: -profiledump needs a value, but the line ends there\n",
         {"-profiledump", "prof.txt"}},
        {"-output - x.log", "Command line: -output needs a value, but the next argument \"-\" is a switch\n",
         {"-output", "-", "x.log"}},
    };
    for (const Case& c : cases) {
        LaunchSettings_Reset();
        errors.Clear();
        CommandLineSwitches(c.text);
        const LaunchSettings& s = g_RunState.launch;
        EXPECT_TRUE(s.operandMissing) << c.text;
        EXPECT_FALSE(s.gameFile.has_value()) << c.text;
        EXPECT_FALSE(s.recordInput || s.playbackInput || s.inputFile || s.profileDumpFile || s.outputFile) << c.text;
        EXPECT_EQ(s.headless, std::string(c.text) == "-game -headless") << c.text;
        EXPECT_EQ(s.noAudio, std::string(c.text).find("-noaudio") != std::string::npos) << c.text;
        EXPECT_EQ(g_RunState.arguments, c.arguments) << c.text;
        // "-output -" also warns about "-" as an unknown switch; the missing value comes first.
        EXPECT_EQ(std::string(errors.Text()).rfind(c.error, 0), 0u) << c.text << "\n" << errors.Text();
    }

    // Every parse starts clean: a good line after a bad one is good.
    CommandLineSwitches("-game x.win");
    EXPECT_FALSE(g_RunState.launch.operandMissing);
}

TEST_F(CommandLine, UnknownSwitchesAreWarnedAboutAndStillKept)
{
    CommandLineSwitches("-noaudio -fullscreen stray -Game x.win - --help");
    EXPECT_TRUE(g_RunState.launch.noAudio);
    EXPECT_FALSE(g_RunState.launch.gameFile) << "switch names are case-sensitive";
    EXPECT_TRUE(g_RunState.launch.helpRequested);
    EXPECT_EQ(g_RunState.arguments,
              (std::vector<std::string>{"-noaudio", "-fullscreen", "stray", "-Game", "x.win", "-", "--help"}));
    // Only tokens that look like switches are warned about; other tokens are
    // the game's own arguments.
    EXPECT_STREQ(errors.Text(),
                 "Command line: unknown switch \"-fullscreen\" ignored (-help lists the switches)\n"
                 "Command line: unknown switch \"-Game\" ignored (-help lists the switches)\n"
                 "Command line: unknown switch \"-\" ignored (-help lists the switches)\n");

    for (const char* help : {"-help", "--help", "-h"}) {
        LaunchSettings_Reset();
        CommandLineSwitches(help);
        EXPECT_TRUE(g_RunState.launch.helpRequested) << help;
    }
}

TEST_F(CommandLine, HeadlessTurnsOnDumpsAndOffCollection)
{
    CommandLineSwitches("-fullminidump -headless");
    EXPECT_TRUE(g_RunState.launch.headless);
    EXPECT_TRUE(g_RunState.launch.crashDumps);
    EXPECT_FALSE(g_RunState.launch.fullCrashDump);
    EXPECT_FALSE(g_RunState.launch.autoCollect);
}

TEST_F(CommandLine, ConsoleDestinationsReachTheConsoles)
{
    CommandLineSwitches("-output out.log -debugoutput dbg.log -outputdebugstring");
    EXPECT_TRUE(g_RunState.launch.outputToFile);
    EXPECT_TRUE(g_RunState.launch.debugOutputToFile);
    EXPECT_EQ(g_ConsoleSettings.outputFile, "out.log");
    EXPECT_EQ(g_ConsoleSettings.debugOutputFile, "dbg.log");
    EXPECT_TRUE(g_ConsoleSettings.outputDebugString);
    EXPECT_NE(g_pDebugConsole, savedDebug) << "the debug console now writes";
}

TEST_F(CommandLine, OverlongTokensAreRefusedCleanly)
{
    const std::string longPath(5000, 'p');
    CommandLineSwitches(("-game x.win -game " + longPath + " -noaudio " + longPath).c_str());
    // The refused operand leaves the setting as it was; later switches still count.
    EXPECT_EQ(g_RunState.launch.gameFile, "x.win");
    EXPECT_TRUE(g_RunState.launch.noAudio);
    EXPECT_EQ(g_RunState.arguments, (std::vector<std::string>{"-game", "x.win", "-game", "-noaudio"}));
    EXPECT_NE(std::string(errors.Text()).find("-game ignored"), std::string::npos) << errors.Text();
    EXPECT_NE(std::string(errors.Text()).find("longer than 4095 bytes"), std::string::npos) << errors.Text();
}

TEST_F(CommandLine, ArgumentListKeepsAtMostAHundredTokens)
{
    std::string text;
    for (int i = 0; i < 150; ++i) text += "t" + std::to_string(i) + " ";
    text += "-noaudio";
    CommandLineSwitches(text.c_str());
    ASSERT_EQ(g_RunState.arguments.size(), kMaxProgramArguments);
    EXPECT_EQ(g_RunState.arguments.back(), "t99");
    EXPECT_TRUE(g_RunState.launch.noAudio) << "switches past the list's end still apply";
}
