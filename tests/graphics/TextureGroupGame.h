// The texture-group tests' fixture: a game written by the data-file writer
// into a folder of its own (the bundle, with its group page files, and a save
// folder beside it), its chunks loaded for the sprite, background and group
// readers, and everything put back after the test: the load manager's
// settings, the job manager, the working folder, the loaded game.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "data/Form.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Main.h"

class TextureGroupGameTest : public DisplayTest {
protected:
    void SetUp() override
    {
        LaunchSettings_Reset();
        RunnerUnloadGame();
        Form_ResetChunkLoaders();
        DisplayTest::SetUp();
    }

    // Writes and loads the game. workers > 0 reads pages on a job manager
    // of that many threads; enter makes the bundle the working folder; extra
    // runs between the page files and the data file (files a test adds or
    // takes away in the bundle).
    void LoadGroupGame(const PackGame& g, int32_t workers, bool enter,
                       const std::function<void(const std::string& bundle)>& extra = {})
    {
        if (workers > 0) {
            m_groupJobs.Init(workers);
            m_groupJobs.StartWorkers();
            m_previousJobs = g_pJobManager;
            g_pJobManager = &m_groupJobs;
            m_jobsSet = true;
        }
        char folder[] = "/tmp/ostrel_texgroupgameXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        const std::string bundle = m_folder + "/bundle";
        mkdir(bundle.c_str(), 0755);
        mkdir((m_folder + "/save").c_str(), 0755);
        if (enter) {
            ASSERT_EQ(getcwd(m_cwd, sizeof m_cwd), m_cwd);
            ASSERT_EQ(chdir(bundle.c_str()), 0);
        }
        LoadSave_SetBundleFolder(bundle.c_str());
        LoadSave_SetSaveFolder((m_folder + "/save").c_str());
        std::string error;
        ASSERT_TRUE(Pack_WriteGroupPageFiles(bundle, g.textureGroups, g.texturePages, &error)) << error;
        if (extra) extra(bundle);
        ASSERT_TRUE(Pack_WriteDataFile(g, m_file, &error)) << error;
        Run_AttachBuiltins();
        Sprite_RegisterChunkLoader();
        Background_RegisterChunkLoader();
        TextureGroup_RegisterChunkLoader();
        ASSERT_TRUE(Code_Load(m_file.data(), uint32_t(m_file.size())));
        ASSERT_TRUE(LoadGameChunks(m_file.data(), uint32_t(m_file.size()))) << capture.error.m_text;
    }

    void TearDown() override
    {
        g_TextureLoadManager.Clear();
        g_TextureLoadManager.m_automatic = g_TextureLoadManager.m_asynchronous = true;
        g_TextureLoadManager.m_debug = false;
        g_TextureLoadManager.m_fallbackSprite = -1;
        if (m_jobsSet) g_pJobManager = m_previousJobs;
        GR_Texture_ClearTable();
        DisplayTest::TearDown();
        RunnerUnloadGame();
        Function_Free();
        Form_ResetChunkLoaders();
        if (m_cwd[0]) {
            EXPECT_EQ(chdir(m_cwd), 0);
        }
        if (!m_folder.empty()) {
            EXPECT_EQ(system(("rm -rf '" + m_folder + "'").c_str()), 0);
        }
    }

    std::string m_folder;
    std::vector<uint8_t> m_file;

private:
    JobManager m_groupJobs;
    JobManager* m_previousJobs = nullptr;
    bool m_jobsSet = false;
    char m_cwd[4096] = {};
};
