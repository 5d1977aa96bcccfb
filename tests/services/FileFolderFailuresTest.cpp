// A file or folder of the save area that cannot be deleted, removed or made
// is said on the error console: the built-ins' results alone (false, or
// nothing for directory_destroy) left a game's player without a cause.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check24Files_FolderFailures : FileFoldersTest {};

}  // namespace

TEST_F(Check24Files_FolderFailures, FailuresAreSaidOnTheConsole)
{
    svc_test::WriteAll(root / "save/locked/slot.sav", "kept");
    std::filesystem::create_directories(root / "save/tree/inner");
    svc_test::WriteAll(root / "save/tree/inner/a.txt", "a");
    ASSERT_EQ(chmod((root / "save/locked").c_str(), 0555), 0);
    ASSERT_EQ(chmod((root / "save/tree/inner").c_str(), 0555), 0);
    const int failed = FileFolders_RunAsPlayer(root.path, [] {
        int bad = 0;
        ConsoleSwap errors(g_pErrorConsole);
        if (Call("file_delete", {V("locked/slot.sav")}).Num() != 0) bad |= 1;
        if (errors.console.All().find("Unable to delete file locked/slot.sav") == std::string::npos) bad |= 2;
        Call("directory_destroy", {V("tree")});
        if (errors.console.All().find("Unable to remove directory tree") == std::string::npos) bad |= 4;
        if (Call("directory_create", {V("locked/new")}).Num() != 0) bad |= 8;
        if (errors.console.All().find("Unable to create directory locked/new") == std::string::npos) bad |= 16;
        // What is missing or done is no failure.
        errors.console.pieces.clear();
        Call("directory_destroy", {V("missing")});
        if (Call("file_delete", {V("missing.sav")}).Num() != 0) bad |= 32;
        if (Call("directory_create", {V("fresh/a")}).Num() == 0) bad |= 64;
        Call("directory_destroy", {V("fresh")});
        if (!errors.console.All().empty()) bad |= 128;
        return bad;
    });
    chmod((root / "save/locked").c_str(), 0755);
    chmod((root / "save/tree/inner").c_str(), 0755);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(svc_test::ReadAll(root / "save/locked/slot.sav"), "kept");
    EXPECT_TRUE(std::filesystem::exists(root / "save/tree/inner/a.txt"));
    EXPECT_FALSE(std::filesystem::exists(root / "save/fresh"));
}
