// The save area the runner makes from the environment when HOME is written
// as a relative path: the game's files are kept (in that folder, taken from
// the folder the game started in) and url_open names them by their real path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "FileFoldersTest.h"
#include "PipeLauncher.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"

using namespace services_test;

namespace {

// Sets an environment variable (or unsets it for nullopt) while it lives.
struct Check18OsEnv {
    std::string name;
    std::optional<std::string> saved;
    Check18OsEnv(const char* n, std::optional<std::string> value) : name(n)
    {
        if (const char* old = getenv(n)) saved = old;
        if (value) setenv(n, value->c_str(), 1);
        else unsetenv(n);
    }
    ~Check18OsEnv()
    {
        if (saved) setenv(name.c_str(), saved->c_str(), 1);
        else unsetenv(name.c_str());
    }
    Check18OsEnv(const Check18OsEnv&) = delete;
    Check18OsEnv& operator=(const Check18OsEnv&) = delete;
};

struct Check18OsSaveFolder : FileFoldersTest {
    void TearDown() override
    {
        Paths_ResetSavePrePend();
        FileFoldersTest::TearDown();
    }
};

}  // namespace

TEST_F(Check18OsSaveFolder, ARelativeHomeGivesAnAbsoluteSaveAreaTheGameCanWriteAndOpen)
{
    // The game started from T/game.
    const std::string start = root / "game";
    for (const char* home : {"rel", "./rel/", "."}) {
        SCOPED_TRACE(home);
        Check18OsEnv xdg("XDG_DATA_HOME", std::nullopt);
        Check18OsEnv homeValue("HOME", home);
        // As the runner chooses the save folder at start-up.
        Paths_ResetSavePrePend();
        Paths_SetProject("Check18Os", false);
        const std::string folder = GetSavePrePend();
        const std::string expected =
            start + (std::string(home) == "." ? "" : "/rel") + "/.local/share/Check18Os/";
        EXPECT_EQ(folder, expected);
        LoadSave_SetSaveFolder(folder.c_str());

        const V file = Call("file_text_open_write", {V("notes.html")});
        ASSERT_GE(file.Num(), 0);
        Call("file_text_write_string", {file, V("x")});
        Call("file_text_close", {file});
        EXPECT_EQ(Call("file_exists", {V("notes.html")}).Num(), 1);

        PipeLauncher launcher;
        ASSERT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V("notes.html")}).Num(), 0);
        EXPECT_EQ(launcher.Next(), "file:" + expected + "notes.html");
    }
}
