// Unzipping that fails says so: each entry zip_unzip cannot write gets a
// line of its own naming the file, and a file of no bytes is an archive that
// cannot be opened, for both forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../library/AsyncFolders.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

std::vector<std::pair<double, double>> g_unzipLineEvents;  // id, status
void UnzipLineRecord(CRoom*, int32_t, int32_t)
{
    g_unzipLineEvents.push_back({AsyncMapField(g_AsyncLoadMap, "id"), AsyncMapField(g_AsyncLoadMap, "status")});
}

struct Check27Zip : ServicesTest, AsyncFolders {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(UnzipLineRecord);
        g_unzipLineEvents.clear();
    }
    void TearDown() override
    {
        EndFolders();
        ServicesTest::TearDown();
    }
};

}  // namespace

TEST_F(Check27Zip, EachFailedEntryWriteIsALineOfItsOwn)
{
    std::ofstream(root / "save/a.txt") << "hello";
    V zip = CallRow("zip_create", {});
    CallRow("zip_add_file", {zip, V("one.txt"), V("a.txt")});
    CallRow("zip_add_file", {zip, V("two.txt"), V("a.txt")});
    ASSERT_GE(CallRow("zip_save", {zip, V("p.zip")}).Num(), 0);
    for (int i = 0; i < 32 && !std::filesystem::exists(root / "save/p.zip"); ++i) Http_ProcessResponses();
    ASSERT_TRUE(std::filesystem::exists(root / "save/p.zip"));
    // A plain file where the destination folder should be.
    std::ofstream(root / "save/blocked") << "x";

    std::vector<std::string> lines;
    {
        ConsoleSwap errors(g_pErrorConsole);
        EXPECT_EQ(Call("zip_unzip", {V("p.zip"), V("blocked")}).Num(), 2);
        for (const std::string& piece : errors.console.pieces)
            if (piece.find("UNZIP: Failed to write") != std::string::npos) lines.push_back(piece);
    }
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_EQ(line, "UNZIP: Failed to write compressed file entry :o\n");
}

// A download that failed leaves a file of no bytes: no archive, not an
// empty one that unpacks to nothing with success.
TEST_F(Check27Zip, AFileOfNoBytesIsAnArchiveThatCannotBeOpened)
{
    std::ofstream(root / "save/empty.zip").flush();
    ASSERT_TRUE(std::filesystem::exists(root / "save/empty.zip"));
    const std::string line = "Unable to open empty.zip for decompression\n";
    {
        ConsoleSwap errors(g_pErrorConsole);
        EXPECT_EQ(Call("zip_unzip", {V("empty.zip"), V("out")}).Num(), 0);
        EXPECT_NE(errors.console.All().find(line), std::string::npos) << errors.console.All();
    }
    ConsoleSwap errors(g_pErrorConsole);
    const double id = Call("zip_unzip_async", {V("empty.zip"), V("out")}).Num();
    ASSERT_GE(id, 0);
    for (int i = 0; i < 32 && g_unzipLineEvents.empty(); ++i) Http_ProcessResponses();
    for (int i = 0; i < 4; ++i) Http_ProcessResponses();
    ASSERT_EQ(g_unzipLineEvents.size(), 1u);
    EXPECT_EQ(g_unzipLineEvents[0].first, id);
    EXPECT_EQ(g_unzipLineEvents[0].second, -1);
    EXPECT_NE(errors.console.All().find(line), std::string::npos) << errors.console.All();
}
