// Files the game saved with colons in their names ("run 12:30.txt") come
// back out of the archives zip_save makes of them, from both unzip forms; a
// name that starts with a drive stays refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "library/Async_Queue.h"

using namespace ds_test;

namespace {

struct Check31ZipNameEvent {
    double id, status;
};
std::vector<Check31ZipNameEvent> g_check31ZipNameEvents;

// Takes both values out of g_AsyncLoadMap while the event is being delivered and keeps them as
// plain numbers, so the test can check them after the map has moved on.
void Check31ZipNameRecord(CRoom*, int32_t, int32_t)
{
    g_check31ZipNameEvents.push_back({AsyncMapField(g_AsyncLoadMap, "id"), AsyncMapField(g_AsyncLoadMap, "status")});
}

struct Check31ZipNames : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Check31ZipNameRecord);
        // The list is global and outlives each fixture; events left in it would upset the checks
        // for exactly one event.
        g_check31ZipNameEvents.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    // Names are relative to the root above the save area, hence the "save/" in front of them. A
    // file that can't be opened reads as an empty string, so a missing file fails the text
    // comparison.
    std::string Read(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static void Pump()
    {
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

}  // namespace

TEST_F(Check31ZipNames, NamesWithColonsComeBackOutOfTheGamesOwnArchive)
{
    // Saved by the game itself, under a name that holds the time of day.
    V file = Call("file_text_open_write", {V("run 12:30.txt")});
    Call("file_text_write_string", {file, V("saved at half past twelve")});
    Call("file_text_close", {file});
    ASSERT_EQ(Read("save/run 12:30.txt"), "saved at half past twelve");

    // One source file goes in under three entry names: a colon in the file name, a colon in a
    // folder name, and a single letter with a colon at the very front, which reads as a drive.
    V zip = Call("zip_create", {});
    ASSERT_EQ(Call("zip_add_file", {zip, V("runs/run 12:30.txt"), V("run 12:30.txt")}).Num(), 0);
    ASSERT_EQ(Call("zip_add_file", {zip, V("at 12:30/run.txt"), V("run 12:30.txt")}).Num(), 0);
    ASSERT_EQ(Call("zip_add_file", {zip, V("C:drive.txt"), V("run 12:30.txt")}).Num(), 0);
    const double saved = Call("zip_save", {zip, V("runs.zip")}).Num();
    Pump();
    ASSERT_EQ(g_check31ZipNameEvents.size(), 1u);
    EXPECT_EQ(g_check31ZipNameEvents[0].id, saved);
    EXPECT_EQ(g_check31ZipNameEvents[0].status, 0);

    // Starts before both unzip calls, so one text gathers the refusals of each.
    svc_test::CaptureErrors errors;
    // The result is 3 although only two files are written: the refused entry is counted too.
    EXPECT_EQ(Call("zip_unzip", {V("runs.zip"), V("now")}).Num(), 3);
    g_check31ZipNameEvents.clear();
    const double id = Call("zip_unzip_async", {V("runs.zip"), V("later")}).Num();
    Pump();
    ASSERT_EQ(g_check31ZipNameEvents.size(), 1u);
    EXPECT_EQ(g_check31ZipNameEvents[0].id, id);
    // One refused entry makes the whole request report -1, yet the other two entries are still
    // unpacked, as the loop below checks.
    EXPECT_EQ(g_check31ZipNameEvents[0].status, -1);  // the drive name, refused
    for (const std::string folder : {"save/now/", "save/later/"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(Read(folder + "runs/run 12:30.txt"), "saved at half past twelve");
        EXPECT_EQ(Read(folder + "at 12:30/run.txt"), "saved at half past twelve");
        EXPECT_FALSE(std::filesystem::exists(root / (folder + "C:drive.txt")));
    }
    // Only the drive name is refused, once for each form.
    const std::string text = errors.Text();
    EXPECT_EQ(text.find("refusing entry \"runs/"), std::string::npos) << text;
    EXPECT_EQ(text.find("refusing entry \"at 12:30"), std::string::npos) << text;
    const size_t first = text.find("refusing entry \"C:drive.txt\"");
    ASSERT_NE(first, std::string::npos) << text;
    // Searching from first + 1 skips the match already found, so this passes only if the refusal
    // was reported a second time.
    EXPECT_NE(text.find("refusing entry \"C:drive.txt\"", first + 1), std::string::npos) << text;
}
