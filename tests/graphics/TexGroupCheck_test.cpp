// Texture groups seen from game code: a group kept in page files beside the
// data file, loaded, flushed, unloaded and drawn through the built-in table,
// with the pixels read back, and the built-ins given ids and names that name
// nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "data/Form.h"
#include "platform/LoadSave.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kCheckGreen = PackRGBA(0, 255, 0), kCheckBlue = PackRGBA(0, 0, 255), kCheckRed = PackRGBA(255, 0, 0);

// Pages 0 (green) and 1 (blue) beside the data file in group "ext"; page 2
// (red) in the file, group "default"; page 3 beside the file in group
// "broken", which also lists a page number the file does not have. The sprite
// "spr_ext" shows page 0 whole.
PackGame CheckGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(true, 0, kCheckGreen), TextureGroupGame_Page(true, 1, kCheckBlue),
                      TextureGroupGame_Page(false, 0, kCheckRed), TextureGroupGame_Page(true, 0, kCheckBlue)};
    TextureGroupGame_AddSprites(g, {"spr_ext"});
    g.textureGroups = {PackTextureGroup{"ext", {}, std::string(".png"), 2, {0, 1}, {0}, {}, {}},
                       PackTextureGroup{"default", {}, {}, 0, {2}, {}, {}, {}},
                       PackTextureGroup{"broken", {}, std::string(".png"), 2, {3, 99}, {}, {}, {}}};
    return g;
}

class TexGroupCheck : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        g_TextureLoadManager.m_asynchronous = false;
        LoadGroupGame(CheckGame(), 0, false);
        m_sprite = Sprite_Find("spr_ext");
        ASSERT_GE(m_sprite, 0);
    }

    void DrawSprite(double x, double y) { CallBuiltin("draw_sprite", {Num(m_sprite), Num(0), Num(x), Num(y)}); }
    uint32_t At(const std::vector<uint32_t>& frame, int32_t x, int32_t y)
    {
        return frame.empty() ? 0 : frame[size_t(y) * kWidth + size_t(x)];
    }

    int32_t m_sprite = -1;
};

// A flushed group is loaded but no longer on the GPU. A sprite drawn before
// the flush in the same frame keeps its pixels; drawing it after the flush
// brings the page back.
TEST_F(TexGroupCheck, FlushedGroupComesBackWhenItsSpriteIsDrawn)
{
    EXPECT_EQ(Status("ext"), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("ext")}), 0);
    EXPECT_EQ(Status("ext"), 3);
    EXPECT_EQ(Call("texture_is_ready", {Str("ext")}), 1);

    ASSERT_TRUE(Start_Frame());
    GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
    DrawSprite(10, 10);
    EXPECT_EQ(Call("texture_flush", {Str("ext")}), -1);
    EXPECT_EQ(Call("texture_is_ready", {Str("ext")}), 0);
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(0))}), 0);
    EXPECT_EQ(Status("ext"), 2);
    DrawSprite(40, 10);
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(At(frame, 14, 14), kCheckGreen);
    EXPECT_EQ(At(frame, 44, 14), kCheckGreen) << capture.error.m_text;
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(0))}), 1);

    // Prefetching the group brings the rest back: fetched again.
    EXPECT_EQ(Call("texture_prefetch", {Str("ext")}), -1);
    EXPECT_EQ(Status("ext"), 3);
}

// Unloading a group while its sprite is in the open batch: what was drawn
// before stays, and the next draw loads the page again.
TEST_F(TexGroupCheck, GroupUnloadedWhileDrawnLoadsAgainOnTheNextDraw)
{
    EXPECT_EQ(Call("texturegroup_load", {Str("ext")}), 0);
    ASSERT_TRUE(Start_Frame());
    GR_Clear(PackRGBA(0, 0, 0), 1.0f, 3);
    DrawSprite(10, 10);
    EXPECT_EQ(Call("texturegroup_unload", {Str("ext")}), 0);
    EXPECT_EQ(Status("ext"), 0);
    EXPECT_EQ(g_Render.textures.table[PageId(0)]->texture, nullptr);
    DrawSprite(40, 10);
    GR_D3D_FrameEnd();
    const std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(At(frame, 14, 14), kCheckGreen);
    EXPECT_EQ(At(frame, 44, 14), kCheckGreen) << capture.error.m_text;
    // Unloading twice is harmless; the group in the data file refuses.
    EXPECT_EQ(Call("texturegroup_unload", {Str("ext")}), 0);
    EXPECT_EQ(Call("texturegroup_unload", {Str("default")}), -1);
    EXPECT_EQ(Status("default"), 2);
}

