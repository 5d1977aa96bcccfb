// zip_unzip into a destination it cannot write: each failed entry gets a
// line of its own on the error console that names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../library/AsyncFolders.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

// Saves one source file under two entry names, then unpacks the archive onto a path that a plain
// file occupies and collects the console output. The save finishes only while responses are
// processed, so the test watches the disk for the archive, and this handler can ignore the events.
void UnzipLineIgnore(CRoom*, int32_t, int32_t) {}

struct Audit27Zip : ServicesTest, AsyncFolders {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(UnzipLineIgnore);
    }
    void TearDown() override
    {
        EndFolders();
        ServicesTest::TearDown();
    }
};

}  // namespace

TEST_F(Audit27Zip, EachFailedEntryWriteIsALineNamingItsFile)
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

    // Declared outside the block because the captured pieces go away with the console swap at its
    // end.
    std::vector<std::string> lines;
    {
        ConsoleSwap errors(g_pErrorConsole);
        // The result is still 2 although neither entry can be written, so callers cannot detect
        // failed writes from it.
        EXPECT_EQ(Call("zip_unzip", {V("p.zip"), V("blocked")}).Num(), 2);
        for (const std::string& piece : errors.console.pieces)
            if (piece.find("UNZIP: Failed to write") != std::string::npos) lines.push_back(piece);
    }
    // Stops the test before lines[0] and lines[1] are indexed if either message is absent.
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) EXPECT_EQ(line.back(), '\n') << line;
    // The messages follow the order in which the entries were added.
    EXPECT_NE(lines[0].find("blocked/one.txt"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("blocked/two.txt"), std::string::npos) << lines[1];
}
