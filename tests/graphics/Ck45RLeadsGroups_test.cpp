// Texture groups loaded without a fetch, and groups that list a page kept in
// the data file: a damaged page file fails the load itself, not the first
// draw of the page; a page inside the data file comes back from there after
// the group was unloaded and loaded again.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace Ck45RLeadsGroups {

using testval::Num;
using testval::Str;

constexpr uint32_t kRed = PackRGBA(255, 0, 0), kYellow = PackRGBA(255, 255, 0), kBlue = PackRGBA(0, 0, 255);

// Page 0 (red, spr_red) in the file, group "default"; page 1 (yellow,
// spr_yellow) beside it as late_0.png in group "late" (load type 2); page 2
// (blue, spr_blue) in the data file, listed by group "mixed" (load type 2).
PackGame Game()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kRed), TextureGroupGame_Page(true, 0, kYellow),
                      TextureGroupGame_Page(false, 0, kBlue)};
    TextureGroupGame_AddSprites(g, {"spr_red", "spr_yellow", "spr_blue"});
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {1}, {1}, {}, {}},
                       PackTextureGroup{"mixed", {}, std::string(".png"), 2, {2}, {2}, {}, {}}};
    return g;
}

class Ck45RLeadsGroupsRun : public TextureGroupGameTest {};

// The page file's header reads right (an 8 x 8 image) but its image data end
// after the first pixel: a decoder that reads the size from the header alone
// takes it for an image.
// Loaded with a fetch or without, at once or on the workers.
class Ck45RLeadsDamagedPage : public Ck45RLeadsGroupsRun, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(Ck45RLeadsDamagedPage, TheLoadFindsTheDamagedPage)
{
    const bool async = std::get<0>(GetParam());
    const bool fetch = std::get<1>(GetParam());
    g_TextureLoadManager.m_asynchronous = async;
    LoadGroupGame(Game(), async ? 2 : 0, false, [&](const std::string& bundle) {
        std::vector<uint8_t> bytes = FioqHeader(8, 8);
        bytes.insert(bytes.end(), {0xFE, 255, 255, 0});
        FILE* f = fopen((bundle + "/late_0.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
    });
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    capture.error.m_text.clear();
    const double loaded = Call("texturegroup_load", {Str("late"), testval::Bool(fetch)});
    if (!async) {
        EXPECT_EQ(loaded, -1.0);
    }
    ASSERT_TRUE(Pump([&] { return Status("late") != 1; }));
    // Never "loaded": the page failed when its file was read.
    EXPECT_EQ(Status("late"), 0);
    EXPECT_TRUE(g_Render.textures.groups[1].loadError);
    EXPECT_NE(capture.error.m_text.find("QOI_Decode :: the image data ends early"), std::string::npos)
        << capture.error.m_text;
    EXPECT_NE(capture.error.m_text.find("late_0.png could not be decoded"), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(DrawnAt("spr_yellow"), kRed) << capture.error.m_text;
    EXPECT_EQ(Status("late"), 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, Ck45RLeadsDamagedPage, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_F(Ck45RLeadsGroupsRun, ASoundPageFileLoadedWithoutFetchReadsLoaded)
{
    g_TextureLoadManager.m_asynchronous = false;
    LoadGroupGame(Game(), 0, false);
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    EXPECT_EQ(Call("texturegroup_load", {Str("late"), testval::Bool(false)}), 0.0);
    EXPECT_EQ(Status("late"), 2);
    EXPECT_EQ(DrawnAt("spr_yellow"), kYellow) << capture.error.m_text;
}

// A page kept in the data file but listed by a group whose pages are files of
// their own: unloaded and loaded again, it is decoded from the data file.
class Ck45RLeadsDataFilePage : public Ck45RLeadsGroupsRun, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(Ck45RLeadsDataFilePage, ComesBackAfterUnloadAndLoad)
{
    const bool async = std::get<0>(GetParam());
    const bool fetch = std::get<1>(GetParam());
    g_TextureLoadManager.m_asynchronous = async;
    LoadGroupGame(Game(), async ? 2 : 0, false);
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    ASSERT_EQ(DrawnAt("spr_blue"), kBlue);
    capture.error.m_text.clear();
    ASSERT_EQ(Call("texturegroup_unload", {Str("mixed")}), 0.0);
    EXPECT_EQ(Status("mixed"), 0);
    const double loaded = Call("texturegroup_load", {Str("mixed"), testval::Bool(fetch)});
    if (!async) {
        EXPECT_EQ(loaded, 0.0);
    }
    ASSERT_TRUE(Pump([&] { return Status("mixed") != 1; }));
    EXPECT_EQ(Status("mixed"), fetch ? 3 : 2);
    EXPECT_FALSE(g_Render.textures.groups[2].loadError);
    EXPECT_EQ(capture.error.m_text.find("could not be read"), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(DrawnAt("spr_blue"), kBlue) << capture.error.m_text;
}

INSTANTIATE_TEST_SUITE_P(Runs, Ck45RLeadsDataFilePage, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

}  // namespace Ck45RLeadsGroups
