// Texture groups through the built-in table as game code uses them: drawing
// in explicit mode, the lists after an unload, names that are no group, and
// the UVs of a trimmed frame read back against the pixels it draws.
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "core/Array.h"
#include "core/RValue.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kCk34TexgGRed = PackRGBA(255, 0, 0), kCk34TexgGYellow = PackRGBA(255, 255, 0),
                   kCk34TexgGBlue = PackRGBA(0, 0, 255);

// Page 0 (red) in the file, group "default"; pages 1 (yellow) and 2 (blue)
// beside it in group "late" (load type 2).
PackGame Ck34TexgGGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kCk34TexgGRed), TextureGroupGame_Page(true, 0, kCk34TexgGYellow),
                      TextureGroupGame_Page(true, 1, kCk34TexgGBlue)};
    TextureGroupGame_AddSprites(g, {"spr_red", "spr_yellow", "spr_blue"});
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {1, 2}, {1, 2}, {}, {}}};
    return g;
}

class Ck34TexgGroups : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        LoadGroupGame(Ck34TexgGGame(), 2, false);
        CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(Sprite_Find("spr_red"))});
    }
    double Status() { return Call("texturegroup_get_status", {Str("late")}); }
    std::vector<double> List(const char* builtin, RValue arg)
    {
        RValue r = CallBuiltin(builtin, {arg});
        std::vector<double> out;
        if (KindOf(&r) != VALUE_ARRAY) {
            out.push_back(-1000 + r.val);
            return out;
        }
        for (int32_t i = 0; i < Array_Length(r.pRefArray); ++i) out.push_back(r.pRefArray->items[i].val);
        return out;
    }
};

// In explicit mode a sprite of a group not loaded draws the fallback sprite
// and the group stays unloaded over frames until texturegroup_load; after an
// unload the group lists what it listed before, reads unloaded, draws the
// fallback again and loads again.
TEST_F(Ck34TexgGroups, ExplicitModeLoadsOnlyWhenAskedAndUnloadKeepsTheLists)
{
    CallBuiltin("texturegroup_set_mode", {Num(1)});
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgGRed);
    for (int i = 0; i < 20; ++i) g_TextureLoadManager.Update();
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgGRed);
    EXPECT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    EXPECT_EQ(Status(), 1);
    ASSERT_TRUE(Pump([&] { return Status() != 1; }));
    EXPECT_EQ(Status(), 3) << capture.error.m_text;
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgGYellow);

    const std::vector<double> textures = List("texturegroup_get_textures", Str("late"));
    EXPECT_EQ(textures, (std::vector<double>{double(PageId(1)), double(PageId(2))}));
    EXPECT_EQ(Call("texturegroup_unload", {Str("late")}), 0);
    EXPECT_EQ(List("texturegroup_get_textures", Str("late")), textures);
    EXPECT_EQ(List("texturegroup_get_sprites", Str("late")), (std::vector<double>{1, 2}));
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Call("texture_is_ready", {Str("late")}), 0);
    EXPECT_EQ(Call("texture_is_ready", {Num(PageId(2))}), 0);
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgGRed);
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Call("texturegroup_unload", {Str("late")}), 0);
    EXPECT_EQ(Call("texturegroup_load", {Str("late")}), 0);
    ASSERT_TRUE(Pump([&] { return Status() != 1; }));
    EXPECT_EQ(Status(), 3);
    EXPECT_EQ(DrawnAt("spr_yellow"), kCk34TexgGYellow);
}

// Names that are no group: the lists give empty arrays without a line, the
// others their starting result with their not-found line.
TEST_F(Ck34TexgGroups, NamesThatAreNoGroup)
{
    capture.error.m_text.clear();
    EXPECT_EQ(List("texturegroup_get_textures", Str("")), std::vector<double>{});
    EXPECT_EQ(List("texturegroup_get_fonts", Str("Late")), std::vector<double>{});
    EXPECT_EQ(capture.error.m_text, "");
    EXPECT_EQ(Call("texturegroup_get_status", {Str("")}), -1);
    EXPECT_EQ(Call("texturegroup_load", {Str("nope")}), -1);
    EXPECT_EQ(Call("texturegroup_unload", {Num(1)}), -1);
    EXPECT_EQ(Call("texture_is_ready", {Str("")}), 0);
    EXPECT_EQ(Call("texture_prefetch", {Str("nope")}), -1);
    EXPECT_EQ(Call("texture_flush", {Str("nope")}), -1);
    EXPECT_EQ(capture.error.m_text,
              "texturegroup_get_status(): Texture group  not found\n"
              "texturegroup_load(): Texture group nope not found\n"
              "texture_is_ready(): Texture group  not found\n"
              "texture_prefetch(): Texture group nope not found\n"
              "texture_flush(): Texture group nope not found\n");
    EXPECT_EQ(Status(), 0);
}

}  // namespace

