// Sprites as game code changes and draws them, given hostile arguments
// through the built-in table, with the per-pixel tests asked about shapes
// whose ends lie anywhere in the integer range.
#include <array>
#include <climits>
#include <functional>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using SprCheck12V = ds_test::V;
using ds_test::Call;

class SprCheck12Sprites : public RenderTest {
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
    static int32_t SprCheck12Precise(int32_t w, int32_t h)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, RGBA(200, 100, 50));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        const int32_t index = Sprite_Add(s);
        Call("sprite_collision_mask", {SprCheck12V::Ref(REFTYPE_SPRITE, index), false, 1, 0, 0, 0, 0, 0, 0});
        return index;
    }
    ConsoleCapture capture;
};

// The instance code gives the per-pixel tests the most negative integer for
// an end that is not a number (collision_line or collision_ellipse given
// NaN): a line from there to the instance, or an ellipse both of whose sides
// are there, is followed across the frame alone and its difference and sum
// no longer overflow an integer. Ends at both extremes of the range too.
TEST_F(SprCheck12Sprites, PreciseLineAndEllipseSpanningTheWholeIntegerRangeAreAnswered)
{
    const int32_t s = SprCheck12Precise(4, 4);
    CSprite* sprite = Sprite_Data(s);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->GetMaskData(0), nullptr);
    const float box[4] = {100, 100, 103, 103};
    const MaskPlacement m{s, 0, box, 100, 100, 1, 1, 0, 100, 100};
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

// Two instances of one precise sprite far out (a place past the integer range
// comes as its minimum), mirrored, or with an origin and a box set by game
// code that put the frame far from the place: the instance-against-instance
// tests take the place less the origin, and one less than the place, in 64
// bits (they overflowed an integer) and answer whether the frames meet.
TEST_F(SprCheck12Sprites, InstanceTestsOfFarPlacesAndOriginsAreAnswered)
{
    const int32_t s = SprCheck12Precise(4, 4);
    CSprite* sprite = Sprite_Data(s);
    ASSERT_NE(sprite, nullptr);
    // Mirrored at the far left: the boxes meet there, the frames are past the range.
    const float far[4] = {-3.0e9f, 0, -3.0e9f + 4, 4};
    const MaskPlacement mirrored{s, 0, far, INT_MIN, 0, -1, 1, 0, float(INT_MIN), 0};
    EXPECT_FALSE(sprite->CollisionSpriteAlt(mirrored, sprite, mirrored));
    EXPECT_FALSE(sprite->CollisionSprite(mirrored, sprite, mirrored));
    // An origin of a billion and a place of minus one and a half billion: the
    // frame lies at minus two and a half billion, far from the boxes (which
    // a manual box put at minus half a billion).
    Call("sprite_set_offset", {SprCheck12V::Ref(REFTYPE_SPRITE, s), 1000000000, 0});
    const float near[4] = {-5.0e8f, 0, -5.0e8f + 64, 4};
    const MaskPlacement shifted{s, 0, near, -1500000000, 0, 1, 1, 0, -1500000000.0f, 0};
    EXPECT_FALSE(sprite->CollisionSprite(shifted, sprite, shifted));
    EXPECT_FALSE(sprite->CollisionSpriteAlt(shifted, sprite, shifted));
    // The shape tests of a frame whose origin is the most negative integer,
    // put back near the room's origin by a place of minus two billion.
    Call("sprite_set_offset", {SprCheck12V::Ref(REFTYPE_SPRITE, s), INT_MIN, 0});
    const float back[4] = {147483648, 0, 147483648 + 64, 4};
    const MaskPlacement returned{s, 0, back, -2000000000, 0, 1, 1, 0, -2000000000.0f, 0};
    EXPECT_TRUE(sprite->CollisionRectangle(returned, 147483640, 0, 147483700, 3));
    EXPECT_FALSE(sprite->CollisionRectangle(returned, 147483000, 0, 147483100, 3));
    // The same frames where they are: they meet.
    Call("sprite_set_offset", {SprCheck12V::Ref(REFTYPE_SPRITE, s), 0, 0});
    const float here[4] = {100, 0, 104, 4};
    const MaskPlacement placed{s, 0, here, 100, 0, 1, 1, 0, 100, 0};
    EXPECT_TRUE(sprite->CollisionSprite(placed, sprite, placed));
    EXPECT_TRUE(sprite->CollisionSpriteAlt(placed, sprite, placed));
}

