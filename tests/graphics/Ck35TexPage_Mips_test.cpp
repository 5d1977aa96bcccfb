// Texture pages whose "TXTR" record asks for mip levels, drawn under the
// marked-only mip mode: a page with mip levels is minified through its small
// levels, a page without them through level 0 only, read back from the screen.
#include <cstdint>
#include <optional>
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
#include "sprites/Sprite_Main.h"
#include "window/Graphics_Display.h"

namespace {

using testval::Num;

constexpr uint32_t kCk35TexPageBlack = PackRGBA(0, 0, 0), kCk35TexPageWhite = PackRGBA(255, 255, 255);
constexpr int32_t kCk35TexPageMarkedOnly = 2;

// Two 8 x 8 black and white checkerboards in the file, page 0 with mip levels
// and page 1 without: level 0 is black or white at every texel, every smaller
// level an even grey. One sprite of one frame on each, both in one group of
// the load type given; with external, the pages are kept in the group's page
// files beside the data file.
PackGame Ck35TexPageMipGame(uint32_t mipLevels, uint32_t loadType, bool external = false)
{
    PackGame g;
    std::vector<uint32_t> board;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) board.push_back(((x + y) & 1) ? kCk35TexPageWhite : kCk35TexPageBlack);
    for (uint32_t p = 0; p < 2; ++p) {
        PackTexturePage page;
        page.width = page.height = 8;
        page.mipLevels = p == 0 ? mipLevels : 0;
        page.external = external;
        page.groupIndex = p;
        page.image = MakePNG(8, 8, board);
        g.texturePages.push_back(page);
    }
    TextureGroupGame_AddSprites(g, {"spr_mipped", "spr_plain"});
    g.textureGroups = {PackTextureGroup{
        "default", {}, external ? std::optional<std::string>(".png") : std::nullopt, loadType, {0, 1}, {0, 1}, {}, {}}};
    return g;
}

class Ck35TexPageMips : public TextureGroupGameTest {
protected:
    void TearDown() override
    {
        CallBuiltin("gpu_set_tex_mip_enable", {Num(0)});
        CallBuiltin("gpu_set_tex_filter", {Num(1)});
        TextureGroupGameTest::TearDown();
    }
    // The sprite drawn a quarter of its size (8 x 8 texels onto 2 x 2 pixels)
    // with point filtering inside a level and linear filtering between them.
    uint32_t Minified(const char* sprite)
    {
        EXPECT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(255, 0, 0), 1.0f, 3);
        CallBuiltin("gpu_set_tex_filter", {Num(0)});
        CallBuiltin("gpu_set_tex_mip_filter", {Num(1)});
        CallBuiltin("gpu_set_tex_mip_enable", {Num(kCk35TexPageMarkedOnly)});
        CallBuiltin("draw_sprite_ext", {Num(Sprite_Find(sprite)), Num(0), Num(10), Num(10), Num(0.25), Num(0.25),
                                        Num(0), Num(0xFFFFFF), Num(1)});
        GR_D3D_FrameEnd();
        const std::vector<uint32_t> frame = ReadFrame();
        return frame.empty() ? 0 : frame[size_t(10) * kWidth + 10];
    }
    static bool Grey(uint32_t c)
    {
        const int32_t r = int32_t(c & 0xFF), g = int32_t(c >> 8 & 0xFF), b = int32_t(c >> 16 & 0xFF);
        return r > 100 && r < 156 && g > 100 && g < 156 && b > 100 && b < 156;
    }
};

// A page with mip levels is marked for them: the marked-only mode minifies it
// through its grey small levels, while a page without mip levels shows a texel
// of level 0, black or white.
TEST_F(Ck35TexPageMips, APageWithMipLevelsIsMipMappedInTheMarkedOnlyMode)
{
    LoadGroupGame(Ck35TexPageMipGame(3, 0), 0, false);
    const uint32_t mipped = Minified("spr_mipped");
    EXPECT_TRUE(Grey(mipped)) << std::hex << mipped;
    const uint32_t plain = Minified("spr_plain");
    EXPECT_TRUE(plain == kCk35TexPageBlack || plain == kCk35TexPageWhite) << std::hex << plain;
}

// The same after the group is unloaded and its pages are read again from the
// data file when next drawn.
TEST_F(Ck35TexPageMips, APageReadAgainAfterAnUnloadKeepsItsMipLevels)
{
    LoadGroupGame(Ck35TexPageMipGame(3, 2), 0, false);
    EXPECT_TRUE(Grey(Minified("spr_mipped")));
    ASSERT_EQ(CallBuiltin("texturegroup_unload", {testval::Str("default")}).val, 0);
    ASSERT_EQ(GR_Texture_GetLoaded(g_Render.textures.pageMap[0])->texture, nullptr);
    const uint32_t mipped = Minified("spr_mipped");
    EXPECT_TRUE(Grey(mipped)) << std::hex << mipped;
    const uint32_t plain = Minified("spr_plain");
    EXPECT_TRUE(plain == kCk35TexPageBlack || plain == kCk35TexPageWhite) << std::hex << plain;
}

// The same for pages read from the group's page files.
TEST_F(Ck35TexPageMips, APageFromAGroupFileKeepsItsMipLevels)
{
    g_TextureLoadManager.m_asynchronous = false;
    LoadGroupGame(Ck35TexPageMipGame(3, 2, true), 0, false);
    ASSERT_TRUE(GR_Texture_IsExternalPage(g_Render.textures.pageMap[0]));
    CallBuiltin("texturegroup_load", {testval::Str("default")});
    for (int32_t i = 0; i < 100 && CallBuiltin("texturegroup_get_status", {testval::Str("default")}).val != 3; ++i)
        g_TextureLoadManager.Update();
    ASSERT_EQ(CallBuiltin("texturegroup_get_status", {testval::Str("default")}).val, 3) << capture.error.m_text;
    const uint32_t mipped = Minified("spr_mipped");
    EXPECT_TRUE(Grey(mipped)) << std::hex << mipped;
    const uint32_t plain = Minified("spr_plain");
    EXPECT_TRUE(plain == kCk35TexPageBlack || plain == kCk35TexPageWhite) << std::hex << plain;
}

}  // namespace
