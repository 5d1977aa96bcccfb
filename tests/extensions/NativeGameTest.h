// A game whose folder is the test library's: that folder is the bundle, a
// save folder of the test's own lies beside it, and native definitions and
// extension packages start empty and are dropped afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "../services/ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

struct NativeGameTest : services_test::ServicesTest {
    std::string game = std::filesystem::canonical(std::filesystem::path(OSTREL_EXT_LIBRARY).parent_path()).string();
    std::string tag = std::to_string(getpid());
    std::string save = game + "/native_save_" + tag;

    void SetUp() override
    {
        ServicesTest::SetUp();
        std::filesystem::create_directories(save);
        Paths_SetGameFile((game + "/game.dat").c_str());
        Paths_SetSaveFolderOverride(save.c_str());
        LoadSave_SetBundleFolder(game.c_str());
        LoadSave_SetSaveFolder(save.c_str());
        DLL_Reset();
        Extension_Reset();
    }
    void TearDown() override
    {
        Extension_Reset();
        DLL_Reset();
        std::filesystem::remove_all(save);
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Paths_SetSaveFolderOverride(nullptr);
        ServicesTest::TearDown();
    }
};