// A group asked for twice while its first request is queued, then unloaded
// before anything was read: the second ask is refused and the cancelled
// request ends with the group unloaded.
TEST_F(TexGroupCheck, GroupLoadedTwiceThenUnloadedWhileQueued)
{
    g_TextureLoadManager.m_asynchronous = true;
    EXPECT_EQ(Call("texturegroup_load", {Str("ext")}), 0);
    EXPECT_EQ(Status("ext"), 1);
    EXPECT_EQ(Call("texturegroup_load", {Str("ext")}), -1);
    EXPECT_EQ(Call("texturegroup_load", {Str("ext"), Num(0)}), -1);
    EXPECT_EQ(Call("texturegroup_unload", {Str("ext")}), 0);
    for (int i = 0; i < 8; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(g_TextureLoadManager.FindGroupRequest(0, 0), -1);
    EXPECT_EQ(Status("ext"), 0);
    EXPECT_EQ(g_Render.textures.table[PageId(0)]->texture, nullptr);
    EXPECT_EQ(g_Render.textures.table[PageId(0)]->loadFailed, 0);
}

// Ids that name no texture (never made, freed, out of range) and names that
// name no group: the starting result, a line for the names, no crash.
TEST_F(TexGroupCheck, TextureIdsAndGroupNamesThatNameNothing)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int32_t freed = GR_Texture_Create(1, 1, &white, 4, 6);
    ASSERT_GE(freed, 0);
    GR_Texture_Free(freed);
    for (double id : {-1.0, double(freed), 100000.0, -100000.0}) {
        EXPECT_EQ(Call("texture_is_ready", {Num(id)}), 0) << id;
        EXPECT_EQ(Call("texture_prefetch", {Num(id)}), -1) << id;
        EXPECT_EQ(Call("texture_flush", {Num(id)}), -1) << id;
    }
    const struct {
        const char* builtin;
        double result;
    } names[] = {{"texture_is_ready", 0},        {"texture_prefetch", -1},    {"texture_flush", -1},
                 {"texturegroup_load", -1},      {"texturegroup_unload", -1}, {"texturegroup_get_status", -1}};
    for (const auto& c : names) {
        capture.error.m_text.clear();
        EXPECT_EQ(Call(c.builtin, {Str("nope")}), c.result) << c.builtin;
        EXPECT_NE(capture.error.m_text.find(std::string(c.builtin) + "(): Texture group nope not found"),
                  std::string::npos)
            << c.builtin << ": " << capture.error.m_text;
    }
    // Not a name: the starting result at once.
    EXPECT_EQ(Call("texturegroup_load", {Num(0)}), -1);
    EXPECT_EQ(Call("texturegroup_get_status", {Num(0)}), -1);
    EXPECT_EQ(Status("ext"), 0);
}

// A group that lists a page the data file does not have can never be
// loaded: a load ends (refused) instead of waiting for it, whether it runs at
// once or on the per-frame pass, and its other pages still load.
TEST_F(TexGroupCheck, GroupListingAMissingPageEndsItsLoad)
{
    EXPECT_EQ(Call("texturegroup_load", {Str("broken")}), -1);
    EXPECT_EQ(Status("broken"), 0);
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(3))}), 1);

    g_TextureLoadManager.m_asynchronous = true;
    EXPECT_EQ(Call("texturegroup_load", {Str("broken")}), 0);
    for (int i = 0; i < 8; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(g_TextureLoadManager.FindGroupRequest(3, 0), -1);
    EXPECT_EQ(Status("broken"), 0);
}

}  // namespace