// A running room with an instance that shows a sprite.
class SprCheck12Users : public SprCheck12Sprites {
protected:
    void SetUp() override
    {
        SprCheck12Sprites::SetUp();
        Sprite_InstallHooks();
        room = new CRoom();
        g_RunRoom = room;
    }
    void TearDown() override
    {
        Drop();
        g_RunRoom = nullptr;
        delete room;
        SprCheck12Sprites::TearDown();
    }
    // A new instance at (16, 16) showing the sprite at the scale.
    void Show(int32_t sprite, float scale)
    {
        inst = new CInstance(16, 16, 100001, -1, false);
        room->m_active.Append(inst);
        inst->SetSpriteIndex(sprite);
        inst->m_imageXScale = inst->m_imageYScale = scale;
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
    }
    void Drop()
    {
        if (inst == nullptr) return;
        room->m_active.Remove(inst);
        delete inst;
        inst = nullptr;
    }
    // The instance's box as it stands, then as worked out anew.
    std::array<float, 4> Box()
    {
        inst->EnsureBoundingBox(true);
        return {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    }
    std::array<float, 4> FreshBox()
    {
        inst->m_instanceFlags |= INSTANCE_BBOX_DIRTY;
        return Box();
    }
    CRoom* room = nullptr;
    CInstance* inst = nullptr;
};

// A sprite whose frame is opaque only in its top-left w x h pixels.
int32_t SprCheck12Corner(int32_t w, int32_t h)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0u);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) frames[0].At(x, y) = RGBA(0, 200, 0);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    return Sprite_Add(s);
}

// The built-ins that change what an instance's box is made of (the sprite's
// box, size or frames, its nine-slice) have the instances showing the sprite
// take the new box, as sprite_set_bbox does; before, a still instance kept
// the old one, and collided by it, until it moved.
TEST_F(SprCheck12Users, InstancesShowingASpriteTakeTheBoxItsChangesMake)
{
    const auto ref = [](int32_t s) { return SprCheck12V::Ref(REFTYPE_SPRITE, s); };
    const struct {
        const char* what;
        float scale;
        std::function<void(int32_t shown)> change;
    } cases[] = {
        {"sprite_collision_mask", 1,
         [&](int32_t s) { Call("sprite_collision_mask", {ref(s), 0, 2, 0, 0, 1, 1, 1, 0}); }},
        {"sprite_assign", 1, [&](int32_t s) { Call("sprite_assign", {ref(s), ref(SprCheck12Corner(8, 8))}); }},
        {"sprite_merge", 1, [&](int32_t s) { Call("sprite_merge", {ref(s), ref(SprCheck12Corner(8, 8))}); }},
        {"sprite_set_nineslice", 2,
         [&](int32_t s) {
             SprCheck12V nine = Call("sprite_nineslice_create", {});
             CNineSliceObject* o = NineSlice_FromValue(&nine.v);
             ASSERT_NE(o, nullptr);
             o->m_data->left = o->m_data->top = 3;  // the opaque corner within the stretched centre
             o->m_data->right = o->m_data->bottom = 1;
             o->m_data->enabled = true;
             Call("sprite_set_nineslice", {ref(s), nine});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t s = SprCheck12Corner(4, 4);
        Show(s, c.scale);
        const std::array<float, 4> before = Box();
        c.change(s);
        const std::array<float, 4> after = Box(), fresh = FreshBox();
        EXPECT_NE(fresh, before) << "a case whose change leaves the box as it was";
        EXPECT_EQ(after, fresh);
        Drop();
    }
}

}  // namespace
