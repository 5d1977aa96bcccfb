// A write-back whose name is the save area's own folder (given whole, or a
// name that comes back to it) writes nothing, and above all no file beside
// that folder, outside the area: an INI closed under such a name, through
// the built-in table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../services/ServicesTestUtil.h"
#include "Services_TestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// Where each write of the save area went (the written descriptor's path).
std::vector<std::string> g_check17WrittenPaths;

ssize_t Check17RecordingWrite(int fd, const void* bytes, size_t count)
{
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    g_check17WrittenPaths.push_back(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?");
    return ::write(fd, bytes, count);
}

struct Check17PlatSaveFolderName : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("ini_open") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        std::filesystem::create_directories(root / "game");
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        g_pLoadSaveWriteCall = Check17RecordingWrite;
    }
    void TearDown() override
    {
        Call("ini_close");
        g_pLoadSaveWriteCall = ::write;
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

}  // namespace

TEST_F(Check17PlatSaveFolderName, TheSaveFoldersOwnNameWritesNothing)
{
    const std::string names[] = {root / "save", root / "save/sub/..", "sub/.."};
    for (const bool folderExists : {false, true}) {
        if (folderExists) std::filesystem::create_directories(root / "save");
        for (const std::string& name : names) {
            g_check17WrittenPaths.clear();
            svc_test::CaptureErrors errors;
            Call("ini_open", {V(name.c_str())});
            Call("ini_write_string", {V("s"), V("k"), V("v")});
            Call("ini_close");
            EXPECT_TRUE(g_check17WrittenPaths.empty()) << name << ": wrote " << g_check17WrittenPaths[0];
            EXPECT_NE(errors.Text().find("names the folder of the save area"), std::string::npos) << errors.Text();
            EXPECT_EQ(std::filesystem::is_directory(root / "save"), folderExists) << name;
        }
    }
    // Only the two folders: nothing was left beside them.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root.path)) ++entries;
    EXPECT_EQ(entries, 2u);
    // A file in the area is written as before.
    Call("ini_open", {V("sub/x.ini")});
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    Call("ini_close");
    EXPECT_EQ(svc_test::ReadAll(root / "save/sub/x.ini"), "[s]\r\nk=\"v\"\r\n");
}
