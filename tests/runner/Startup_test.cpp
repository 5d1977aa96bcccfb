// The runner executable started on writer-built data files, as a user would.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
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

// A run that has not ended after a minute is killed (exit code 137): a hang
// fails the test instead of stopping the suite.
RunResult RunRunner(const std::string& arguments, const std::string& executable = OSTREL_EXECUTABLE)
{
    RunResult r;
    std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " + executable + " " +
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

// A header naming 100000 as its last instance id while the rooms place
// 100001 to 100003 (a damaged file): new instances start after the placed ones.
TEST(Startup, ALastInstanceIdBelowThePlacedOnesIsRaised)
{
    std::vector<uint8_t> bytes = SmallGame();
    // The header is the form's first chunk ("GEN8"); the last id is at 12 in its body.
    ASSERT_EQ(memcmp(bytes.data() + 8, "GEN8", 4), 0);
    const uint32_t low = 100000;
    memcpy(bytes.data() + 16 + 12, &low, 4);
    TempFile game(bytes);
    RunResult r = RunRunner("-game " + game.path + " -headless");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "The game's last instance id 100000 is below the id 100003 its rooms place; new "
                              "instances start after 100003.\n"),
              1u)
        << r.output;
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

// A follow-on game named by "-exit" runs as the process was started: the
// restart's command line is "-game" and the file alone, and the second game
// opened a window and ran its frame loop where the run asked for neither.
TEST(Check20Startup_FollowOn, AHeadlessRunStaysHeadlessForTheExitGame)
{
    TempFile first(SmallGame());
    TempFile second(SmallGame());
    RunResult r = RunRunner("-game " + first.path + " -headless -exit " + second.path);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Run_Start\n"), 2u) << r.output;
    EXPECT_EQ(r.output.find("Failed to create the game window"), std::string::npos) << r.output;
    ExpectNoSanitizerReport(r.output);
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
        {"-game \"\"", "The -game switch was given no file name\n"},
    };
    for (const Case& c : cases) {
        RunResult r = RunRunner(c.arguments);
        EXPECT_EQ(r.exitCode, 1) << c.arguments << "\n" << r.output;
        ExpectInOrder(r.output, {"Unable to find game!!: \n", c.explanation});
    }
}

// A switch without its value stops the run before any game is read, even
// when a data.win would be found.
TEST(Startup, MissingSwitchValuesStopTheRun)
{
    for (const char* arguments : {"-game", "-game -headless", "-headless -record"}) {
        RunResult r = RunRunner(arguments);
        EXPECT_EQ(r.exitCode, 1) << arguments << "\n" << r.output;
        ExpectInOrder(r.output,
                      {" needs a value, but ", "The command line is incomplete; nothing is run (-help lists the switches)\n"});
        EXPECT_EQ(r.output.find("Unable to find game"), std::string::npos) << r.output;
    }
}

TEST(Startup, UnreadableGameFilesSayWhy)
{
    const std::string folder = "/tmp/ostrel_reasons_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string fifo = folder + "/fifo.win";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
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
        {fifo, "not a regular file"},  // refused at once, not waited on
        {locked.path, "unreadable (Permission denied)"},
    };
    for (const Case& c : cases) {
        if (c.path == locked.path && geteuid() == 0) continue;  // root reads anything
        RunResult r = RunRunner("-game " + c.path + " -headless");
        EXPECT_EQ(r.exitCode, 1) << c.path << "\n" << r.output;
        ExpectInOrder(r.output, {"FAILED to load File " + c.path + "\n", std::string("Reason: ") + c.reason + "\n",
                                 "Unable to find game!!: " + c.path + "\n"});
    }
    unlink(fifo.c_str());
    rmdir(folder.c_str());
}

// FIFOs, folders, devices and empty files where the runner expects a file it
// reads or writes are refused at once with the reason; the run goes on where
// the file is optional.
TEST(Startup, SpecialFilesAreRefusedWithoutWaiting)
{
    const std::string folder = "/tmp/ostrel_special_" + std::to_string(getpid());
    std::filesystem::remove_all(folder);  // one left by an earlier run of this pid
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string game = folder + "/game.win";
    {
        std::vector<uint8_t> bytes = SmallGame();
        FILE* f = fopen(game.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }
    const std::string fifo = folder + "/input.fifo";
    const std::string options = folder + "/options.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(options.c_str(), 0644), 0);
    TempFile empty({});
    struct Case {
        std::string arguments;
        std::vector<std::string> lines;
    } cases[] = {
        {"-playback " + fifo,
         {"Unable to read the options file " + options + "; running without it\nReason: not a regular file\n",
          "Unable to open input playback file " + fifo + ": not a regular file; using live input\n"}},
        {"-playback " + folder, {"Unable to open input playback file " + folder + ": a directory; using live input\n"}},
        {"-playback " + empty.path,
         {"Unable to open input playback file " + empty.path + ": empty; using live input\n"}},
        {"-record /dev/full", {"Unable to open input record file /dev/full: not a regular file; not recording\n"}},
        {"-record " + fifo, {"Unable to open input record file " + fifo + ": not a regular file; not recording\n"}},
    };
    for (const Case& c : cases) {
        RunResult r = RunRunner("-game " + game + " -headless " + c.arguments);
        EXPECT_EQ(r.exitCode, 0) << c.arguments << "\n" << r.output;
        std::vector<std::string> lines = c.lines;
        lines.push_back("Run_Start\n");
        ExpectInOrder(r.output, lines);
    }
    std::filesystem::remove_all(folder);  // the game file, the FIFOs
}

// The data.win beside the runner is found without opening it for good: a FIFO
// there is refused when the game is read.
TEST(Startup, DefaultGameFileThatIsAFifoIsRefused)
{
    const std::string executable = OSTREL_EXECUTABLE;
    const std::string folder =
        executable.substr(0, executable.rfind('/')) + "/../fifo_runner_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string copy = folder + "/ostrel";
    // A hard link keeps the test cheap; a copy serves across file systems.
    if (link(executable.c_str(), copy.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::copy_file(executable, copy, ec);
        ASSERT_FALSE(ec) << ec.message();
        chmod(copy.c_str(), 0755);
    }
    ASSERT_EQ(mkfifo((folder + "/data.win").c_str(), 0644), 0);
    const std::string dataWin = std::filesystem::canonical(folder).string() + "/data.win";
    RunResult r = RunRunner("-headless", copy);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    ExpectInOrder(r.output, {"FAILED to load File " + dataWin + "\n", "Reason: not a regular file\n",
                             "Unable to find game!!: " + dataWin + "\n"});
    unlink((folder + "/data.win").c_str());
    unlink(copy.c_str());
    rmdir(folder.c_str());
}
