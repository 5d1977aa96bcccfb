// zip_unzip_async reads the archive zip_unzip reads: the save area's file of
// that name, not another saved below the buffer loads' "default" folder
// (where buffer_save_async puts a bare name); a file only the game's folder
// holds is still found, and a name found nowhere fails.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ZipInMemory.h"

using namespace ds_test;

namespace {

std::map<double, double> g_ck33JzStatus;  // id -> status of the Save-Load events
void Ck33JzRecordUnzip(CRoom*, int32_t, int32_t sub)
{
    if (sub == 72) g_ck33JzStatus[AsyncMapField(g_AsyncLoadMap, "id")] = AsyncMapField(g_AsyncLoadMap, "status");
}

struct Ck33JzUnzipSource : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Ck33JzRecordUnzip);
        g_ck33JzStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string("<missing>");
    }
};

TEST_F(Ck33JzUnzipSource, TheAsyncFormReadsTheArchiveTheSynchronousFormReads)
{
    Write("save/level.zip", ZipOfEntries({{"which.txt", "save area"}}));
    Write("save/default/level.zip", ZipOfEntries({{"which.txt", "default folder"}}));
    Write("save/default/stray.zip", ZipOfEntries({{"which.txt", "default folder"}}));
    Write("bundle/shipped.zip", ZipOfEntries({{"which.txt", "game folder"}}));

    EXPECT_EQ(Call("zip_unzip", {V("level.zip"), V("now")}).Num(), 1);
    const double level = Call("zip_unzip_async", {V("level.zip"), V("later")}).Num();
    const double shipped = Call("zip_unzip_async", {V("shipped.zip"), V("shipped")}).Num();
    // Only below the "default" folder: no archive of that name to unpack.
    const double stray = Call("zip_unzip_async", {V("stray.zip"), V("stray")}).Num();
    for (int i = 0; i < 8; ++i) Http_ProcessResponses();

    EXPECT_EQ(Read("save/now/which.txt"), "save area");
    EXPECT_EQ(Read("save/later/which.txt"), "save area");
    EXPECT_EQ(Read("save/shipped/which.txt"), "game folder");
    EXPECT_FALSE(std::filesystem::exists(root / "save/stray"));
    EXPECT_EQ(Call("zip_unzip", {V("stray.zip"), V("stray")}).Num(), 0);
    ASSERT_EQ(g_ck33JzStatus.size(), 3u);
    EXPECT_EQ(g_ck33JzStatus[level], 0);
    EXPECT_EQ(g_ck33JzStatus[shipped], 0);
    EXPECT_EQ(g_ck33JzStatus[stray], -1);
}

// An archive the game ships unpacks the game's archive, as zip_unzip does,
// and not one of the same name that buffer_save_async put below the buffer
// loads' "default" folder of the save area.
using Ck35JsonUnzipSource = Ck33JzUnzipSource;

TEST_F(Ck35JsonUnzipSource, AShippedArchiveIsTheGamesNotOneBelowTheDefaultFolder)
{
    // The game's own archive, and a download the game kept under its name.
    Write("bundle/levels.zip", ZipOfEntries({{"which.txt", "game folder"}}));
    Write("save/default/levels.zip", ZipOfEntries({{"which.txt", "default folder"}}));
    // A name the save area holds itself is still read from there.
    Write("bundle/patch.zip", ZipOfEntries({{"which.txt", "game folder"}}));
    Write("save/patch.zip", ZipOfEntries({{"which.txt", "save area"}}));
    Write("save/default/patch.zip", ZipOfEntries({{"which.txt", "default folder"}}));

    const struct {
        const char* archive;
        const char* expected;
    } cases[] = {{"levels.zip", "game folder"}, {"patch.zip", "save area"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string now = std::string("now_") + c.archive, later = std::string("later_") + c.archive;
        EXPECT_EQ(Call("zip_unzip", {V(c.archive), V(now.c_str())}).Num(), 1);
        const double id = Call("zip_unzip_async", {V(c.archive), V(later.c_str())}).Num();
        ASSERT_GE(id, 0);
        for (int i = 0; i < 16 && g_ck33JzStatus.count(id) == 0; ++i) Http_ProcessResponses();
        ASSERT_EQ(g_ck33JzStatus.count(id), 1u);
        EXPECT_EQ(g_ck33JzStatus[id], 0);
        EXPECT_EQ(Read("save/" + now + "/which.txt"), c.expected);
        EXPECT_EQ(Read("save/" + later + "/which.txt"), c.expected);
    }
}

}  // namespace
