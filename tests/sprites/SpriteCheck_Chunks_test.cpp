// "SPRT" records whose size and mask count together describe more mask bytes
// than the file holds (or than the arithmetic can count) are refused with the
// chunk's error line, and nothing of them is left loaded.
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
        EXPECT_NE(std::string(errors.Text()).find("do not fit in the file"), std::string::npos) << errors.Text();
        EXPECT_EQ(Sprite_Data(0), nullptr);
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        Sprite_RegisterChunkLoader();
    }
}

}  // namespace
