// The box modes of a vector sprite through sprite_set_bbox_mode: back in
// automatic mode after a box set by hand, the box is the timeline's bounds
// again (a vector sprite has no frame bitmaps to measure); full-image mode
// gives the frame rectangle.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using VectorBoxV = ds_test::V;

class Check20Sprites_VectorBox : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_set_bbox_mode") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        RenderTest::TearDown();
    }
    static std::vector<double> Box(const VectorBoxV& sprite)
    {
        std::vector<double> box;
        for (const char* edge : {"sprite_get_bbox_left", "sprite_get_bbox_top", "sprite_get_bbox_right",
                                 "sprite_get_bbox_bottom"})
            box.push_back(ds_test::Call(edge, {sprite}).Num());
        return box;
    }
};

}  // namespace

TEST_F(Check20Sprites_VectorBox, AutomaticModeGivesTheTimelineBoundsAgain)
{
    // One 32 x 32 square; its timeline bounds are 0..32 both ways.
    const std::vector<uint8_t> block = spritetest::SquareVectorBlock();
    auto* s = new CSprite();
    ASSERT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0));
    const VectorBoxV sprite = VectorBoxV::Ref(REFTYPE_SPRITE, Sprite_Add(s));
    const std::vector<double> bounds = {0, 0, 32, 32};
    ASSERT_EQ(Box(sprite), bounds);

    ds_test::Call("sprite_set_bbox_mode", {sprite, VectorBoxV(2)});
    ds_test::Call("sprite_set_bbox", {sprite, VectorBoxV(4), VectorBoxV(5), VectorBoxV(6), VectorBoxV(7)});
    ASSERT_EQ(Box(sprite), (std::vector<double>{4, 5, 6, 7}));
    ds_test::Call("sprite_set_bbox_mode", {sprite, VectorBoxV(0)});
    EXPECT_EQ(Box(sprite), bounds);

    ds_test::Call("sprite_set_bbox_mode", {sprite, VectorBoxV(1)});
    EXPECT_EQ(Box(sprite), (std::vector<double>{0, 0, 31, 31}));
    ds_test::Call("sprite_set_bbox_mode", {sprite, VectorBoxV(0)});
    EXPECT_EQ(Box(sprite), bounds);
}
