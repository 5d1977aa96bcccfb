// A follow-on game named by "-exit" runs as the process was started: a
// headless run stays headless through it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SmallGames.h"

namespace {

struct GameFile {
    std::string path;
    explicit GameFile(const std::vector<uint8_t>& bytes, const char* name)
    {
        path = "/tmp/ostrel_followon_" + std::to_string(getpid()) + "_" + name + ".win";
        if (FILE* f = fopen(path.c_str(), "wb")) {
            fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
    }
    ~GameFile() { unlink(path.c_str()); }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The restart's command line is "-game" and the file alone: the second game
// opened a window and ran its frame loop (without a display it failed to
// start), where the run had asked for no window and no frames.
TEST(Audit20Startup_FollowOn, AHeadlessRunStaysHeadlessForTheExitGame)
{
    GameFile first(smallgames::SmallGame(), "first");
    GameFile second(smallgames::SmallGame(), "second");
    // The inner limit stops a second game that runs its frame loop.
    const ChildRun r = RunChildProcess("timeout -s KILL 20 " + std::string(OSTREL_EXECUTABLE),
                                       "-game " + first.path + " -headless -exit " + second.path);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(Count(r.output, "Run_Start\n"), 2u) << r.output;
    EXPECT_EQ(r.output.find("Failed to create the game window"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
}
