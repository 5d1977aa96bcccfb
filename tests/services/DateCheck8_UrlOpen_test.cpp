// url_open of a bare name: a file of the save area, else a file of the
// game's folder, is opened by an address that names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "PipeLauncher.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "sys/os/OsServices.h"

using namespace services_test;

namespace {

// T/game is the current folder and the game's folder, T/save the save area.
struct DateCheck8UrlOpen : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// A manual shipped with the game is opened; the save area's file of the same
// name is opened in its place once there is one.
TEST_F(DateCheck8UrlOpen, AFileOfTheGamesFolderOpensWhenTheSaveAreaHasNone)
{
    std::ofstream(root / "game/manual.html") << "x";
    {
        PipeLauncher launcher;
        ASSERT_GE(launcher.reader, 0);
        EXPECT_EQ(Call("url_open", {V("manual.html")}).Num(), 0);
        EXPECT_EQ(launcher.Next(), "file:" + root.path + "/game/manual.html");
    }
    ASSERT_TRUE(LoadSave_WriteFile("manual.html", "y", 1));
    PipeLauncher launcher;
    ASSERT_GE(launcher.reader, 0);
    EXPECT_EQ(Call("url_open", {V("manual.html")}).Num(), 0);
    EXPECT_EQ(launcher.Next(), "file:" + root.path + "/save/manual.html");
}

}  // namespace
