// draw_sprite and draw_sprite_ext given a sprite index that no int32 holds
// (NaN, an infinity, 2^32 and past it, before -2^31): it names no sprite and
// nothing is drawn, as the sprite-reference draws and the sprite asset
// built-ins read it, where it drew the sprite of its low word (sprite 0).
// The integer subimage of the sprite-reference draws past the 32-bit range is
// held at its end, not read by its low word (2^32 - 1 is not the -1 that
// stands for the instance's frame).
#include <limits>
#include <string>
#include <vector>

#include "SurfaceBuiltinTest.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck44Sprites {

using testval::Num;

constexpr uint32_t kCk44DrawBlack = RGBA(0, 0, 0), kCk44DrawGreen = RGBA(0, 255, 0);
constexpr uint32_t kCk44DrawWhite = RGBA(255, 255, 255), kCk44DrawBlue = RGBA(0, 0, 255);

class Ck44SpritesDrawIds : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        Sprite_Init();
        Draw_SetAlpha(1);
        surface = Value("surface_create", {Num(16), Num(16)});
    }
    void TearDown() override
    {
        Sprite_Init();
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        SurfaceBuiltinTest::TearDown();
    }
    double Value(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // The pixel at (5, 5) after the draw on the surface cleared to black.
    uint32_t DrawnAt(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        Value("surface_set_target", {Num(surface)});
        Value("draw_clear_alpha", {Num(0), Num(1)});
        Value(name, std::move(args), self);
        Value("surface_reset_target", {});
        return PackedPixel(surface, 5, 5);
    }
    double surface = -1;
};

TEST_F(Ck44SpritesDrawIds, ASpriteIndexNoInt32HoldsDrawsNothing)
{
    auto* s = new CSprite();
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(16, 16, kCk44DrawGreen);
    s->SetBitmapFrames(std::move(frames), 0, 0);
    ASSERT_EQ(Sprite_Add(s), 0);
    ASSERT_EQ(DrawnAt("draw_sprite", {Num(0), Num(0), Num(0), Num(0)}), kCk44DrawGreen);
    ASSERT_EQ(DrawnAt("draw_sprite_ext", {Num(0), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(-1), Num(1)}),
              kCk44DrawGreen);

    g_ErrorSuppress = true;
    const double inf = std::numeric_limits<double>::infinity();
    for (double id : {4294967296.0, 4294967296.0 * 5, -4294967296.0, std::numeric_limits<double>::quiet_NaN(), inf,
                      -inf}) {
        SCOPED_TRACE(testing::Message() << "sprite " << id);
        EXPECT_EQ(DrawnAt("draw_sprite", {Num(id), Num(0), Num(0), Num(0)}), kCk44DrawBlack);
        EXPECT_EQ(DrawnAt("draw_sprite_ext",
                          {Num(id), Num(0), Num(0), Num(0), Num(1), Num(1), Num(0), Num(-1), Num(1)}),
                  kCk44DrawBlack);
    }
}

TEST_F(Ck44SpritesDrawIds, SubimagesPastTheRangeAreHeld)
{
    // Frames green, white and blue; the instance shows frame 2 (blue).
    auto* s = new CSprite();
    std::vector<SpriteBitmap> frames;
    for (uint32_t c : {kCk44DrawGreen, kCk44DrawWhite, kCk44DrawBlue}) frames.emplace_back(16, 16, c);
    s->SetBitmapFrames(std::move(frames), 0, 0);
    ASSERT_EQ(Sprite_Add(s), 0);
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->m_imageIndex = 2.5f;
    // 2147483647 wraps to frame 1 of 3: white. Read by the low word, 2^32 - 1
    // was -1 (the instance's blue frame) and 2^32 + 2 frame 2 (blue).
    for (double frame : {4294967295.0, 4294967298.0}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const struct {
            const char* name;
            std::vector<double> args;
        } draws[] = {
            {"draw_sprite_part", {0, frame, 0, 0, 16, 16, 0, 0}},
            {"draw_sprite_part_ext", {0, frame, 0, 0, 16, 16, 0, 0, 1, 1, -1, 1}},
            {"draw_sprite_general", {0, frame, 0, 0, 16, 16, 0, 0, 1, 1, 0, -1, -1, -1, -1, 1}},
            {"draw_sprite_stretched", {0, frame, 0, 0, 16, 16}},
            {"draw_sprite_stretched_ext", {0, frame, 0, 0, 16, 16, -1, 1}},
            {"draw_sprite_pos", {0, frame, 0, 0, 16, 0, 16, 16, 0, 16, 1}},
        };
        for (const auto& d : draws) {
            std::vector<RValue> args;
            for (double v : d.args) args.push_back(Num(v));
            EXPECT_EQ(DrawnAt(d.name, std::move(args), inst), kCk44DrawWhite) << d.name;
        }
    }
    EXPECT_EQ(DrawnAt("draw_sprite_part", {Num(0), Num(-1), Num(0), Num(0), Num(16), Num(16), Num(0), Num(0)}, inst),
              kCk44DrawBlue);
    delete inst;
}

}  // namespace Ck44Sprites
