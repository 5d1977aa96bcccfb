// sprite_collision_mask given a separate-masks flag, a bounding-box mode or
// a shape past the 32-bit range: the flag is read by its sign (2^32 asks for
// separate masks), and such a code names no mode or shape, as any code none
// has, and not the one of its low word (2^32 + 2 is no manual box, 2^32 + 1
// no rectangle).
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "CollisionGameTest.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck44CollMaskCodes {

using V = ds_test::V;

constexpr double kPast = 4294967296.0;  // 2^32: adds nothing to the low word
constexpr double kNoCode = 1000;        // a mode and a shape no sprite has

struct Ck44CollMaskCodeGame : CollisionGameTest {
    int32_t sprite = -1;
    CInstance* inst = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        StartCollisionGame({objtest::ObjectDef{"thing"}});
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        // 8 x 8 with two set pixels, (2, 2) and (5, 5): the automatic box is
        // 2..5 on both axes, and (3, 3) lies in it but on no set pixel.
        std::vector<SpriteBitmap> bitmaps(1, SpriteBitmap(8, 8));
        bitmaps[0].At(2, 2) = bitmaps[0].At(5, 5) = 0xFF2040E0u;
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        sprite = Sprite_Add(s);
        inst = Create(0, 100, 100);
        inst->SetSpriteIndex(sprite);
    }
    V Ref() const { return V::Ref(REFTYPE_SPRITE, sprite); }
    void Mask(double mode, double left, double top, double right, double bottom, double shape)
    {
        ds_test::Call("sprite_collision_mask",
                      {Ref(), V(0), V(mode), V(left), V(top), V(right), V(bottom), V(shape), V(0)});
    }
    std::vector<double> Box() const
    {
        return {ds_test::Call("sprite_get_bbox_left", {Ref()}).Num(), ds_test::Call("sprite_get_bbox_top", {Ref()}).Num(),
                ds_test::Call("sprite_get_bbox_right", {Ref()}).Num(),
                ds_test::Call("sprite_get_bbox_bottom", {Ref()}).Num()};
    }
    bool PointHits(double x, double y)
    {
        RValue r = CallBuiltinOnNumbers("collision_point", {100 + x, 100 + y, 0, 1, 0});
        const bool hit = RValue_AsReal(&r) >= 0;
        RValue_Release(&r);
        return hit;
    }
};

TEST_F(Ck44CollMaskCodeGame, SeparateFlagsPastTheRangeKeepTheirSign)
{
    // Two frames, frame f with only column f set: joined, frame 1 has column 0 too.
    std::vector<SpriteBitmap> bitmaps(2, SpriteBitmap(8, 8));
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t y = 0; y < 8; ++y) bitmaps[size_t(f)].At(f, y) = 0xFF2040E0u;
    auto* two = new CSprite();
    two->SetBitmapFrames(std::move(bitmaps), 0, 0);
    const int32_t frames = Sprite_Add(two);
    inst->SetSpriteIndex(frames);
    inst->m_imageIndex = 1;
    const struct {
        double separate;
        bool joined;  // frame 1 meets column 0
    } cases[] = {{1, false}, {0, true}, {kPast, false}, {2 * kPast, false}, {-kPast + 1, true}, {-1e12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "separate " << c.separate);
        ds_test::Call("sprite_collision_mask", {V::Ref(REFTYPE_SPRITE, frames), V(c.separate), V(0), V(0), V(0),
                                                V(0), V(0), V(0), V(0)});
        EXPECT_TRUE(PointHits(1, 4));
        EXPECT_EQ(PointHits(0, 4), c.joined);
    }
}

TEST_F(Ck44CollMaskCodeGame, ModesPastTheRangeNameNoMode)
{
    const double modes[] = {kPast + 2, kPast + 1, -kPast + 2, 2 * kPast + 1, 1e12};
    for (double mode : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Mask(0, 0, 0, 0, 0, 1);  // automatic: the set pixels' box
        ASSERT_EQ(Box(), (std::vector<double>{2, 2, 5, 5}));
        Mask(kNoCode, 1, 1, 6, 6, 1);
        const std::vector<double> unknown = Box();
        Mask(0, 0, 0, 0, 0, 1);
        Mask(mode, 1, 1, 6, 6, 1);
        EXPECT_EQ(Box(), unknown);
    }
    // The codes themselves still pick their modes.
    Mask(2, 1, 1, 6, 6, 1);
    EXPECT_EQ(Box(), (std::vector<double>{1, 1, 6, 6}));
    Mask(1, 0, 0, 0, 0, 1);
    EXPECT_EQ(Box(), (std::vector<double>{0, 0, 7, 7}));
}

TEST_F(Ck44CollMaskCodeGame, ShapesPastTheRangeNameNoShape)
{
    Mask(0, 0, 0, 0, 0, kNoCode);
    const bool unknownSet = PointHits(2, 2), unknownBetween = PointHits(3, 3);
    const double shapes[] = {kPast + 1, kPast, -kPast + 1, 2 * kPast + 2, -1e12};
    for (double shape : shapes) {
        SCOPED_TRACE(testing::Message() << "shape " << shape);
        Mask(0, 0, 0, 0, 0, shape);
        EXPECT_EQ(PointHits(2, 2), unknownSet);
        EXPECT_EQ(PointHits(3, 3), unknownBetween);
    }
    // A rectangle covers its whole box, precise masks only the set pixels.
    Mask(0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(PointHits(3, 3));
    Mask(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(PointHits(2, 2));
    EXPECT_FALSE(PointHits(3, 3));
}

}  // namespace Ck44CollMaskCodes
