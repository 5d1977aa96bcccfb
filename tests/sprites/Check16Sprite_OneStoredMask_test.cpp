// A sprite of the data file with one stored mask for all its frames, then
// given frames of its own at run time (replaced from a file, or duplicated
// and merged onto): the masks made for the new frames are one per frame, and
// each frame collides by its own pixels, not frame 0's.
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "objects/Geometry.h"

namespace {

using OneMaskV = ds_test::V;
using ds_test::Call;

PackSprite Check16OneMaskSprite()
{
    PackSprite s = spritetest::Sprite("spr_one_mask", 4, 4, 2);
    s.masks = {spritetest::Mask(4, 4, [](int32_t, int32_t) { return true; })};
    return s;
}

class Check16SpriteOneMask : public SpriteFileTest {
protected:
    Check16SpriteOneMask() : SpriteFileTest("/tmp/ostrel_check16_onemask_XXXXXX", {Check16OneMaskSprite()}) {}
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (Function_FindBuiltin("sprite_replace") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        sprite = Sprite_Find("spr_one_mask");
        ASSERT_GE(sprite, 0);
        ASSERT_FALSE(Sprite_Data(sprite)->m_maskPerFrame);
    }
    // Whether the frame of the sprite, placed at (0, 0), covers pixel (x, y).
    bool Covers(int32_t index, int32_t frame, int32_t x, int32_t y)
    {
        CSprite* s = Sprite_Data(index);
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return false;
        const float box[4] = {0, 0, float(s->m_width), float(s->m_height)};
        return s->CollisionPoint(MaskPlacement{index, frame, box, 0, 0, 1, 1, 0, 0, 0}, x, y);
    }
    static OneMaskV Ref(int32_t index) { return OneMaskV::Ref(REFTYPE_SPRITE, index); }
    int32_t sprite = -1;
};

// An 8 x 4 strip of two frames over a clear background: frame 0 shows pixel
// (0, 0), frame 1 pixel (3, 3).
TEST_F(Check16SpriteOneMask, ReplacedFramesCollideByTheirOwnPixels)
{
    std::vector<uint32_t> strip(8 * 4, 0);
    strip[0] = RGBA(200, 0, 0);
    strip[size_t(3) * 8 + 7] = RGBA(0, 200, 0);
    ASSERT_TRUE(PNG_WriteFile((dir + "/save/two.png").c_str(), reinterpret_cast<const uint8_t*>(strip.data()), 8, 4));
    ASSERT_EQ(Call("sprite_replace", {Ref(sprite), "two.png", 2, 1, 0, 0, 0}).Num(), 1);
    ASSERT_EQ(Sprite_Data(sprite)->m_frameCount, 2);
    EXPECT_TRUE(Covers(sprite, 0, 0, 0));
    EXPECT_FALSE(Covers(sprite, 0, 3, 3));
    EXPECT_TRUE(Covers(sprite, 1, 3, 3));
    EXPECT_FALSE(Covers(sprite, 1, 0, 0));
}

// The duplicate has the page's two opaque frames; a merged third frame shows
// pixel (1, 2) alone.
TEST_F(Check16SpriteOneMask, MergedFramesOfADuplicateCollideByTheirOwnPixels)
{
    const int32_t copy = static_cast<int32_t>(Call("sprite_duplicate", {Ref(sprite)}).Num());
    ASSERT_GE(copy, 0);
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, 0u);
    frames[0].At(1, 2) = 0xFF0000FFu;
    auto* dot = new CSprite();
    dot->SetBitmapFrames(std::move(frames), 0, 0);
    Call("sprite_merge", {Ref(copy), Ref(Sprite_Add(dot))});
    ASSERT_EQ(Sprite_Data(copy)->m_frameCount, 3);
    EXPECT_TRUE(Covers(copy, 0, 3, 3));
    EXPECT_TRUE(Covers(copy, 2, 1, 2));
    EXPECT_FALSE(Covers(copy, 2, 3, 3));
}

}  // namespace
