// Nine-slice borders that do not fit the frame (negative, or wider than it),
// drawn from a data-file sprite that shares its page with other images and
// read back: every drawn pixel is one of the frame's own texels.
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SprCheck15NineV = ds_test::V;

// One 4 x 4 frame at (8, 8) of a 16 x 16 page whose texels code their place:
// red 16 x, green 16 y, blue 200.
class SprCheck15NineSliceBorders : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_nineslice") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_Render.draw.cullingDisabled = true;
        const PackGame g = spritetest::PlaceCodedPageGame("spr_framed");
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        file = spritetest::Pack(g);
        ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())))
            << capture.error.Text();
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
};

// Borders of -4, or past the 4-pixel frame (20, or a right border of 9 beside
// a left one of 2), in stretch and in repeat mode, with the sprite drawn 16 x
// 16 at (16, 16): the draw used the borders as they were and took its
// texture coordinates up to 16 texels outside the frame, showing the page's
// other images. Each drawn pixel is now of the frame's texels (red and green
// 128 to 176, filtered at the edges at most half with the texel beside the
// frame: 112 to 192), and within the drawn rectangle. A border that fills
// the frame leaves the centre empty, as a fitting one does.
TEST_F(SprCheck15NineSliceBorders, BordersOutsideTheFrameDrawOnlyTheFramesTexels)
{
    const int32_t sprite = Sprite_Find("spr_framed");
    ASSERT_GE(sprite, 0);
    const SprCheck15NineV ref = SprCheck15NineV::Ref(REFTYPE_SPRITE, sprite);
    const SprCheck15NineV nine = ds_test::Call("sprite_get_nineslice", {ref});
    ASSERT_EQ(KindOf(&nine.v), VALUE_STRUCT);
    const struct {
        int32_t left, top, right, bottom;
    } cases[] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {-4, 0, 0, 0}, {20, 0, 0, 0}, {2, 0, 9, 0}, {0, -4, 0, 20}, {-3, -3, -3, -3}, {9, 9, 9, 9}};
    for (const int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(mode) + ": " + std::to_string(c.left) + " " + std::to_string(c.top) + " " +
                         std::to_string(c.right) + " " + std::to_string(c.bottom));
            CNineSliceData* d = Sprite_Data(sprite)->m_nineSlice.get();
            ASSERT_NE(d, nullptr);
            d->left = c.left;
            d->top = c.top;
            d->right = c.right;
            d->bottom = c.bottom;
            for (int32_t& m : d->tileModes) m = mode;
            d->enabled = true;
            d->geometryDirty = true;
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            ds_test::Call("draw_sprite_ext", {ref, SprCheck15NineV(0), SprCheck15NineV(16), SprCheck15NineV(16),
                                              SprCheck15NineV(4), SprCheck15NineV(4), SprCheck15NineV(0),
                                              SprCheck15NineV(0xFFFFFF), SprCheck15NineV(1)});
            GR_Batch_Flush();
            const std::vector<uint32_t> p = Read(target);
            int32_t foreign = 0, covered = 0, outside = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t px = p[size_t(y) * W + x];
                    if (px == RGBA(0, 0, 0)) continue;
                    const uint32_t r = px & 0xFF, g = (px >> 8) & 0xFF;
                    foreign += r < 112 || r > 192 || g < 112 || g > 192;
                    const bool in = x >= 16 && x < 32 && y >= 16 && y < 32;
                    covered += in;
                    outside += !in;
                }
            EXPECT_EQ(foreign, 0);
            EXPECT_EQ(outside, 0);
            EXPECT_GT(covered, 0);
        }
    }
}

}  // namespace
