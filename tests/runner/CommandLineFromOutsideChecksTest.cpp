// The runner executable started with command lines a player or a launcher
// may give it, checked by its exit code and its console lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SmallGames.h"

namespace {

struct Check28StartLine : testing::Test {
    std::string folder, game;
    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_line_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        game = folder + "/game.win";
        const std::vector<uint8_t> bytes = smallgames::SmallGame();
        FILE* f = fopen(game.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    ChildRun Run(const std::string& arguments) const
    {
        return RunChildProcess(OSTREL_EXECUTABLE, "-headless -savedir " + folder + "/save " + arguments);
    }
};

size_t LineCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A line that stops the run stops the game "-exit" names too, wherever the
// switches stand: that game would run without the rest of the line.
TEST_F(Check28StartLine, AnIncompleteLineRunsNoFollowOnGame)
{
    for (const std::string& line :
         {"-game " + game + " -exit " + game + " -record", "-exit " + game + " -game " + game + " -profiledump x",
          "-exit " + game + " -game"}) {
        SCOPED_TRACE(line);
        const ChildRun r = Run(line);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_EQ(LineCount(r.output, "The command line is incomplete; nothing is run (-help lists the switches)\n"),
                  1u)
            << r.output;
        EXPECT_EQ(r.output.find("Run_Start\n"), std::string::npos) << r.output;
    }
    // The same follow-on game after a complete line runs.
    const ChildRun r = Run("-game " + game + " -exit " + game);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(LineCount(r.output, "Run_Start\n"), 2u) << r.output;
}

}  // namespace

namespace {

// A debugger port that is no number from 0 to 65535 is refused with a line,
// and no server starts on some other port; a port that is one starts it.
TEST_F(Check28StartLine, DebuggerPortsThatAreNoPortsAreRefused)
{
    for (const char* port : {"abc", "-7", "70000", ""}) {
        SCOPED_TRACE(port);
        const ChildRun r = Run("-game " + game + " -debugserver \"" + port + "\"");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find(std::string("Command line: -debugserver ") + port +
                                " is no port (0 to 65535); it is not used\n"),
                  std::string::npos)
            << r.output;
        EXPECT_EQ(r.output.find("Debugger: listening"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Run_Start\n"), std::string::npos) << r.output;
    }
    const ChildRun r = Run("-game " + game + " -debugserver 0");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("Debugger: listening on 127.0.0.1"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("is no port"), std::string::npos) << r.output;
}

}  // namespace
