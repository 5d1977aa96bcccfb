// The runner executable started on writer-built data files, as a user would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Pack_Game.h"

namespace {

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

std::vector<uint8_t> MinimalGame()
{
    PackGame g;
    g.header.projectName = "StartupTest";
    g.link = {{"txs_Script_first"}, {"txs_Script_second"}};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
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

TEST(Startup, HeadlessRunPrintsTheStartupLinesAndExitsCleanly)
{
    TempFile game(MinimalGame());
    RunResult r = RunRunner("-game " + game.path + " -headless -debugoutput /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    ExpectInOrder(r.output, {"Zabro Works Runner v2023.8(2)[r152]", "RunnerLoadGame: " + game.path, "Get Resolution\n",
                             "InitTXSFunctions\n", "HighScore..\n", "Game..\n", "Math..\n", "Graphic..\n", "DS..\n",
                             "Zabro..\n", "Multiplayer..\n", "Fini\n", "Create Window\n", "Init Graphics\n",
                             "LoadGameData()\n", "Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n"});
}

TEST(Startup, ReleaseLinesAppearWithoutDebugOutput)
{
    TempFile game(MinimalGame());
    RunResult r = RunRunner("-game " + game.path + " -headless");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("InitTXSFunctions"), std::string::npos);
    ExpectInOrder(r.output, {"Variable_Global_Init()\n", "PrepareGame()\n", "Run_Start\n"});
}

TEST(Startup, BrokenFilesFailCleanly)
{
    std::vector<uint8_t> good = MinimalGame();

    std::vector<uint8_t> badTag = good;
    // The first chunk after the header is renamed to a tag nobody reads.
    uint32_t headerLength = badTag[12] | badTag[13] << 8 | badTag[14] << 16 | (uint32_t)badTag[15] << 24;
    memcpy(&badTag[16 + headerLength], "XXXX", 4);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> sizeMismatch = good;
    sizeMismatch.push_back(0);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expect;
    } cases[] = {
        {"bad tag", badTag, "unknown Chunk XXXX:"},
        {"truncated", truncated, "Failed to load the game"},
        {"size mismatch", sizeMismatch, "Failed to load the game"},
        {"empty", {}, "FAILED to load File"},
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

TEST(Startup, NoGameFileEndsWithExitCodeOne)
{
    RunResult r = RunRunner("-headless");
    EXPECT_EQ(r.exitCode, 1) << r.output;
}
