// zip_unzip and zip_unzip_async with an empty destination unpack into the
// save area itself, as "." does, instead of refusing every entry as a path
// under the file system's root.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "library/Async_Queue.h"
#include "ZipInMemory.h"

using namespace ds_test;

namespace {

// Unpacks one two-entry archive twice under the save folder, first with the blocking built-in and
// then with the asynchronous one, and reads the files back from disk after each run. The event
// handler below appends the status of each event it receives to this list, which SetUp empties so
// that a test sees just its own events.
std::vector<double> g_check21UnzipStatus;

void Check21UnzipEvent(CRoom*, int32_t, int32_t)
{
    g_check21UnzipStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Check21Json_Unzip : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_unzip") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Check21UnzipEvent);
        g_check21UnzipStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    std::string SavedText(const std::string& name)
    {
        // A file that is missing reads as an empty string, so it fails the text comparison instead
        // of throwing.
        std::ifstream f(root / ("save/" + name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

}  // namespace

TEST_F(Check21Json_Unzip, AnEmptyDestinationIsTheSaveArea)
{
    const std::string archive = ZipOfEntries({{"top.txt", "top"}, {"deep/inner.txt", "inner"}});
    ASSERT_FALSE(archive.empty());
    std::ofstream(root / "save/pack.zip", std::ios::binary) << archive;

    TErrStreamConsole errors;
    tagIConsole* const saved = g_pErrorConsole;
    g_pErrorConsole = &errors;
    // The result counts entries, so 2 means top.txt and deep/inner.txt. The console is put back
    // before any check runs.
    const double unzipped = Call("zip_unzip", {V("pack.zip"), V("")}).Num();
    g_pErrorConsole = saved;
    EXPECT_EQ(unzipped, 2);
    EXPECT_EQ(errors.m_text, "");
    EXPECT_EQ(SavedText("top.txt"), "top");
    EXPECT_EQ(SavedText("deep/inner.txt"), "inner");

    // Without this removal, files left by the first call would satisfy the final checks even if
    // the asynchronous call wrote nothing.
    std::filesystem::remove_all(root / "save/deep");
    std::filesystem::remove(root / "save/top.txt");
    ASSERT_GE(Call("zip_unzip_async", {V("pack.zip"), V("")}).Num(), 0);
    // The fixed number of rounds makes a lost event fail the next check rather than hang; a second
    // event would fail it too.
    for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    EXPECT_EQ(g_check21UnzipStatus, std::vector<double>{0});
    EXPECT_EQ(SavedText("top.txt"), "top");
    EXPECT_EQ(SavedText("deep/inner.txt"), "inner");
}
