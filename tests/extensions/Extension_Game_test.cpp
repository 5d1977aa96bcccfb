// The runner started on a packed game with an extension package: the
// "PreGraphicsInitFile" library runs before graphics start, the package's
// start function after the object lists and before the first room, its end
// function when the game ends; a start function that cannot be found ends the
// run with its message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PackedGameFile.h"
#include "ChildProcess.h"
#include "Pack_Game.h"

namespace fs = std::filesystem;

namespace {

ChildRun RunGame(const std::string& arguments) { return RunChildProcess(OSTREL_EXECUTABLE, arguments); }

void ExpectLinesInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- output:\n" << text;
        at = found + line.size();
    }
}

// A game folder below the build tree (native code never loads from the
// temporary folder) holding a copy of the test library, the game and options.ini.
struct ExtensionGame : testing::Test {
    std::string folder = fs::canonical(fs::path(OSTREL_EXT_LIBRARY).parent_path()).string() + "/run_" +
                         std::to_string(getpid()) + "_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string library = "libext_test.so";

    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(OSTREL_EXT_LIBRARY, folder + "/" + library);
        chmod((folder + "/" + library).c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Write(const std::string& startFunction)
    {
        PackGame g;
        g.header.projectName = "ExtensionGame";
        g.header.roomOrder = {0};
        PackObjectType thing;
        thing.name = "obj_thing";
        g.objects = {thing};
        PackRoom room;
        room.name = "room_only";
        room.instances = {{0, 0, 0, 100001}};
        g.rooms = {room};
        PackExtensionFile file{library, startFunction, "end", 1, {}};
        file.functions = {{"start", "ext_game_start", 1, 11, 2, {}}, {"end", "ext_game_end", 2, 11, 2, {}}};
        g.extensions = {{"ext", "Lifecycle", "1.0", "", {file}, {}}};
        const std::string path = folder + "/game.win";
        PackedGame_Write(g, path);
        std::ofstream(folder + "/options.ini")
            << "[first]\nPreGraphicsInitFile=missing.so|" << library << "\nPreGraphicsInitArg=hello there\n";
        return path;
    }
};

TEST_F(ExtensionGame, StartAndEndFunctionsFrameTheGame)
{
    const std::string game = Write("start");
    const ChildRun r = RunGame("-game " + game + " -headless -debugoutput /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    ExpectLinesInOrder(r.output, {"RunnerLoadGame: ", "ext_test: pre-graphics [hello there]\n", "Init Graphics\n",
                                  "Done ObjectLists\n", "ext_test: game start\n", "Done Extension_Initialize\n",
                                  "About to startroom\n", "ext_test: game end\n"});
}

TEST_F(ExtensionGame, AMissingStartFunctionEndsTheRun)
{
    const std::string game = Write("nowhere");
    const ChildRun r = RunGame("-game " + game + " -headless");
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Could not locate initialization function nowhere"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("About to startroom"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ext_test: game start"), std::string::npos) << r.output;
}

}  // namespace
