// A file the game wrote carries the archive attribute, as files do where the
// file system keeps that bit: searches and attribute tests for fa_archive
// find the game's files, and folders and other entries keep their own bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check24Files_ArchiveBit : FileFoldersTest {
    std::vector<std::string> Found(const char* mask, int attributes)
    {
        std::vector<std::string> names;
        for (std::string n = Call("file_find_first", {V(mask), V(attributes)}).Text(); !n.empty();
             n = Call("file_find_next").Text())
            names.push_back(n);
        Call("file_find_close");
        std::sort(names.begin(), names.end());
        return names;
    }
};

constexpr int kReadOnly = 1, kHidden = 2, kDirectory = 16, kArchive = 32, kAll = 63;

}  // namespace

TEST_F(Check24Files_ArchiveBit, FilesTheGameWroteAreFoundAsArchived)
{
    const V f = Call("file_text_open_write", {V("slot1.sav")});
    ASSERT_GT(f.Num(), 0);
    Call("file_text_write_string", {f, V("score=10")});
    Call("file_text_close", {f});
    svc_test::WriteAll(root / "game/shipped.sav", "s");
    svc_test::WriteAll(root / "save/.hidden", "h");
    std::filesystem::create_directories(root / "save/slots");

    using Names = std::vector<std::string>;
    EXPECT_EQ(Found("*.sav", kArchive), (Names{"shipped.sav", "slot1.sav"}));
    EXPECT_EQ(Found("*", kAll), (Names{".hidden", "shipped.sav", "slot1.sav", "slots"}));
    // Other bits alone still find only the files that have them.
    EXPECT_EQ(Found("*", kHidden), (Names{".hidden"}));
    EXPECT_EQ(Found("*", kReadOnly), Names{});
    EXPECT_EQ(Found("*", 0), (Names{".hidden", "shipped.sav", "slot1.sav"}));

    EXPECT_EQ(Call("file_attributes", {V("slot1.sav"), V(kArchive)}).Num(), kArchive);
    EXPECT_EQ(Call("file_attributes", {V("shipped.sav"), V(kAll)}).Num(), kArchive);
    EXPECT_EQ(Call("file_attributes", {V(".hidden"), V(kAll)}).Num(), kArchive | kHidden);
    EXPECT_EQ(Call("file_attributes", {V("slots"), V(kAll)}).Num(), kDirectory);
}
