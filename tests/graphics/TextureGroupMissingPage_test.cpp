// A texture group whose list names a page the game data does not have: the
// number names no texture, so the group's built-ins never reach a texture
// made at run time that happens to get that id.
#include <string>
#include <vector>

#include "Builtins.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "core/Array.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"

namespace {

using testval::Num;
using testval::Str;

// Far past the two pages and whatever the start-up made: a run-time texture gets it.
constexpr int32_t kMissingPage = 40;

PackGame MissingPageGame()
{
    PackGame g;
    const uint32_t green = ImageFixture_RGBA(0, 255, 0, 255);
    g.texturePages = {TextureGroupGame_Page(true, 0, green), TextureGroupGame_Page(false, 0, green)};
    g.textureGroups = {PackTextureGroup{"ext", {}, std::string(".png"), 2, {0, uint32_t(kMissingPage)}, {}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {1}, {}, {}, {}}};
    return g;
}

class Check24Tex_GroupMissingPage : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        g_TextureLoadManager.m_asynchronous = false;
        LoadGroupGame(MissingPageGame(), 0, false);
    }
};

TEST_F(Check24Tex_GroupMissingPage, FlushAndUnloadLeaveTheTextureThatGotItsNumber)
{
    EXPECT_NE(capture.error.m_text.find("Texture group ext lists texture page 40, which the game data does not have"),
              std::string::npos)
        << capture.error.m_text;
    // Run-time images until one has the id the group's list would give.
    const uint32_t white = 0xFFFFFFFFu;
    int32_t id = -1;
    while (id < kMissingPage) {
        id = GR_Texture_Create(1, 1, &white, 4, 6);
        ASSERT_GE(id, 0);
    }
    ASSERT_EQ(id, kMissingPage);
    ASSERT_NE(GR_Texture_Get(id), nullptr);
    ASSERT_NE(g_Render.textures.table[id]->texture, nullptr);

    // The list holds the page's texture and no texture for the missing one.
    RValue list = CallBuiltin("texturegroup_get_textures", {Str("ext")});
    std::vector<double> ids;
    const RefArray* a = KindOf(&list) == VALUE_ARRAY ? list.pRefArray : nullptr;
    for (int32_t i = 0; a && i < a->length; ++i) ids.push_back(a->items[i].val);
    RValue_Release(&list);
    EXPECT_EQ(ids, (std::vector<double>{double(g_Render.textures.pageMap[0]), -1.0}));

    EXPECT_EQ(CallBuiltin("texture_flush", {Str("ext")}).val, -1);
    EXPECT_EQ(CallBuiltin("texturegroup_unload", {Str("ext")}).val, 0);
    const CTexture* t = g_Render.textures.table[id];
    EXPECT_TRUE(t->inUse);
    EXPECT_NE(t->texture, nullptr);
    EXPECT_EQ(t->group, -1);
    // The group can never be loaded whole; its page in a file of its own still loads.
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("ext")}).val, -1);
    EXPECT_EQ(CallBuiltin("texturegroup_get_status", {Str("ext")}).val, 0);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Num(g_Render.textures.pageMap[0])}).val, 1);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Str("ext")}).val, 0);
}

}  // namespace
