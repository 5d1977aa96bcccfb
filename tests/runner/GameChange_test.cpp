// game_change's launcher over the shared runner block: a chain of stand-in
// games (arguments kept whole, the working folder, the window handed over,
// the first waiting for the last and exiting 0, nothing left running), the
// runner itself as the started game on a small packed game, and launches
// that cannot start.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ConsoleCapture.h"
#include "SmallGames.h"
#include "core/Room_Switch.h"
#include "runner/Run_GameChange.h"

namespace fs = std::filesystem;

namespace {

// The first link runs in `folder`.
ChildRun RunChain(const std::string& folder, const std::string& arguments)
{
    return RunChildProcess(OSTREL_GAMECHANGE_HELPER, arguments, "cd '" + folder + "' && ");
}

std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A field of a record line ("name=value", tab-separated).
std::string Field(const std::string& line, const std::string& name)
{
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');)
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    return "";
}

bool Alive(const std::string& pid) { return kill(std::stoi(pid), 0) == 0 || errno != ESRCH; }

// Folders with spaces in their names, below the temporary folder, per process.
struct GameChangeTest : testing::Test {
    std::string base = (fs::temp_directory_path() / ("ostrel game change " + std::to_string(getpid()))).string();
    std::string run = base + "/run";
    std::string record = base + "/record of links.txt";
    void SetUp() override
    {
        fs::remove_all(base);
        fs::create_directories(run);
        fs::create_directories(run + "_next");
    }
    void TearDown() override { fs::remove_all(base); }
};

TEST_F(GameChangeTest, AChainOfThreeLeavesTheFirstWaitingThenExitingZero)
{
    const ChildRun r = RunChain(run, "'" + record + "' 0");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    // The folder is the current one followed directly by the text given.
    EXPECT_NE(r.output.find("Setting workingdir to " + run + "_next\n"), std::string::npos) << r.output;
    const std::vector<std::string> lines = Lines(record);
    ASSERT_EQ(lines.size(), 5u) << r.output;
    EXPECT_EQ(Field(lines[0], "link"), "0");
    EXPECT_EQ(Field(lines[0], "inherited"), "0");
    EXPECT_EQ(Field(lines[0], "cwd"), run);

    EXPECT_EQ(Field(lines[1], "link"), "1");
    EXPECT_EQ(Field(lines[1], "inherited"), "1");
    EXPECT_EQ(Field(lines[1], "cwd"), run + "_next");
    EXPECT_EQ(Field(lines[1], "args"), "[" + record + "][1][two words][plain]");
    EXPECT_EQ(Field(lines[1], "window"), "800x600@33,44");
    EXPECT_EQ(Field(lines[1], "handed"), "1");

    // The second link starts the third in its own folder (empty text), with the same block.
    EXPECT_EQ(Field(lines[2], "link"), "2");
    EXPECT_EQ(Field(lines[2], "cwd"), run + "_next");
    EXPECT_EQ(Field(lines[2], "window"), "800x600@33,44");
    // The first waited for the last link, which outlived the second.
    EXPECT_EQ(lines[3], "last done");
    EXPECT_EQ(lines[4], "first done");
    for (size_t i = 1; i <= 2; ++i) EXPECT_FALSE(Alive(Field(lines[i], "pid"))) << lines[i];
}

// The runner as the started game: it opens its window where the first one
// stood and at its size, then runs its game (one without rooms, which ends).
TEST_F(GameChangeTest, TheStartedRunnerOpensItsWindowWhereTheFirstStood)
{
    const std::string gameFolder = base + "/game folder";
    fs::create_directories(gameFolder);
    const std::vector<uint8_t> bytes = smallgames::GameWithoutRooms();
    std::ofstream(gameFolder + "/tiny game.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::string arguments = "-game \\\"" + gameFolder + "/tiny game.win\\\" -debugoutput /dev/null";
    const ChildRun r = RunChain(run, "'" + record + "' runner " + OSTREL_EXECUTABLE + " \"" + arguments + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RunnerLoadGame: " + gameFolder + "/tiny game.win"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Window handed over: 800x600 at (33, 44)\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Unexisting room number: 0"), std::string::npos) << r.output;
    const std::vector<std::string> lines = Lines(record);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "first done");
}

// Nothing starts, with a console line, and the caller goes on.
TEST_F(GameChangeTest, LaunchesThatCannotStartAreRefused)
{
    ConsoleCapture consoles;
    EXPECT_FALSE(Runner_LaunchGame(nullptr, "", ""));
    EXPECT_FALSE(Runner_LaunchGame("", "-game x", "/no such folder"));
    EXPECT_NE(std::string(consoles.error.Text()).find("posix_spawn() failed with error code: 0x2\n"), std::string::npos)
        << consoles.error.Text();
    EXPECT_FALSE(Runner_LaunchGame("", ("-game " + std::string(5000, 'a')).c_str(), ""));
    EXPECT_NE(std::string(consoles.error.Text()).find("the arguments are longer than the command line takes"),
              std::string::npos);
    EXPECT_FALSE(Runner_LaunchedGame());
}

// game_change as game code calls it: the game that started the next one
// ends at once, with the room-switch code of an ending another game follows
// (the frame loop stops on it at the end of the frame).
TEST_F(GameChangeTest, TheBuiltinStartsTheNextGameAndEndsThisOneAtOnce)
{
    const ChildRun r = RunChain(run, "'" + record + "' builtin");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::string> lines = Lines(record);
    ASSERT_EQ(lines.size(), 5u) << r.output;
    // The started game writes its line while this one goes on.
    const std::string code = "code=" + std::to_string(ROOM_SWITCH_ABORT);
    EXPECT_NE(std::find(lines.begin(), lines.begin() + 3, code), lines.begin() + 3) << r.output;
    const auto started =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return Field(l, "link") == "2"; });
    ASSERT_NE(started, lines.end()) << r.output;
    EXPECT_EQ(Field(*started, "cwd"), run + "_next");
    EXPECT_EQ(lines[3], "last done");
    EXPECT_EQ(lines[4], "first done");
}

}  // namespace
