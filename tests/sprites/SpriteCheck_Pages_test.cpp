// Sprites of the data file on damaged texture-page entries: what reading
// their frames back from the page makes of them.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Copy.h"

namespace {

using SV = ds_test::V;
using ds_test::Call;

class SpriteCheckPages : public RenderTest {
protected:
    ConsoleCapture capture;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        g_ErrorSuppress = false;
        RenderTest::TearDown();
    }
    bool Load(const std::vector<uint8_t>& f)
    {
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        file = f;
        return Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size()));
    }
};

// A page entry whose target is thousands of times its source (a damaged
// "TPAG" record) would make every read-back of the frame - a duplicate, a
// new automatic box - a picture of gigabytes; the read-back is refused and
// the sprite keeps drawing from its page.
TEST_F(SpriteCheckPages, ReadBackOfADamagedEntryIsRefused)
{
    std::vector<uint8_t> f = spritetest::Pack(spritetest::Game({spritetest::Sprite("spr", 4, 4, 2)}));
    const uint32_t entry = spritetest::U32At(f, spritetest::ChunkBody(f, "TPAG") + 4);
    // Target height and bounding width 32767 on a 4 x 4 source.
    spritetest::PutU32(f, entry + 14, 0x7FFF7FFFu);
    ASSERT_TRUE(Load(f)) << capture.error.Text();
    const int32_t s = Sprite_Find("spr");
    ASSERT_GE(s, 0);

    const SV copy = Call("sprite_duplicate", {SV::Ref(REFTYPE_SPRITE, s)});
    const CSprite* c = Sprite_Data(static_cast<int32_t>(copy.Num()));
    ASSERT_NE(c, nullptr);
    for (const SpriteBitmap& b : c->m_bitmaps) {
        EXPECT_LE(b.width, 16384);
        EXPECT_LE(b.height, 16384);
    }
    EXPECT_NE(capture.error.m_text.find("GenerateBitmapDataForFrame() - frame 0 of sprite __newsprite1 would be "
                                        "32767 x 32767 pixels\n"),
              std::string::npos)
        << capture.error.Text();
    // The copy shares the pages it could not read back and still has both frames.
    EXPECT_EQ(c->m_frameCount, 2);
    EXPECT_TRUE(c->m_bitmaps.empty());

    // An automatic box reads the frames back too.
    Call("sprite_set_bbox_mode", {SV::Ref(REFTYPE_SPRITE, s), SV(1)});
    Call("sprite_set_bbox_mode", {SV::Ref(REFTYPE_SPRITE, s), SV(0)});
    EXPECT_TRUE(Sprite_Data(s)->m_bitmaps.empty());
}

// A record of no width (or no height) has masks of no bytes: a duplicate,
// whose frames are read back from the page, builds its precise masks of
// none without touching memory it does not have.
TEST_F(SpriteCheckPages, DuplicateOfAFrameOfNoPixels)
{
    for (const uint32_t at : {4u, 8u}) {
        SCOPED_TRACE(at == 4 ? "no width" : "no height");
        std::vector<uint8_t> f = spritetest::Pack(spritetest::Game({spritetest::Sprite("spr", 4, 4, 2)}));
        spritetest::PutU32(f, spritetest::RecordOffset(f, 0) + at, 0);
        ASSERT_TRUE(Load(f)) << capture.error.Text();
        const int32_t s = Sprite_Find("spr");
        ASSERT_GE(s, 0);
        const SV copy = Call("sprite_duplicate", {SV::Ref(REFTYPE_SPRITE, s)});
        const CSprite* c = Sprite_Data(static_cast<int32_t>(copy.Num()));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_frameCount, 2);
        EXPECT_EQ(c->m_bitmaps.size(), 2u);
        EXPECT_EQ(c->MaskBytes(), 0u);
    }
}

}  // namespace
