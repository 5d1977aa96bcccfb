// Precise collision of two instances' masks far from the room's origin,
// where a float no longer holds every half pixel.
#include <cmath>

#include <gtest/gtest.h>

#include "objects/Geometry.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace colltree_precise {

// A w x h frame whose pixels left of column `from` are clear.
int32_t AddSprite(int32_t w, int32_t h, int32_t from = 0)
{
    std::vector<SpriteBitmap> bitmaps;
    SpriteBitmap b(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = from; x < w; ++x) b.At(x, y) = 0xFFFFFFFFu;
    bitmaps.push_back(std::move(b));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), 0, 0);
    return Sprite_Add(s);
}

struct CollTreeCheckPrecise : testing::Test {
    void TearDown() override { Sprite_Init(); }
};

TEST_F(CollTreeCheckPrecise, FarAwayScaledInstancesAreTestedInBoundedTime)
{
    const int32_t sprite = AddSprite(4, 4);
    CSprite* s = Sprite_Data(sprite);
    // Set only in its right half: scaled by 2 and placed 4 pixels apart,
    // the boxes overlap where the first is set and the second is not, so
    // every sample of the overlap is tested.
    const int32_t right = AddSprite(4, 4, 2);
    CSprite* r = Sprite_Data(right);
    for (const float at : {100.0f, 2.0e7f, 6.0e7f}) {
        SCOPED_TRACE(at);
        const float boxA[4] = {at, at, at + 8, at + 8}, boxB[4] = {at + 4, at + 4, at + 12, at + 12};
        const int32_t x = static_cast<int32_t>(at);
        const MaskPlacement a{sprite, 0, boxA, x, x, 2, 2, 0, float(x), float(x)};
        const MaskPlacement b{sprite, 0, boxB, x + 4, x + 4, 2, 2, 0, float(x + 4), float(x + 4)};
        EXPECT_TRUE(s->CollisionSprite(a, s, b));
        const float apart[4] = {at + 64, at + 64, at + 72, at + 72};
        EXPECT_FALSE(s->CollisionSprite(
            a, s, MaskPlacement{sprite, 0, apart, x + 64, x + 64, 2, 2, 0, float(x + 64), float(x + 64)}));
        const MaskPlacement ra{right, 0, boxA, x, x, 2, 2, 0, float(x), float(x)};
        const MaskPlacement rb{right, 0, boxB, x + 4, x + 4, 2, 2, 0, float(x + 4), float(x + 4)};
        EXPECT_FALSE(r->CollisionSprite(ra, r, rb));
    }
}

}  // namespace colltree_precise
