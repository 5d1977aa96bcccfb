// A nine-slice sprite whose texture page lives in a file beside the game and
// is still being read when the sprite is first drawn (no fallback image to
// stand in): that draw shows nothing, and once the page is in, the draws of
// the same size and frame show the slices on every path. The cached tiled
// geometry was built empty for the missing page and then kept as valid, so a
// repeated, mirrored or single nine-slice stayed invisible until its drawn
// size, frame or settings changed.
#include <string>
#include <vector>

#include "../graphics/Device_Support.h"
#include "../graphics/TextureGroupGame.h"
#include "Builtins.h"
#include "ImageFixtures.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// An 8 x 8 page beside the game (group "late", loaded on demand) whose
// texels code their place, shown whole by "spr_panel" with borders of 2 and
// every region in the given tile mode.
PackGame Check31NinePage_Game(int32_t mode)
{
    PackGame g;
    std::vector<uint32_t> texels(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texels[size_t(y) * 8 + x] = PackRGBA(uint8_t(30 * x + 20), uint8_t(30 * y + 20), 200);
    PackTexturePage page;
    page.external = true;
    page.width = page.height = 8;
    page.image = MakePNG(8, 8, texels);
    g.texturePages = {page};
    TextureGroupGame_AddSprites(g, {"spr_panel"});
    PackNineSlice n;
    n.left = n.top = n.right = n.bottom = 2;
    for (int32_t& m : n.tileModes) m = mode;
    g.sprites[0]->nineSlice = n;
    g.textureGroups = {PackTextureGroup{"late", {}, std::string(".png"), 1, {0}, {0}, {}, {}}};
    return g;
}

class Check31NinePageLoads : public TextureGroupGameTest, public ::testing::WithParamInterface<int32_t> {
protected:
    // The panel drawn 20 x 12 at (10, 10) by draw_sprite_ext and 20 x 12 at
    // (50, 10) by draw_sprite_stretched.
    std::vector<uint32_t> DrawPanels()
    {
        return Frame([] {
            const double sprite = Sprite_Find("spr_panel");
            CallBuiltin("draw_sprite_ext",
                        {testval::Num(sprite), testval::Num(0), testval::Num(10), testval::Num(10), testval::Num(2.5),
                         testval::Num(1.5), testval::Num(0), testval::Num(0xFFFFFF), testval::Num(1)});
            CallBuiltin("draw_sprite_stretched", {testval::Num(sprite), testval::Num(0), testval::Num(50),
                                                  testval::Num(10), testval::Num(20), testval::Num(12)});
        });
    }
    // Lit pixels of the frame inside the rectangle.
    static int Lit(const std::vector<uint32_t>& frame, int x0, int y0, int w, int h)
    {
        int lit = 0;
        for (int y = y0; y < y0 + h && !frame.empty(); ++y)
            for (int x = x0; x < x0 + w; ++x) lit += (frame[size_t(y) * kWidth + x] & 0xFFFFFF) != 0;
        return lit;
    }
};

TEST_P(Check31NinePageLoads, APageReadAfterTheFirstDrawShowsTheSlicesAtTheSameSize)
{
    const int32_t mode = GetParam();
    LoadGroupGame(Check31NinePage_Game(mode), 2, false);
    ASSERT_GE(Sprite_Find("spr_panel"), 0);
    const auto status = [] { return CallBuiltin("texturegroup_get_status", {testval::Str("late")}).val; };
    std::vector<uint32_t> frame = DrawPanels();
    if (status() != 3) {
        // The page was not there yet: nothing stood in for it.
        EXPECT_EQ(Lit(frame, 10, 10, 20, 12), 0);
        EXPECT_EQ(Lit(frame, 50, 10, 20, 12), 0);
    }
    ASSERT_TRUE(Pump([&] { return status() == 3; })) << capture.error.m_text;
    frame = DrawPanels();
    // Every region tiles or stretches over the whole rectangle but the
    // single ones, which show one copy of themselves: four 2 x 2
    // corners, four edges of 4 x 2 and the 4 x 4 centre.
    const int want = mode == NINESLICE_SINGLE ? 4 * 4 + 4 * 8 + 16 : 20 * 12;
    EXPECT_EQ(Lit(frame, 10, 10, 20, 12), want) << "draw_sprite_ext";
    EXPECT_EQ(Lit(frame, 50, 10, 20, 12), want) << "draw_sprite_stretched";
}

INSTANTIATE_TEST_SUITE_P(Check31NineTileModes, Check31NinePageLoads,
                         ::testing::Values(NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_SINGLE));

}  // namespace
