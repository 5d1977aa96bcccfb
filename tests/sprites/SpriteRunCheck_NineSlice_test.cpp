// Nine-slice sprites drawn through the draw_sprite built-ins and read back:
// the tiled geometry the settings cache follows what scripts change on the
// sprite (its origin, its frames), and drawn sizes that are no number draw
// nothing.
#include <cmath>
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

constexpr uint32_t kRed = RGBA(255, 0, 0);

class SpriteRunCheckNineSlice : public RenderTest {
protected:
    ConsoleCapture capture;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_set_offset") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // An 8 x 8 red sprite with borders of 2, nine-slice drawing on, the
    // centre in the given tile mode.
    int32_t Make(int32_t centreMode)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(8, 8, kRed);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        auto nine = std::make_shared<CNineSliceData>();
        nine->left = nine->top = nine->right = nine->bottom = 2;
        nine->enabled = true;
        nine->tileModes[4] = centreMode;
        s->SetNineSlice(nine);
        return Sprite_Add(s);
    }
    // draw_sprite_ext of the sprite at (16, 16), scaled twice, into a cleared target.
    std::vector<uint32_t> DrawAt16(int32_t s, double xScale = 2, double yScale = 2)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Call("draw_sprite_ext", {SV(s), SV(0), SV(16), SV(16), SV(xScale), SV(yScale), SV(0), SV(0xFFFFFF), SV(1)});
        GR_Batch_Flush();
        return Read(target);
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

// The tiled geometry is cached per drawn size and frame, but the origin is
// the sprite's own: after sprite_set_offset the next draw of the same size
// is placed by the new origin, as the stretched path places it.
TEST_F(SpriteRunCheckNineSlice, CachedGeometryFollowsANewOrigin)
{
    for (const int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR}) {
        SCOPED_TRACE(mode);
        const int32_t s = Make(mode);
        const SV ref = SV::Ref(REFTYPE_SPRITE, s);
        // Origin (0, 0): the 16 x 16 rectangle lies right of and below (16, 16).
        std::vector<uint32_t> p = DrawAt16(s);
        EXPECT_EQ(At(p, 24, 24), kRed);
        EXPECT_EQ(At(p, 8, 8), RGBA(0, 0, 0));
        // Origin (8, 8), scaled to (16, 16): the rectangle lies left of and above it.
        Call("sprite_set_offset", {ref, SV(8), SV(8)});
        p = DrawAt16(s);
        EXPECT_EQ(At(p, 8, 8), kRed);
        EXPECT_EQ(At(p, 24, 24), RGBA(0, 0, 0));
        // And back.
        Call("sprite_set_offset", {ref, SV(0), SV(0)});
        p = DrawAt16(s);
        EXPECT_EQ(At(p, 24, 24), kRed);
        EXPECT_EQ(At(p, 8, 8), RGBA(0, 0, 0));
    }
}

// A scale that is no number (0 / 0 in a script) gives a drawn size of NaN:
// a repeated or mirrored region then has no count of tiles, and nothing is
// drawn; a later draw at a real size draws again.
TEST_F(SpriteRunCheckNineSlice, DrawnSizeOfNoNumberDrawsNothing)
{
    const double nan = std::nan("");
    for (const int32_t mode : {NINESLICE_REPEAT, NINESLICE_MIRROR, NINESLICE_STRETCH}) {
        SCOPED_TRACE(mode);
        const int32_t s = Make(mode);
        for (const auto& [xs, ys] : {std::pair{nan, nan}, std::pair{nan, 2.0}, std::pair{2.0, nan}}) {
            const std::vector<uint32_t> p = DrawAt16(s, xs, ys);
            for (const uint32_t pixel : p) ASSERT_EQ(pixel, RGBA(0, 0, 0));
        }
        EXPECT_EQ(At(DrawAt16(s), 24, 24), kRed);
    }
}

// A sprite of the data file: one 4 x 4 frame at (8, 8) of a 16 x 16 page
// whose texels code their place.
class SpriteRunCheckNineSlicePage : public SpriteRunCheckNineSlice {
protected:
    std::vector<uint8_t> file;

    void SetUp() override
    {
        SpriteRunCheckNineSlice::SetUp();
        const PackGame g = spritetest::PlaceCodedPageGame("spr_page");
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
        SpriteRunCheckNineSlice::TearDown();
    }
};

// A sprite sharing the data file's page draws its tiled nine-slice from the
// page; merging frames into it gives it textures of its own, and its frame 0
// then draws as before, not with coordinates meant for the page.
TEST_F(SpriteRunCheckNineSlicePage, MergedFramesDrawWithNewGeometry)
{
    const int32_t shared = Make(NINESLICE_REPEAT), other = Make(NINESLICE_STRETCH);
    Call("sprite_assign", {SV::Ref(REFTYPE_SPRITE, shared), SV::Ref(REFTYPE_SPRITE, Sprite_Find("spr_page"))});
    ASSERT_FALSE(Sprite_Data(shared)->m_nineSlice);  // the copy takes the page sprite's settings: none
    auto nine = std::make_shared<CNineSliceData>();
    nine->left = nine->top = nine->right = nine->bottom = 1;
    nine->enabled = true;
    nine->tileModes[4] = NINESLICE_REPEAT;
    Sprite_Data(shared)->SetNineSlice(nine);

    const std::vector<uint32_t> before = DrawAt16(shared);
    ASSERT_EQ((At(before, 16, 16) >> 16) & 0xFF, 200u);
    Call("sprite_merge", {SV::Ref(REFTYPE_SPRITE, shared), SV::Ref(REFTYPE_SPRITE, other)});
    ASSERT_EQ(Sprite_Data(shared)->m_frameCount, 2);
    EXPECT_EQ(DrawAt16(shared), before);
}

}  // namespace
