// Copies of sprites of the data file through the built-in table, read back:
// a frame the page holds at half its size (a scaled texture group) and
// trimmed to its opaque part is read back as the whole frame in frame
// pixels, so duplicates, merges and automatic boxes agree with the source.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

constexpr uint32_t kTexels[2][2] = {{RGBA(255, 0, 0), RGBA(0, 255, 0)}, {RGBA(0, 0, 255), RGBA(255, 255, 0)}};

class SpriteRunCheckCopies : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;
    int32_t source = -1;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_duplicate") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_Render.draw.cullingDisabled = true;
        ASSERT_TRUE(Load()) << capture.error.Text();
        source = Sprite_Find("spr_scaled");
        ASSERT_GE(source, 0);
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // One 8 x 4 sprite whose frame is 2 x 2 texels of the page drawn 4 x 4
    // pixels at x 2 of the frame (the rest of the frame is clear).
    bool Load()
    {
        PackGame g;
        g.header.majorVersion = 2;
        PackTPageEntry e;
        e.sourceWidth = e.sourceHeight = 2;
        e.targetX = 2;
        e.targetWidth = e.targetHeight = 4;
        e.boundingWidth = 8;
        e.boundingHeight = 4;
        g.texturePageEntries.push_back(e);
        std::vector<uint8_t> pixels(16 * 16 * 4, 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) memcpy(&pixels[(size_t(y) * 16 + x) * 4], &kTexels[y][x], 4);
        PackTexturePage page;
        page.kind = PackImageKind::Raw;
        page.image = Pack_RawImage(16, 16, 0, pixels);
        g.texturePages.push_back(page);
        g.sprites = {spritetest::Sprite("spr_scaled", 8, 4, 1)};
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        file = spritetest::Pack(g);
        return Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size()));
    }
    static SV Ref(int32_t s) { return SV::Ref(REFTYPE_SPRITE, s); }
    // The frame pixel the source shows at (x, y): its texel, or clear.
    static uint32_t Expected(int32_t x, int32_t y)
    {
        if (x < 2 || x > 5) return 0;
        return kTexels[y / 2][(x - 2) / 2];
    }
    // Which pixels of the target a draw_sprite of the frame at (0, 0) covers.
    std::vector<bool> Covered(int32_t sprite, int32_t frame)
    {
        GR_Clear(RGBA(0, 0, 0, 0), 1.0f, 3);
        Call("draw_sprite", {SV(sprite), SV(frame), SV(0), SV(0)});
        GR_Batch_Flush();
        std::vector<bool> out;
        for (const uint32_t p : Read(target)) out.push_back((p & 0xFFFFFFu) != 0);
        return out;
    }
};

// Each copy has frames of the sprite's 8 x 4 pixels showing the texels at
// their place, and draws over the pixels the source draws over.
TEST_F(SpriteRunCheckCopies, FramesOfAScaledPageAreWholeFrames)
{
    const std::vector<bool> drawn = Covered(source, 0);
    ASSERT_TRUE(drawn[2]);
    ASSERT_FALSE(drawn[6]);

    const int32_t duplicate = static_cast<int32_t>(Call("sprite_duplicate", {Ref(source)}).Num());
    // Merged onto a sprite of its own size made at run time: its frame 1.
    std::vector<SpriteBitmap> one;
    one.emplace_back(8, 4, RGBA(9, 9, 9));
    auto* made = new CSprite();
    made->SetBitmapFrames(std::move(one), 0, 0);
    const int32_t merged = Sprite_Add(made);
    Call("sprite_merge", {Ref(merged), Ref(source)});
    struct Copy {
        const char* how;
        int32_t sprite, frame;
    };
    for (const Copy& c : {Copy{"sprite_duplicate", duplicate, 0}, Copy{"sprite_merge", merged, 1}}) {
        SCOPED_TRACE(c.how);
        const CSprite* s = Sprite_Data(c.sprite);
        ASSERT_NE(s, nullptr);
        ASSERT_GT(s->m_bitmaps.size(), size_t(c.frame));
        const SpriteBitmap& b = s->m_bitmaps[size_t(c.frame)];
        ASSERT_EQ(b.width, 8);
        ASSERT_EQ(b.height, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(b.At(x, y), Expected(x, y)) << x << ", " << y;
        EXPECT_EQ(Covered(c.sprite, c.frame), drawn);
    }
}

// The automatic box of the source is that of its opaque pixels in the frame:
// columns 2 to 5, rows 0 to 3.
TEST_F(SpriteRunCheckCopies, AutomaticBoxOfAScaledPageIsInFramePixels)
{
    Call("sprite_set_bbox_mode", {Ref(source), SV(BBOX_MODE_FULL)});
    Call("sprite_set_bbox_mode", {Ref(source), SV(BBOX_MODE_AUTOMATIC)});
    EXPECT_EQ(Call("sprite_get_bbox_left", {Ref(source)}).Num(), 2);
    EXPECT_EQ(Call("sprite_get_bbox_right", {Ref(source)}).Num(), 5);
    EXPECT_EQ(Call("sprite_get_bbox_top", {Ref(source)}).Num(), 0);
    EXPECT_EQ(Call("sprite_get_bbox_bottom", {Ref(source)}).Num(), 3);
}

}  // namespace
