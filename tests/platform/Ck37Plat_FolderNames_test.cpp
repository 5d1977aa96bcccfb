// A name that ends in a separator names a folder: the file built-ins never
// take it for the file of the name without the separator, and writing to it
// leaves no folder of the file's name behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SaveAreaIniTest.h"

namespace Ck37Plat {

using namespace services_test;

struct Ck37PlatFolderNames : SaveAreaIniTest {
    void SetUp() override
    {
        SaveAreaIniTest::SetUp();
        svc_test::WriteAll(root / "save/kept.txt", "save");
        svc_test::WriteAll(root / "game/shipped.txt", "game");
        std::filesystem::create_directories(root / "save/slots");
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(root / name); }
};

}  // namespace Ck37Plat

using namespace Ck37Plat;

TEST_F(Ck37PlatFolderNames, AFileIsNotFoundUnderItsNameWithASeparator)
{
    for (const char* name : {"kept.txt/", "shipped.txt/", "slots/../kept.txt/"}) {
        SCOPED_TRACE(name);
        svc_test::CaptureErrors quiet;
        EXPECT_FALSE(Call("file_exists", {V(name)}).Num());
        EXPECT_EQ(Call("file_attributes", {V(name), V(255)}).Num(), 0);
        EXPECT_EQ(Call("file_text_open_read", {V(name)}).Num(), -1);
        EXPECT_EQ(Call("file_bin_open", {V(name), V(0)}).Num(), -1);
        EXPECT_FALSE(Call("file_delete", {V(name)}).Num());
    }
    EXPECT_EQ(svc_test::ReadAll(root / "save/kept.txt"), "save");
    EXPECT_EQ(svc_test::ReadAll(root / "game/shipped.txt"), "game");
    // A folder keeps answering under both spellings.
    EXPECT_TRUE(Call("directory_exists", {V("slots/")}).Num());
    EXPECT_TRUE(Call("directory_exists", {V("slots")}).Num());
    EXPECT_TRUE(Call("directory_create", {V("more/")}).Num());
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/more"));
}

TEST_F(Ck37PlatFolderNames, AFileIsNotRenamedToAFolderName)
{
    svc_test::CaptureErrors errors;
    EXPECT_FALSE(Call("file_rename", {V("kept.txt"), V("moved.txt/")}).Num());
    EXPECT_EQ(svc_test::ReadAll(root / "save/kept.txt"), "save");
    EXPECT_FALSE(Exists("save/moved.txt"));
    EXPECT_NE(errors.Text().find("Unable to rename file kept.txt to moved.txt/"), std::string::npos);
    // Without the separator the same rename is made.
    EXPECT_TRUE(Call("file_rename", {V("kept.txt"), V("moved.txt")}).Num());
    EXPECT_EQ(svc_test::ReadAll(root / "save/moved.txt"), "save");
}

TEST_F(Ck37PlatFolderNames, WritingToAFolderNameMakesNoFolderOfThatName)
{
    svc_test::CaptureErrors errors;
    Call("ini_open", {V("settings.ini/")});
    Call("ini_write_string", {V("audio"), V("volume"), V("7")});
    Call("ini_close");
    EXPECT_FALSE(Exists("save/settings.ini"));
    EXPECT_NE(errors.Text().find("names a folder, not a file; nothing written"), std::string::npos);
    // The name without the separator is still free for the file.
    Call("ini_open", {V("settings.ini")});
    Call("ini_write_string", {V("audio"), V("volume"), V("7")});
    Call("ini_close");
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "save/settings.ini"));
}
