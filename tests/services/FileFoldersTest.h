// The file built-ins' tests in folders of their own: T/game is the current
// folder and the game's folder, T/save the save area; the files left open go
// at the end.
#pragma once

#include <filesystem>
#include <memory>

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

}  // namespace services_test
