// Sprites made at run time given hostile arguments through the built-in
// table, as a game could pass them.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "objects/Geometry.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SprCheck7V = ds_test::V;
using ds_test::Call;

class SprCheck7Sprites : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_collision_mask") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Sprite_Init();
    }
    void TearDown() override
    {
        Sprite_Init();
        RenderTest::TearDown();
    }
    // A w x h sprite of one opaque frame, as sprite_add would make it.
    static int32_t Opaque(int32_t w, int32_t h)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, RGBA(200, 100, 50));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    static SprCheck7V Ref(int32_t s) { return SprCheck7V::Ref(REFTYPE_SPRITE, s); }
    ConsoleCapture capture;
};

// An ellipse or diamond mask is built from the sprite's box, which a game
// may have set to anything in manual mode and which a mode outside 0..2
// keeps: only the box's pixels on the frame are walked (a box of two billion
// pixels a side once took for ever), and every one of them lies inside the
// shape here.
TEST_F(SprCheck7Sprites, ShapeMaskOfAHugeBoxCoversTheFrame)
{
    for (const int32_t shape : {2, 3}) {
        SCOPED_TRACE(shape);
        const int32_t s = Opaque(8, 4);
        // Manual mode, then a box far past the frame on every side.
        Call("sprite_collision_mask", {Ref(s), false, 2, 0, 0, 7, 3, 1, 0});
        Call("sprite_set_bbox", {Ref(s), -1e9, -1e9, 1e9, 1e9});
        Call("sprite_collision_mask", {Ref(s), false, 7, 0, 0, 0, 0, shape, 0});
        const CSprite* sprite = Sprite_Data(s);
        ASSERT_NE(sprite, nullptr);
        const uint8_t* mask = sprite->GetMaskData(0);
        ASSERT_NE(mask, nullptr);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) EXPECT_TRUE(sprite->TestMaskBit(x, y, mask)) << x << ", " << y;
    }
}

// The precise tests walk the pixels where the shapes' boxes overlap. With the
// box set by game code to two billion pixels a side, they now walk only
// where the frame itself lies (before, for ever), and answer as before:
// where the 8 x 8 pixels of the scaled frame are met, and nowhere else.
TEST_F(SprCheck7Sprites, PreciseTestsOfAHugeBoxWalkOnlyTheFrame)
{
    const int32_t s = Opaque(4, 4);
    Call("sprite_collision_mask", {Ref(s), false, 2, 0, 0, 3, 3, 0, 0});
    Call("sprite_set_bbox", {Ref(s), -1e9, -1e9, 1e9, 1e9});
    CSprite* sprite = Sprite_Data(s);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->GetMaskData(0), nullptr);
    // The instances' boxes as the box and a scale of 2 make them.
    const float box[4] = {-2e9f, -2e9f, 2e9f, 2e9f};
    const auto at = [&](int32_t x, int32_t y) { return MaskPlacement{s, 0, box, x, y, 2, 2, 0, float(x), float(y)}; };
    const MaskPlacement a = at(500, 500);
    EXPECT_TRUE(sprite->CollisionSprite(a, sprite, at(504, 504)));
    EXPECT_FALSE(sprite->CollisionSprite(a, sprite, at(900, 900)));
    EXPECT_TRUE(sprite->CollisionSpriteAlt(a, sprite, at(504, 504)));
    EXPECT_FALSE(sprite->CollisionSpriteAlt(a, sprite, at(900, 900)));
    EXPECT_TRUE(sprite->CollisionRectangle(a, -1000000000, -1000000000, 1000000000, 1000000000));
    EXPECT_FALSE(sprite->CollisionRectangle(a, -1000000000, -1000000000, 1000000000, 400));
    EXPECT_TRUE(sprite->CollisionEllipse(a, -1000000000, -1000000000, 1000000000, 1000000000));
    EXPECT_TRUE(sprite->CollisionLine(a, -1000000000, 503, 1000000000, 505));
    EXPECT_FALSE(sprite->CollisionLine(a, -1000000000, 600, 1000000000, 602));
    EXPECT_TRUE(sprite->CollisionLine(a, 503, -1000000000, 505, 1000000000));
}

}  // namespace
