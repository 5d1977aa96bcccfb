// url_open of a bare name when the game was started with a relative game
// path: the game's folder (and a save folder given on the command line) are
// then relative, and the address must still name the file by its full path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// T is the current folder; T/game the game's folder and T/save the save
// area, both named relative to it.
struct Check32OsUrlOpen : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root.path);
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
    std::string Opened(const char* name)
    {
        PipeLauncher launcher;
        EXPECT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V(name)}).Num(), 0);
        return launcher.Next();
    }
};

TEST_F(Check32OsUrlOpen, RelativeFoldersGiveTheFilesFullPath)
{
    std::ofstream(root / "game/manual.html") << "x";
    std::ofstream(root / "save/notes.html") << "y";
    struct Case {
        const char* bundle;
        const char* save;
        const char* name;
        std::string expected;
    } cases[] = {
        {"game/", "save/", "manual.html", "file:" + root.path + "/game/manual.html"},
        {"./game", "./save", "manual.html", "file:" + root.path + "/game/manual.html"},
        {"game/", "save/", "notes.html", "file:" + root.path + "/save/notes.html"},
        {"game", "./save/", "notes.html", "file:" + root.path + "/save/notes.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundle) + " " + c.save + " " + c.name);
        LoadSave_SetBundleFolder(c.bundle);
        LoadSave_SetSaveFolder(c.save);
        EXPECT_EQ(Opened(c.name), c.expected);
    }
}

// The game started from its own folder ("-game data.win"): the game's folder
// is "./".
TEST_F(Check32OsUrlOpen, TheCurrentFolderAsTheGamesFolder)
{
    std::ofstream(root / "game/manual.html") << "x";
    svc_test::ChangeDir inGame(root / "game");
    LoadSave_SetBundleFolder("./");
    LoadSave_SetSaveFolder((root / "save").c_str());
    EXPECT_EQ(Opened("manual.html"), "file:" + root.path + "/game/manual.html");
}

}  // namespace
