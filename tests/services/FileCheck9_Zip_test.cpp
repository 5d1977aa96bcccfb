// A zip object keeps the buffers of its last save until the next save or
// its own end. The game deleting them by their indexes (stale ids of its
// own earlier buffers in those slots) and making buffers of its own in the
// freed slots must not see those buffers freed by the zip. A buffer group
// the game opens while a zip save or an asynchronous unzip runs takes none
// of their writes in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "core/GC.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

std::vector<double> g_fileCheck9ZipStatus;

void FileCheck9ZipEvent(CRoom*, int32_t, int32_t)
{
    g_fileCheck9ZipStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct FileCheck9Zip : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(FileCheck9ZipEvent);
        g_fileCheck9ZipStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    static void PumpFileCheck9()
    {
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

}  // namespace

TEST_F(FileCheck9Zip, BuffersTheGameMadeInTheSlotsOfAZipsOldBuffersStay)
{
    std::ofstream(root / "save/a.txt", std::ios::binary) << "zipped";
    for (const bool collect : {false, true}) {
        SCOPED_TRACE(collect ? "the zip collected" : "the zip saved again");
        Buffer_FreeAll();
        g_fileCheck9ZipStatus.clear();
        std::vector<int32_t> mine;
        {
            V zip = Call("zip_create", {});
            Call("zip_add_file", {zip, V("a.txt"), V("a.txt")});
            ASSERT_GE(Call("zip_save", {zip, V("out.zip")}).Num(), 0);
            PumpFileCheck9();
            ASSERT_EQ(g_fileCheck9ZipStatus, std::vector<double>{0});
            // The zip's output and entry buffers are all that exist.
            for (int32_t i = 0; i < 8; ++i)
                if (Buffer_Get(i)) Call("buffer_delete", {V(i)});
            for (int32_t i = 0; i < 2; ++i) {
                V b = Call("buffer_create", {V(4), V(1), V(1)});
                Call("buffer_write", {b, V(1), V(40 + i)});
                mine.push_back(static_cast<int32_t>(b.Num()));
            }
            if (!collect) {
                ASSERT_GE(Call("zip_save", {zip, V("again.zip")}).Num(), 0);
                PumpFileCheck9();
                EXPECT_EQ(g_fileCheck9ZipStatus, (std::vector<double>{0, 0}));
            }
        }
        if (collect) GC_Collect();
        for (size_t i = 0; i < mine.size(); ++i) {
            IBuffer* b = Buffer_Get(mine[i]);
            ASSERT_NE(b, nullptr) << mine[i];
            EXPECT_EQ(b->Data()[0], 40 + static_cast<int>(i));
        }
    }
}

// The later steps of a zip save and of an asynchronous unzip run frames
// after the call, when the game may have a buffer group open (with loads
// pending or not): each still ends in its one event with its files written,
// no script error comes out of the asynchronous step, and the group's own
// save holds only the game's file.
TEST_F(FileCheck9Zip, AGroupTheGameOpensMeanwhileTakesNoneOfTheirWrites)
{
    std::ofstream(root / "save/a.txt", std::ios::binary) << "zipped";
    V mine = Call("buffer_create", {V(4), V(1), V(1)});
    Call("buffer_write", {mine, V(1), V(40)});
    // Opens the game's group, runs the frames, closes the group.
    auto frames = [&](bool loadPending, const char* saved) {
        Call("buffer_async_group_begin", {V("g")});
        if (loadPending) Call("buffer_load_async", {mine, V("a.txt"), V(0), V(-1)});
        EXPECT_EQ(ReportOf(PumpFileCheck9), "");
        if (!loadPending) Call("buffer_save_async", {mine, V(saved), V(0), V(1)});
        EXPECT_GE(Call("buffer_async_group_end", {}).Num(), 0);
        PumpFileCheck9();
    };
    for (const bool loadPending : {false, true}) {
        SCOPED_TRACE(loadPending ? "a load pending in the group" : "nothing pending in the group");
        std::filesystem::remove_all(root / "save/g");
        std::filesystem::remove_all(root / "save/dest");
        std::filesystem::remove(root / "save/out.zip");
        g_fileCheck9ZipStatus.clear();
        V zip = Call("zip_create", {});
        Call("zip_add_file", {zip, V("a.txt"), V("a.txt")});
        ASSERT_GE(Call("zip_save", {zip, V("out.zip")}).Num(), 0);
        frames(loadPending, "first.bin");
        ASSERT_EQ(g_fileCheck9ZipStatus.size(), 2u);  // the zip's, then the group's
        EXPECT_EQ(g_fileCheck9ZipStatus[0], 0);

        ASSERT_GE(Call("zip_unzip_async", {V("out.zip"), V("dest")}).Num(), 0);
        frames(loadPending, "second.bin");
        ASSERT_EQ(g_fileCheck9ZipStatus.size(), 4u);
        EXPECT_EQ(g_fileCheck9ZipStatus[2], 0);
        EXPECT_EQ(svc_test::ReadAll(root / "save/dest/a.txt"), "zipped");

        std::set<std::string> grouped;
        if (std::filesystem::exists(root / "save/g"))
            for (const auto& e : std::filesystem::recursive_directory_iterator(root / "save/g"))
                grouped.insert(e.path().filename().string());
        const std::set<std::string> expected =
            loadPending ? std::set<std::string>() : std::set<std::string>({"first.bin", "second.bin"});
        EXPECT_EQ(grouped, expected);
    }
}
