// Sprites as game code changes and draws them, given hostile arguments
// through the built-in table, with the per-pixel tests asked about shapes
// whose ends lie anywhere in the integer range.
#include <climits>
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

using SprAudit12V = ds_test::V;
using ds_test::Call;

class SprAudit12Sprites : public RenderTest {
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
        g_ErrorSuppress = false;
        Sprite_Init();
        RenderTest::TearDown();
    }
    // A w x h sprite of one opaque frame with a precise mask.
    static int32_t SprAudit12Precise(int32_t w, int32_t h)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, RGBA(200, 100, 50));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        const int32_t index = Sprite_Add(s);
        Call("sprite_collision_mask", {SprAudit12V::Ref(REFTYPE_SPRITE, index), false, 1, 0, 0, 0, 0, 0, 0});
        return index;
    }
    ConsoleCapture capture;
};

// The instance code gives the per-pixel tests the most negative integer for
// an end that is not a number (collision_line or collision_ellipse given
// NaN): a line from there to the instance, or an ellipse both of whose sides
// are there, is followed across the frame alone and its difference and sum
// no longer overflow an integer. Ends at both extremes of the range too.
TEST_F(SprAudit12Sprites, PreciseLineAndEllipseSpanningTheWholeIntegerRangeAreAnswered)
{
    const int32_t s = SprAudit12Precise(4, 4);
    CSprite* sprite = Sprite_Data(s);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->GetMaskData(0), nullptr);
    const float box[4] = {100, 100, 103, 103};
    const MaskPlacement m{s, 0, box, 100, 100, 1, 1, 0};
    // The line from the far corner of the range through the frame's pixel
    // (101, 101) and beyond: nearly flat, then nearly upright.
    EXPECT_TRUE(sprite->CollisionLine(m, INT_MIN, 101, INT_MAX, 101 + 1)) << "flat";
    EXPECT_TRUE(sprite->CollisionLine(m, 101, INT_MIN, 101 + 1, INT_MAX)) << "upright";
    EXPECT_FALSE(sprite->CollisionLine(m, INT_MIN, 300, INT_MAX, 301)) << "flat, below the frame";
    // The most negative integer at one end, the frame at the other.
    EXPECT_FALSE(sprite->CollisionLine(m, INT_MIN, INT_MIN, 101, 102));
    EXPECT_TRUE(sprite->CollisionEllipse(m, INT_MIN, INT_MIN, INT_MAX, INT_MAX)) << "covering";
    EXPECT_FALSE(sprite->CollisionEllipse(m, INT_MIN, 90, INT_MIN, 110)) << "both sides at the far left";
    EXPECT_FALSE(sprite->CollisionEllipse(m, INT_MAX, INT_MAX, INT_MAX, INT_MAX)) << "a point at the far corner";
}

}  // namespace