namespace {

uint32_t Ck34TexgTexel(int32_t x, int32_t y) { return PackRGBA(uint8_t(x * 16), uint8_t(y * 16), 200); }

// One 16 x 16 page in the file whose texel (x, y) tells its place; a sprite of
// one trimmed frame: the 6 x 5 rectangle at (4, 2), drawn 3 right and 1 down
// in a 12 x 8 frame.
PackGame Ck34TexgTrimGame()
{
    PackGame g;
    PackTexturePage page;
    page.width = page.height = 16;
    std::vector<uint32_t> texels;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) texels.push_back(Ck34TexgTexel(x, y));
    page.image = MakePNG(16, 16, texels);
    g.texturePages.push_back(page);
    PackTPageEntry e;
    e.sourceX = 4;
    e.sourceY = 2;
    e.sourceWidth = e.targetWidth = 6;
    e.sourceHeight = e.targetHeight = 5;
    e.targetX = 3;
    e.targetY = 1;
    e.boundingWidth = 12;
    e.boundingHeight = 8;
    g.texturePageEntries.push_back(e);
    PackSprite s;
    s.name = "spr_trim";
    s.width = 12;
    s.height = 8;
    s.frames = {0};
    g.sprites.push_back(s);
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}}};
    return g;
}

class Ck34TexgTrim : public TextureGroupGameTest {};

// The UVs of a trimmed frame, from the sprite and from its texture handle,
// name the page texels the draw puts on screen at the frame's offset.
TEST_F(Ck34TexgTrim, UVsOfATrimmedFrameNameTheTexelsDrawn)
{
    LoadGroupGame(Ck34TexgTrimGame(), 0, false);
    const double spr = Sprite_Find("spr_trim");
    const std::vector<double> expected = {4 / 16.0, 2 / 16.0, 10 / 16.0, 7 / 16.0, 3, 1, 6 / 12.0, 5 / 8.0};
    const RValue handle = CallBuiltin("sprite_get_texture", {Num(spr), Num(0)});
    for (const RValue& uvs :
         {CallBuiltin("sprite_get_uvs", {Num(spr), Num(0)}), CallBuiltin("texture_get_uvs", {handle})}) {
        ASSERT_EQ(KindOf(&uvs), uint32_t(VALUE_ARRAY));
        ASSERT_EQ(Array_Length(uvs.pRefArray), 8);
        for (int32_t i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(uvs.pRefArray->items[i].val, expected[size_t(i)]) << i;
    }
    EXPECT_EQ(CallBuiltin("texture_get_width", {handle}).val, 1);

    const std::vector<uint32_t> frame = Frame([&] {
        CallBuiltin("draw_sprite", {Num(spr), Num(0), Num(20), Num(20)});
    });
    ASSERT_FALSE(frame.empty());
    const auto at = [&](int32_t x, int32_t y) { return frame[size_t(y) * kWidth + size_t(x)]; };
    // Screen (20 + 3 + i, 20 + 1 + j) shows texel (left * 16 + i, top * 16 + j).
    for (int32_t j = 0; j < 5; ++j)
        for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(at(23 + i, 21 + j), Ck34TexgTexel(4 + i, 2 + j)) << i << "," << j;
    EXPECT_EQ(at(22, 21), PackRGBA(0, 0, 0));
    EXPECT_EQ(at(29, 21), PackRGBA(0, 0, 0));
    EXPECT_EQ(at(23, 26), PackRGBA(0, 0, 0));
}

}  // namespace
