// The texture-group tests' fixture: a game written by the data-file writer
// into a folder of its own (the bundle, with its group page files, and a save
// folder beside it), its chunks loaded for the sprite, background and group
// readers, and everything put back after the test: the load manager's
// settings, the job manager, the working folder, the loaded game. Beside it
// the pieces those games are built from: 8 x 8 pages of one colour and
// sprites showing a page whole.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "data/Form.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Main.h"

// An 8 x 8 PNG of one colour.
inline std::vector<uint8_t> TextureGroupGame_PNG(uint32_t rgba)
{
    return MakePNG(8, 8, std::vector<uint32_t>(64, rgba));
}

// An 8 x 8 page of one colour, kept in its group's page files (as page
// groupIndex of the group) when external, else in the data file.
inline PackTexturePage TextureGroupGame_Page(bool external, uint32_t groupIndex, uint32_t rgba)
{
    PackTexturePage p;
    p.external = external;
    p.groupIndex = groupIndex;
    p.width = p.height = 8;
    p.image = TextureGroupGame_PNG(rgba);
    return p;
}

// One 8 x 8 sprite of one frame per name, in order, each showing an 8 x 8
// page whole: the sprite added as the n-th texture-page entry shows page n.
inline void TextureGroupGame_AddSprites(PackGame& g, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const uint32_t p = uint32_t(g.texturePageEntries.size());
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = e.boundingWidth = e.boundingHeight = 8;
        e.page = int16_t(p);
        g.texturePageEntries.push_back(e);
        PackSprite s;
        s.name = name;
        s.width = s.height = 8;
        s.frames = {p};
        g.sprites.push_back(s);
    }
}

// Pages 0 (green) and 1 (blue) beside the file in group "whole" (load type 1);
// page 2 (red) in the file, group "default"; page 3 (yellow) beside the file
// in group "late" (load type 2). The sprites spr_green, spr_blue, spr_red and
// spr_yellow show each page whole.
inline PackGame TextureGroupGame_ThreeGroups()
{
    PackGame g;
    g.texturePages = {
        TextureGroupGame_Page(true, 0, PackRGBA(0, 255, 0)), TextureGroupGame_Page(true, 1, PackRGBA(0, 0, 255)),
        TextureGroupGame_Page(false, 0, PackRGBA(255, 0, 0)), TextureGroupGame_Page(true, 0, PackRGBA(255, 255, 0))};
    TextureGroupGame_AddSprites(g, {"spr_green", "spr_blue", "spr_red", "spr_yellow"});
    g.textureGroups = {PackTextureGroup{"whole", {}, std::string(".png"), 1, {0, 1}, {0, 1}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {2}, {2}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {3}, {3}, {}, {}}};
    return g;
}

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

    static double Call(const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args)).val; }
    static double Status(const char* group) { return Call("texturegroup_get_status", {testval::Str(group)}); }
    static int32_t PageId(size_t page) { return g_Render.textures.pageMap[page]; }
    // Frame 0 of the sprite drawn at (x, 10).
    static void Draw(const char* sprite, double x)
    {
        CallBuiltin("draw_sprite",
                    {testval::Num(Sprite_Find(sprite)), testval::Num(0), testval::Num(x), testval::Num(10)});
    }
    // One frame cleared to black with the draws in it, read back.
    std::vector<uint32_t> Frame(const std::function<void()>& draws)
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
        draws();
        GR_D3D_FrameEnd();
        return ReadFrame();
    }
    // The pixel at (x, 14): inside an 8 x 8 sprite drawn at (x - 4, 10).
    static uint32_t At(const std::vector<uint32_t>& frame, int32_t x)
    {
        return frame.empty() ? 0 : frame[size_t(14) * kWidth + size_t(x)];
    }
    // The middle of the sprite drawn alone in a frame at (10, 10).
    uint32_t DrawnAt(const char* sprite)
    {
        return At(Frame([&] { Draw(sprite, 10); }), 14);
    }
    // The per-frame pass until the condition holds (at most ~5 s on a busy machine).
    static bool Pump(const std::function<bool()>& done)
    {
        for (int i = 0; i < 5000; ++i) {
            g_TextureLoadManager.Update();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The per-frame pass until no load of the group and no page read is left.
    static void Settle(const char* group)
    {
        int32_t index = -1;
        TextureGroup_FindByName(group, &index);
        const bool settled = Pump([&] {
            if (g_TextureLoadManager.FindGroupRequest(index, 0) >= 0) return false;
            for (int32_t id : g_Render.textures.pageMap)
                if (g_TextureLoadManager.HasPageRequest(id)) return false;
            return true;
        });
        if (!settled) ADD_FAILURE() << "the loads of " << group << " never settled";
    }
    // The first pixel and the size of a PNG the game saved in the test's save folder.
    void ReadSavedPNG(const char* file, uint32_t* first, int32_t* w, int32_t* h)
    {
        FILE* f = fopen((m_folder + "/save/" + file).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        std::vector<uint8_t> bytes;
        for (int c = fgetc(f); c != EOF; c = fgetc(f)) bytes.push_back(uint8_t(c));
        fclose(f);
        uint8_t* pixels = GR_DecodePNGUnscaled(bytes.data(), bytes.size(), w, h);
        ASSERT_NE(pixels, nullptr);
        memcpy(first, pixels, 4);
        MEM_FREE(pixels);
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
