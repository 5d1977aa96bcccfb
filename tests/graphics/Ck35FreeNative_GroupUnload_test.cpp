// A page of a texture group drawn and then unloaded or flushed in the same
// frame (texturegroup_unload, texture_flush by page or group name,
// sprite_flush) shows in that frame as it was drawn.
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Device_Support.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kCk35FreeNativeGRed = PackRGBA(255, 0, 0), kCk35FreeNativeGYellow = PackRGBA(255, 255, 0);

// Page 0 (red) in the file, group "default"; page 1 (yellow) beside it in
// group "late" (load type 2).
PackGame Ck35FreeNativeGGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kCk35FreeNativeGRed),
                      TextureGroupGame_Page(true, 0, kCk35FreeNativeGYellow)};
    TextureGroupGame_AddSprites(g, {"spr_red", "spr_yellow"});
    g.textureGroups = {PackTextureGroup{"default", {}, {}, 0, {0}, {0}, {}, {}},
                       PackTextureGroup{"late", {}, std::string(".png"), 2, {1}, {1}, {}, {}}};
    return g;
}

class Ck35FreeNativeGroups : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        LoadGroupGame(Ck35FreeNativeGGame(), 2, false);
        CallBuiltin("texturegroup_set_mode", {Num(1), Num(0), Num(Sprite_Find("spr_red"))});
    }
    double Status() { return Call("texturegroup_get_status", {Str("late")}); }
    // One frame drawing the yellow sprite at (10, 10), then the call; the
    // pixel in the middle of the sprite.
    uint32_t DrawThen(const std::function<void()>& after)
    {
        const std::vector<uint32_t> frame = Frame([&] {
            Draw("spr_yellow", 10);
            EXPECT_GT(GR_Batch_GetInfo().count, 0);
            after();
        });
        return At(frame, 14);
    }
};

TEST_F(Ck35FreeNativeGroups, APageDrawnThenUnloadedOrFlushedShowsInThatFrame)
{
    const int32_t page = g_Render.textures.pageMap[1];
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"texturegroup_unload", [&] { EXPECT_EQ(Call("texturegroup_unload", {Str("late")}), 0); }},
        {"texture_flush of the page", [&] { CallBuiltin("texture_flush", {Num(page)}); }},
        {"texture_flush of the group", [&] { CallBuiltin("texture_flush", {Str("late")}); }},
        {"sprite_flush", [&] { CallBuiltin("sprite_flush", {Num(Sprite_Find("spr_yellow"))}); }},
        {"draw_texture_flush", [&] { CallBuiltin("draw_texture_flush", {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Call("texturegroup_load", {Str("late")});  // refused when still loaded
        ASSERT_TRUE(Pump([&] { return Status() == 3; }));
        EXPECT_EQ(DrawThen(c.second), kCk35FreeNativeGYellow);
    }
}

}  // namespace
