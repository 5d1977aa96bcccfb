// A precise vector sprite whose masks have no pixels (0 wide or 0 high): no
// shape test meets it, as no point or instance test does; the empty masks
// are masks with nothing set, not "no mask" (which lets the box decide).
#include <cmath>
#include <string>
#include <vector>

#include "CollisionGameTest.h"
#include "Builtins.h"
#include "Pack_Vector.h"
#include "SpriteTest.h"
#include "core/Code_Function.h"
#include "objects/CollisionTree.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Collision.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

struct Check31VecEmptyMaskGame : CollisionGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        StartCollisionGame({ObjectDef{"shape"}, ObjectDef{"probe"}});
    }
    // True when the built-in found an instance (or answered true).
    bool Hit(const char* name, std::vector<double> args, CInstance* self)
    {
        RValue result = CallBuiltinOnNumbers(name, args, self);
        const bool number = (result.kind & KIND_MASK) == VALUE_NUMBER;
        const bool hit = number ? result.val != 0 && result.val != -4 : (result.kind & KIND_MASK) != VALUE_UNDEFINED;
        RValue_Release(&result);
        return hit;
    }
    int32_t AddVector(int32_t maskWidth, int32_t maskHeight, bool fullMask)
    {
        PackVector v = spritetest::TriangleVector(7, 1);  // bounds 0..32 x 0..16
        v.maskWidth = maskWidth;
        v.maskHeight = maskHeight;
        // One run-length byte per pixel: set, a run of 1.
        v.masks.push_back(std::vector<uint8_t>(fullMask ? size_t(maskWidth) * size_t(maskHeight) : 0, 0x80));
        std::vector<uint8_t> block;
        std::string error;
        EXPECT_TRUE(Pack_VectorBlock(v, block, &error)) << error;
        auto* s = new CSprite();
        s->m_name = "spr_vector_mask";
        EXPECT_TRUE(s->LoadVectorData(block.data(), block.size(), 0, 0));
        return Sprite_Add(s);
    }
};

TEST_F(Check31VecEmptyMaskGame, MasksOfNoPixelsMeetNoShape)
{
    struct Case {
        int32_t w, h;
        bool full, hit;
    } cases[] = {{0, 0, false, false}, {8, 0, false, false}, {0, 8, false, false}, {8, 8, true, true}};
    SpriteBitmap pixel(1, 1);
    pixel.At(0, 0) = 0xFFFFFFFFu;
    std::vector<SpriteBitmap> frames;
    frames.push_back(std::move(pixel));
    auto* dot = new CSprite();
    dot->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t dotIndex = Sprite_Add(dot);
    CInstance* probe = Create(1, 0, 0);
    probe->SetSpriteIndex(dotIndex);
    for (const Case& c : cases) {
        const int32_t sprite = AddVector(c.w, c.h, c.full);
        ASSERT_EQ(Sprite_Data(sprite)->m_collisionKind, 1);
        CInstance* shape = Create(0, 100, 100);
        shape->SetSpriteIndex(sprite);
        const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h);
        EXPECT_EQ(Hit("collision_rectangle", {100, 100, 120, 110, 0, 1, 0}, probe), c.hit) << what;
        EXPECT_EQ(Hit("collision_line", {100, 100, 120, 110, 0, 1, 0}, probe), c.hit) << what;
        EXPECT_EQ(Hit("collision_ellipse", {100, 100, 120, 110, 0, 1, 0}, probe), c.hit) << what;
        EXPECT_EQ(Hit("collision_point", {101, 101, 0, 1, 0}, probe), c.hit) << what;
        EXPECT_EQ(Hit("place_meeting", {101, 101, 0}, probe), c.hit) << what;
        // The box alone (not precise) still meets it.
        EXPECT_TRUE(Hit("collision_rectangle", {100, 100, 120, 110, 0, 0, 0}, probe)) << what;
        shape->SetSpriteIndex(-1);
        shape->SetPosition(-1000, -1000);
    }
}

}  // namespace
