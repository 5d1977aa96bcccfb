// A file's end function runs only when its start pass got past it: not for a
// game that never started (its data failed to load after the packages were
// read), not for the files after a start function that failed, and not a
// second time for one start. The functions of the test library count their
// calls and announce them on the standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "ChildProcess.h"
#include "NativeGameTest.h"
#include "Pack_Game.h"
#include "PackedGameFile.h"
#include "services/Extension_Packages.h"

namespace fs = std::filesystem;

namespace Ck40Ext {

using namespace services_test;

const std::string kCk40Library = OSTREL_EXT_LIBRARY;

// ids: 1 start, 2 end, 3 the start count, 4 the end count.
std::vector<PackExtensionFunction> Ck40Functions()
{
    return {{"start", "ext_game_start", 1, 11, 2, {}},
            {"end", "ext_game_end", 2, 11, 2, {}},
            {"starts", "ext_starts", 3, 11, 2, {}},
            {"ends", "ext_ends", 4, 11, 2, {}}};
}

struct Ck40ExtEndPairs : NativeGameTest {
    std::vector<uint8_t> file;

    double Count(int32_t id)
    {
        V r;
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, id, 0, nullptr, &r.v));
        return r.Num();
    }
};

struct Ck40PassCase {
    const char* what;
    std::vector<const char*> startFunctions;  // one file of the library each
    const char* passes;                       // 's' a start pass, 'e' an end pass
    int32_t ends;                             // end functions run over the passes
};

TEST_F(Ck40ExtEndPairs, EndFunctionsRunForFilesWhoseStartRan)
{
    const Ck40PassCase cases[] = {
        {"never started", {"start"}, "e", 0},
        {"ended twice", {"start"}, "see", 1},
        {"started again after its end", {"start"}, "sese", 2},
        {"a file without a start function", {""}, "se", 1},
        {"a start that stopped at the second file", {"start", "nowhere", "start"}, "se", 1},
        {"a start that stopped at the first file", {"nowhere", "start"}, "se", 0},
    };
    for (const Ck40PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        PackExtension p{"ext", "Pairs", "1", "", {}, {}};
        for (const char* start : c.startFunctions) p.files.push_back({kCk40Library, start, "end", 1, {}});
        p.files[0].functions = Ck40Functions();
        ASSERT_TRUE(NativeGame_LoadPackages(file, {p}));
        const double ends = Count(4);
        testing::internal::CaptureStdout();
        g_ErrorSuppress = true;
        for (const char* pass = c.passes; *pass; ++pass)
            if (*pass == 's') Extension_Initialize();
            else EXPECT_TRUE(Extension_CallFinalFunctions());
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        testing::internal::GetCapturedStdout();
        EXPECT_DOUBLE_EQ(Count(4) - ends, c.ends);
    }
}

// The runner on a game whose data fails to load after the packages were read
// ends without calling the end function of a package that never started; a
// start that stops at a missing function ends only the files before it.
struct Ck40ExtEndPairsGame : testing::Test {
    std::string folder = fs::canonical(fs::path(kCk40Library).parent_path()).string() + "/ck40_" +
                         std::to_string(getpid()) + "_" +
                         testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string library = "libext_test.so";

    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(kCk40Library, folder + "/" + library);
        chmod((folder + "/" + library).c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<uint8_t> Pack(const std::vector<std::string>& startFunctions)
    {
        PackGame g;
        g.header.projectName = "Ck40EndPairs";
        g.header.roomOrder = {0};
        PackObjectType thing;
        thing.name = "obj_thing";
        g.objects = {thing};
        PackRoom room;
        room.name = "room_only";
        room.instances = {{0, 0, 0, 100001}};
        g.rooms = {room};
        PackExtension p{"ext", "Pairs", "1.0", "", {}, {}};
        for (const std::string& start : startFunctions) p.files.push_back({library, start, "end", 1, {}});
        p.files[0].functions = Ck40Functions();
        g.extensions = {p};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
        return bytes;
    }

    ChildRun Run(const std::vector<uint8_t>& bytes)
    {
        const std::string path = folder + "/game.win";
        FILE* f = fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return {};
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        return RunChildProcess(OSTREL_EXECUTABLE, "-game " + path + " -headless -noaudio");
    }
};

size_t Ck40Occurrences(const std::string& text, const std::string& line)
{
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

TEST_F(Ck40ExtEndPairsGame, AGameThatFailedToLoadEndsNoPackage)
{
    std::vector<uint8_t> bytes = Pack({"start"});
    // The room chunk's count made to claim more rooms than the file holds.
    bool damaged = false;
    for (uint32_t at = 8; at + 8 <= bytes.size();) {
        uint32_t length = 0;
        memcpy(&length, bytes.data() + at + 4, 4);
        if (memcmp(bytes.data() + at, "ROOM", 4) == 0) {
            const uint32_t huge = 0x10000000u;
            memcpy(bytes.data() + at + 8, &huge, 4);
            damaged = true;
            break;
        }
        at += 8 + length;
    }
    ASSERT_TRUE(damaged);
    const ChildRun r = Run(bytes);
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Failed to load the game"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ext_test: game start"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ext_test: game end"), std::string::npos) << r.output;
}

TEST_F(Ck40ExtEndPairsGame, AStartStoppedAtAFileEndsOnlyTheFilesBeforeIt)
{
    const ChildRun r = Run(Pack({"start", "nowhere", "start"}));
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Could not locate initialization function nowhere"), std::string::npos) << r.output;
    EXPECT_EQ(Ck40Occurrences(r.output, "ext_test: game start\n"), 1u) << r.output;
    EXPECT_EQ(Ck40Occurrences(r.output, "ext_test: game end\n"), 1u) << r.output;
}

}  // namespace Ck40Ext
