// A game folder and a save folder of their own under a temporary root, the
// working folder in the game's, and the file built-ins entered: for checks of
// what the INI and file built-ins leave in the save area. The INI is closed
// at the end.
#pragma once

#include <filesystem>
#include <memory>

#include "../services/ServicesTestUtil.h"
#include "Services_TestUtil.h"
#include "platform/LoadSave.h"

struct SaveAreaIniTest : services_test::ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("ini_open") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        ds_test::Call("ini_close");
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};
