// The file built-ins' tests in folders of their own: T/game is the current
// folder and the game's folder, T/save the save area; the files left open go
// at the end.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"

namespace services_test {

struct FileFoldersTest : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("file_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        File_CloseAll();
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// The runner's own layout: T/game is the current folder, the game's folder and
// the working folder, T/save the save area, T/out lies outside both; no
// folder is let through by an allow list.
struct SandboxFoldersTest : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("file_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save", "out"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        LoadSave_SetWorkingDirectory((root / "game/").c_str());
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
    }
    void TearDown() override
    {
        File_CloseAll();
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        ServicesTest::TearDown();
    }
};

// Runs the body as a user the permission bits bind (root reads and writes
// every file), when the tests run as root: the folder goes to the nobody
// user, and the process takes its effective ids for the body and root's back
// after. No child process: one forked while the engine's threads hold a lock
// could wait on it for ever. 100 and up: the switch failed.
inline int FileFolders_RunAsPlayer(const std::string& root, int (*body)())
{
    constexpr uid_t kNobody = 65534;
    if (geteuid() != 0) return body();
    bool owned = chown(root.c_str(), kNobody, kNobody) == 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root))
        owned = chown(entry.path().c_str(), kNobody, kNobody) == 0 && owned;
    if (!owned) return 102;
    if (setegid(kNobody) != 0) return 100;
    if (seteuid(kNobody) != 0) {
        (void)setegid(0);
        return 100;
    }
    const int result = body();
    const bool back = seteuid(0) == 0 && setegid(0) == 0;
    return back ? result : 103;
}

}  // namespace services_test
