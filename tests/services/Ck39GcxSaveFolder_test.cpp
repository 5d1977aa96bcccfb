// The save area made from an absolute HOME or XDG_DATA_HOME written with "//",
// "." or ".." parts: the area is the plain folder they name, and the game's
// files are written there and found again, by their bare names and by the
// folder's full name (game_save_id followed by the name).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "FileFoldersTest.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"

using namespace services_test;

namespace Ck39GcxSaveFolder {

// Sets an environment variable (or unsets it for nullopt) while it lives.
struct Ck39GcxEnv {
    std::string name;
    std::optional<std::string> saved;
    Ck39GcxEnv(const char* n, std::optional<std::string> value) : name(n)
    {
        if (const char* old = getenv(n)) saved = old;
        if (value) setenv(n, value->c_str(), 1);
        else unsetenv(n);
    }
    ~Ck39GcxEnv()
    {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
    Ck39GcxEnv(const Ck39GcxEnv&) = delete;
    Ck39GcxEnv& operator=(const Ck39GcxEnv&) = delete;
};

struct Ck39GcxSaveFolderTest : FileFoldersTest {
    void TearDown() override
    {
        Paths_ResetSavePrePend();
        FileFoldersTest::TearDown();
    }
};

TEST_F(Ck39GcxSaveFolderTest, AnAbsoluteDataFolderWithOddPartsGivesAPlainSaveArea)
{
    const std::string r = root.path;
    const std::string fromHome = r + "/home/.local/share/Ck39Gcx/";
    const std::string fromXdg = r + "/data/Ck39Gcx/";
    struct Case {
        std::optional<std::string> home, xdg;
        std::string folder;
    };
    const Case cases[] = {
        {r + "//home", std::nullopt, fromHome},
        {r + "/./home/", std::nullopt, fromHome},
        {r + "/x/../home", std::nullopt, fromHome},
        {r + "/home", r + "//data//", fromXdg},
        {r + "/home", r + "/data/sub/..", fromXdg},
        {r + "/home", r + "/data", fromXdg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home.value_or("-") + " " + c.xdg.value_or("-"));
        Ck39GcxEnv xdg("XDG_DATA_HOME", c.xdg);
        Ck39GcxEnv home("HOME", c.home);
        // As the runner chooses the save folder at start-up.
        Paths_ResetSavePrePend();
        Paths_SetProject("Ck39Gcx", false);
        const std::string folder = GetSavePrePend();
        EXPECT_EQ(folder, c.folder);
        LoadSave_SetSaveFolder(folder.c_str());
        std::filesystem::remove_all(c.folder);

        const V file = Call("file_text_open_write", {V("notes.txt")});
        ASSERT_GE(file.Num(), 0);
        Call("file_text_write_string", {file, V("kept")});
        Call("file_text_close", {file});
        EXPECT_TRUE(std::filesystem::is_regular_file(c.folder + "notes.txt"));
        EXPECT_EQ(Call("file_exists", {V("notes.txt")}).Num(), 1);
        EXPECT_EQ(Call("file_exists", {V((folder + "notes.txt").c_str())}).Num(), 1);
        const V again = Call("file_text_open_read", {V((folder + "notes.txt").c_str())});
        ASSERT_GE(again.Num(), 0);
        EXPECT_EQ(Call("file_text_read_string", {again}).Text(), "kept");
        Call("file_text_close", {again});
    }
}

}  // namespace Ck39GcxSaveFolder
