// Entry names with backslashes: a file the game named with one (a literal
// letter of its name here) comes back out of the game's own archive, by both
// unzip forms; a name that would climb or start at a root where backslashes
// separate folders is still refused.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ZipInMemory.h"

using namespace ds_test;

namespace {

// Unpacks archives below the test's save folder by zip_unzip and by zip_unzip_async, then compares
// the files found on disk. The synchronous form answers with a return value, the asynchronous one
// with an event that the recorder sees while Pump runs. The statuses pile up here in order of
// arrival for the whole test, so an expected list also covers the events of earlier calls; SetUp
// empties it.
std::vector<double> g_ck33JzNameStatus;
void Ck33JzRecordNames(CRoom*, int32_t, int32_t sub)
{
    if (sub == 72) g_ck33JzNameStatus.push_back(AsyncMapField(g_AsyncLoadMap, "status"));
}

struct Ck33JzZipNames : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        // An area is entered only when its probe built-in is not found, so built-ins already in
        // the table are not entered again.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(Ck33JzRecordNames);
        g_ck33JzNameStatus.clear();
    }
    void TearDown() override
    {
        EndFolders();
        DsTest::TearDown();
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // A backslash is an ordinary letter to the path here: for "save/saves\slot1.sav" the
        // parent is "save", and no folder "saves" is made.
        std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name)
    {
        // A file that cannot be opened reads as "", the same as an empty one.
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::set<std::string> Files(const std::string& folder)
    {
        std::set<std::string> out;
        // The iterator would throw on a missing folder; an empty set lets the comparison fail
        // instead.
        if (!std::filesystem::exists(root / folder)) return out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder))
            if (!e.is_directory()) out.insert(std::filesystem::relative(e.path(), root / folder).string());
        return out;
    }
    static void Pump()
    {
        // A fixed number of rounds with no waiting: an event that has not come by then shows as a
        // missing status.
        for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    }
};

TEST_F(Ck33JzZipNames, ABackslashInAFileNameComesBackOutOfTheGamesOwnArchive)
{
    Write("save/saves\\slot1.sav", "level 7");
    Write("save/plain.txt", "plain");
    V zip = Call("zip_create", {});
    EXPECT_EQ(Call("zip_add_file", {zip, V("saves\\slot1.sav"), V("saves\\slot1.sav")}).Num(), 0);
    EXPECT_EQ(Call("zip_add_file", {zip, V("plain.txt"), V("plain.txt")}).Num(), 0);
    ASSERT_GE(Call("zip_save", {zip, V("backup.zip")}).Num(), 0);
    Pump();
    // The save reports by event too, so its 0 must be in before the archive is unpacked.
    ASSERT_EQ(g_ck33JzNameStatus, std::vector<double>{0});

    const std::set<std::string> expected = {"saves\\slot1.sav", "plain.txt"};
    EXPECT_EQ(Call("zip_unzip", {V("backup.zip"), V("now")}).Num(), 2);
    EXPECT_EQ(Files("save/now"), expected);
    EXPECT_EQ(Read("save/now/saves\\slot1.sav"), "level 7");
    Call("zip_unzip_async", {V("backup.zip"), V("later")});
    Pump();
    EXPECT_EQ(Files("save/later"), expected);
    EXPECT_EQ(Read("save/later/saves\\slot1.sav"), "level 7");
    // One 0 from zip_save and one from zip_unzip_async; zip_unzip adds none.
    EXPECT_EQ(g_ck33JzNameStatus, (std::vector<double>{0, 0}));
}

TEST_F(Ck33JzZipNames, BackslashesThatClimbOrStartAtARootAreRefused)
{
    // Read with backslashes as separators, the second name goes down one folder and up two, ending
    // above the target; the last stays inside it.
    Write("save/odd.zip", ZipOfEntries({{"..\\up.txt", "1"},
                                        {"a\\..\\..\\up.txt", "2"},
                                        {"\\root.txt", "3"},
                                        {"C:\\drive.txt", "4"},
                                        {"a\\.\\kept.txt", "5"}}));
    // The count takes in the refused entries: five, though one file is written.
    EXPECT_EQ(Call("zip_unzip", {V("odd.zip"), V("dest")}).Num(), 5);
    EXPECT_EQ(Files("save/dest"), std::set<std::string>{"a\\.\\kept.txt"});
    EXPECT_EQ(Files("save").count("up.txt"), 0u);
    Call("zip_unzip_async", {V("odd.zip"), V("dest2")});
    Pump();
    EXPECT_EQ(Files("save/dest2"), std::set<std::string>{"a\\.\\kept.txt"});
    EXPECT_EQ(g_ck33JzNameStatus, std::vector<double>{-1});  // the refused entries mark it
}

}  // namespace
