// The runner executable started on writer-built data files, as a user would.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SmallGames.h"

namespace {

using smallgames::GameWithoutRooms;
using smallgames::SmallGame;

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunRunner(const std::string& arguments)
{
    RunResult r;
    std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + OSTREL_EXECUTABLE + " " +
                          arguments + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct TempFile {
    std::string path;
    explicit TempFile(const std::vector<uint8_t>& bytes)
    {
        char name[] = "/tmp/ostrel_start_XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) path.clear();
            close(fd);
        }
    }
    ~TempFile() { unlink(path.c_str()); }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void ExpectNoSanitizerReport(const std::string& output)
{
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
}

// Each expected line appears, in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- output:\n" << text;
        at = found + line.size();
    }
}

}  // namespace

// The sanitizer build ends with a failing exit code on any leak, so a clean
// exit also says that shut-down freed every room, object and instance.
TEST(Startup, HeadlessRunPrintsTheStartupLinesAndExitsCleanly)
{
    TempFile game(SmallGame());
    RunResult r = RunRunner("-game " + game.path + " -headless -debugoutput /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ExpectNoSanitizerReport(r.output);
    ExpectInOrder(r.output, {"Zabro Works Runner v2023.8(2)[r152]", "RunnerLoadGame: " + game.path, "Get Resolution\n",
                             "InitTXSFunctions\n", "HighScore..\n", "Game..\n", "Math..\n", "Graphic..\n", "DS..\n",
                             "Zabro..\n", "Multiplayer..\n", "Fini\n", "Create Window\n", "Init Graphics\n",
                             "LoadGameData()\n", "Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n"});
}

TEST(Startup, ReleaseLinesAppearWithoutDebugOutput)
{
    TempFile game(SmallGame());
    RunResult r = RunRunner("-game " + game.path + " -headless");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("InitTXSFunctions"), std::string::npos);
    ExpectInOrder(r.output, {"Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n"});
}

TEST(Startup, BrokenFilesFailCleanly)
{
    std::vector<uint8_t> good = SmallGame();

    std::vector<uint8_t> badTag = good;
    // The first chunk after the header is renamed to a tag nobody reads.
    uint32_t headerLength = badTag[12] | badTag[13] << 8 | badTag[14] << 16 | (uint32_t)badTag[15] << 24;
    memcpy(&badTag[16 + headerLength], "XXXX", 4);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> sizeMismatch = good;
    sizeMismatch.push_back(0);

    // Code entries the runner has no compiled functions for.
    PackGame foreign;
    foreign.link = {{"txs_Script_unknown"}};
    std::vector<uint8_t> foreignCode;
    ASSERT_TRUE(Pack_WriteDataFile(foreign, foreignCode));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {"bad tag", badTag, "unknown Chunk XXXX:"},
        {"truncated", truncated, "Failed to load the game"},
        {"size mismatch", sizeMismatch, "Failed to load the game"},
        {"empty", {}, "FAILED to load File"},
        {"foreign code", foreignCode, "Failed to load the game"},
    };
    for (const Case& c : cases) {
        TempFile game(c.bytes);
        RunResult r = RunRunner("-game " + game.path + " -headless");
        EXPECT_NE(r.exitCode, 0) << c.name << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expect), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("Run_Start"), std::string::npos) << c.name;
        EXPECT_EQ(r.output.find("ERROR: AddressSanitizer"), std::string::npos) << c.name;
    }
}

// A second game run in the same process ("-exit") sees nothing of the first:
// without rooms of its own it stops as it does when run alone.
TEST(Startup, TwoGamesInTurnInOneProcess)
{
    TempFile first(SmallGame());
    TempFile second(GameWithoutRooms());
    RunResult alone = RunRunner("-game " + second.path + " -headless");
    EXPECT_NE(alone.output.find("Unexisting room number: 0\n"), std::string::npos) << alone.output;
    EXPECT_EQ(alone.output.find("About to startroom"), std::string::npos) << alone.output;

    RunResult both = RunRunner("-game " + first.path + " -headless -exit " + second.path);
    EXPECT_EQ(both.exitCode, alone.exitCode) << both.output;
    ExpectNoSanitizerReport(both.output);
    const size_t secondStart = both.output.rfind("Run_Start\n");
    ASSERT_NE(secondStart, std::string::npos) << both.output;
    ASSERT_EQ(Count(both.output, "Run_Start\n"), 2u) << both.output;
    const std::string secondRun = both.output.substr(secondStart);
    EXPECT_NE(secondRun.find("Unexisting room number: 0\n"), std::string::npos) << both.output;
    EXPECT_EQ(secondRun.find("About to startroom"), std::string::npos) << both.output;
    EXPECT_EQ(Count(both.output, "About to startroom"), 1u) << both.output;
}

TEST(Startup, HelpPrintsTheUsageAndRunsNothing)
{
    for (const char* help : {"-help", "--help", "-h", "-game x.win -h"}) {
        RunResult r = RunRunner(help);
        EXPECT_EQ(r.exitCode, 0) << help << "\n" << r.output;
        EXPECT_EQ(r.output.find("Usage: ostrel [-game FILE] [switches]\n"), 0u) << help << "\n" << r.output;
        for (const char* line : {"  -game FILE ", "  -headless ", "  -sleepmargin MS ", "  -minidump "})
            EXPECT_NE(r.output.find(line), std::string::npos) << line;
        EXPECT_EQ(r.output.find("Unable to find game"), std::string::npos) << help;
        EXPECT_EQ(r.output.find("RunnerLoadGame"), std::string::npos) << help;
    }
}

// Without a game the line keeps its documented form; the next line says what
// was tried.
TEST(Startup, NoGameFileSaysWhatWasTried)
{
    const std::string executable = OSTREL_EXECUTABLE;
    const std::string defaultFile = executable.substr(0, executable.rfind('/') + 1) + "data.win";
    ASSERT_NE(access(defaultFile.c_str(), F_OK), 0) << "the test needs no data.win beside the runner";
    struct Case {
        const char* arguments;
        std::string explanation;
    } cases[] = {
        {"", "No -game switch was given, and the default game file " + defaultFile + " cannot be opened: not found\n"},
        {"-headless", "No -game switch was given, and the default game file " + defaultFile + " cannot be opened: not found\n"},
        {"-game", "The -game switch was given no file name\n"},
    };
    for (const Case& c : cases) {
        RunResult r = RunRunner(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << "\n" << r.output;
        ExpectInOrder(r.output, {"Unable to find game!!: \n", c.explanation});
    }
}

TEST(Startup, UnreadableGameFilesSayWhy)
{
    const std::string folder = "/tmp/ostrel_reasons_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    TempFile empty({});
    TempFile locked({'F', 'O', 'R', 'M'});
    chmod(locked.path.c_str(), 0);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder + "/missing.win", "not found"},
        {folder + "/missing/data.win", "not found"},
        {folder, "a directory"},
        {empty.path, "empty"},
        {"/dev/null", "not a regular file"},
        {locked.path, "unreadable (Permission denied)"},
    };
    for (const Case& c : cases) {
        if (c.path == locked.path && geteuid() == 0) continue;  // root reads anything
        RunResult r = RunRunner("-game " + c.path + " -headless");
        EXPECT_EQ(r.exitCode, 1) << c.path << "\n" << r.output;
        ExpectInOrder(r.output, {"FAILED to load File " + c.path + "\n", std::string("Reason: ") + c.reason + "\n",
                                 "Unable to find game!!: " + c.path + "\n"});
    }
    rmdir(folder.c_str());
}
