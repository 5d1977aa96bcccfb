// An empty file name names no file and no folder: the sandbox maps it to the
// game's folder itself, which the folder built-ins must not report for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check22Files_EmptyName : FileFoldersTest {};

}  // namespace

TEST_F(Check22Files_EmptyName, NamesNoFolderOfTheGame)
{
    std::filesystem::create_directories(root / "game/sub");
    EXPECT_EQ(Call("directory_exists", {V("")}).Num(), 0);
    EXPECT_EQ(Call("file_attributes", {V(""), V(16)}).Num(), 0);
    EXPECT_EQ(Call("file_exists", {V("")}).Num(), 0);
    EXPECT_EQ(Call("file_find_first", {V(""), V(16)}).Text(), "");
    Call("file_find_close", {});
    // A real folder of the game is still found.
    EXPECT_NE(Call("directory_exists", {V("sub")}).Num(), 0);
    EXPECT_EQ(Call("file_attributes", {V("sub"), V(16)}).Num(), 16);
}
