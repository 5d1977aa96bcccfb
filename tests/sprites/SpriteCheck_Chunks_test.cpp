// "SPRT" records whose size and mask count together describe more mask bytes
// than the file holds (or than the arithmetic can count) are refused with the
// chunk's error line, and nothing of them is left loaded.
#include "Pack_Vector.h"
#include "SpriteTest.h"

using namespace spritetest;

namespace {

TEST_F(SpriteLoaderTest, MaskSizesPastTheArithmeticAreRefused)
{
    PackSprite s = Sprite("spr", 8, 8, 1);
    s.masks.push_back(Mask(8, 8, [](int32_t x, int32_t y) { return x == y; }));
    const std::vector<uint8_t> good = Pack(Game({s}));
    const uint32_t rec = RecordOffset(good, 0);
    // V = 3 with version-2 data: the frame count at 84, one entry at 88, the mask count at 92.
    ASSERT_EQ(U32At(good, rec + 84), 1u);
    ASSERT_EQ(U32At(good, rec + 92), 1u);
    struct Case {
        const char* what;
        uint32_t width, height, masks;
    };
    const Case cases[] = {
        // A row of the widest frame has more bytes than an int counts.
        {"widest frame", 0x7FFFFFFFu, 8, 1},
        // 65,536 bytes a row x 262,144 rows x 2^30 masks is 2^64 bytes: counted
        // in 64 bits it would be none at all.
        {"mask bytes wrap to zero", 524288, 262144, 0x40000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file = good;
        PutU32(file, rec + 4, c.width);
        PutU32(file, rec + 8, c.height);
        PutU32(file, rec + 92, c.masks);
        errors.m_text.clear();
        EXPECT_FALSE(LoadPasses(file));
        EXPECT_NE(std::string(errors.Text()).find("Bad SPRT chunk: sprite 0: "), std::string::npos) << errors.Text();
        EXPECT_EQ(Sprite_Data(0), nullptr);
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}

// A bitmap record larger than any page entry's bounding size is refused:
// copying or merging such a sprite would build masks of gigabytes.
TEST_F(SpriteLoaderTest, BitmapRecordsLargerThanAPageEntryAreRefused)
{
    const std::vector<uint8_t> good = Pack(Game({Sprite("spr", 8, 8, 1)}));
    const uint32_t rec = RecordOffset(good, 0);
    const struct {
        uint32_t width, height;
        bool loads;
    } cases[] = {{32767, 8, true}, {8, 32767, true}, {32768, 8, false}, {8, 0x7FFFFFF0u, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        file = good;
        PutU32(file, rec + 4, c.width);
        PutU32(file, rec + 8, c.height);
        errors.m_text.clear();
        EXPECT_EQ(LoadPasses(file), c.loads) << errors.Text();
        if (!c.loads) {
            EXPECT_NE(std::string(errors.Text()).find("Bad SPRT chunk: sprite 0: size " + std::to_string(c.width) +
                                                      " x " + std::to_string(c.height) +
                                                      " is larger than a page entry describes"),
                      std::string::npos)
                << errors.Text();
        }
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}

// A vector sprite's frame box is its timeline frame's bounds, also when the
// record lists page entries for the bitmaps inside its vector data.
TEST_F(SpriteLoaderTest, VectorFrameBoxesAreTheirTimelineBounds)
{
    PackVector v = TriangleVector(8, 0);
    // Left, right, top, bottom in twentieths of a pixel.
    const float frameBounds[2][4] = {{20, 400, 40, 200}, {60, 640, 0, 320}};
    for (const auto& b : frameBounds) {
        PackVectorFrame frame;
        std::copy(b, b + 4, frame.bounds);
        frame.objects.push_back({});
        v.frames.push_back(frame);
    }
    PackSprite s = Sprite("spr_vector", 32, 16, 2);  // two page entries
    s.kind = 1;
    s.vector = v;
    ASSERT_TRUE(Load(Game({s}))) << errors.Text();
    CSprite* sp = Sprite_Data(0);
    ASSERT_NE(sp, nullptr);
    ASSERT_EQ(sp->m_kind, SPRITE_KIND_VECTOR);
    ASSERT_TRUE(sp->HasPageEntries());
    const struct {
        int32_t frame;
        float left, top, right, bottom;
    } cases[] = {{0, 1, 2, 20, 10}, {1, 3, 0, 32, 16}, {2, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        const SpriteRect r = sp->GetFrameBBox(c.frame);
        EXPECT_EQ(r.left, c.left) << c.frame;
        EXPECT_EQ(r.top, c.top) << c.frame;
        EXPECT_EQ(r.right, c.right) << c.frame;
        EXPECT_EQ(r.bottom, c.bottom) << c.frame;
    }
}

}  // namespace
