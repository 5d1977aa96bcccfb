// A runner started with its standard streams closed: the shared block's
// descriptor stays clear of them, so the console lines do not go into the
// block and the game game_change starts takes it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace fs = std::filesystem;

namespace Ck39SmlGameChange {

// As RunChildProcess, with the program's standard streams redirected as
// `redirections` says (what it leaves on the pipe is collected).
ChildRun RunWithStreams(const std::string& folder, const std::string& arguments, const std::string& redirections)
{
    ChildRun r;
    const std::string command = "cd '" + folder + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
                                std::string(OSTREL_GAMECHANGE_HELPER) + " " + arguments + " " + redirections;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> Lines(const std::string& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Ck39SmlGameChange : testing::Test {
    std::string base = (fs::temp_directory_path() / ("ostrel closed output " + std::to_string(getpid()))).string();
    std::string run = base + "/run";
    std::string record = base + "/record.txt";
    void SetUp() override
    {
        fs::remove_all(base);
        fs::create_directories(run);
        fs::create_directories(run + "_next");
    }
    void TearDown() override { fs::remove_all(base); }
};

TEST_F(Ck39SmlGameChange, AChainStartedWithStandardStreamsClosedRuns)
{
    struct Case {
        const char* what;
        const char* redirections;
    };
    const Case cases[] = {
        {"standard output closed", "2>&1 >&-"},
        {"all three closed", "<&- >&- 2>&-"},
    };
    for (const Case& c : cases) {
        fs::remove(record);
        const ChildRun r = RunWithStreams(run, "'" + record + "' 0", c.redirections);
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.output;
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
        const std::vector<std::string> lines = Lines(record);
        ASSERT_EQ(lines.size(), 5u) << c.what << "\n" << r.output;
        // The second link mapped the block and read the window the first left.
        EXPECT_NE(lines[1].find("link=1\t"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("\tinherited=1\t"), std::string::npos) << c.what << ": " << lines[1];
        EXPECT_NE(lines[1].find("\twindow=800x600@33,44\t"), std::string::npos) << c.what << ": " << lines[1];
        EXPECT_NE(lines[2].find("link=2\t"), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "last done") << c.what;
        EXPECT_EQ(lines[4], "first done") << c.what;
    }
}

}  // namespace Ck39SmlGameChange
