// draw_sprite and draw_sprite_ext given a sprite index that no int32 holds
// (NaN, an infinity, 2^32 and past it, before -2^31): it names no sprite and
// nothing is drawn, as the sprite-reference draws and the sprite asset
// built-ins read it, where it drew the sprite of its low word (sprite 0).
#include <limits>
#include <string>
#include <vector>

#include "SurfaceBuiltinTest.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck44Sprites {

using testval::Num;

constexpr uint32_t kCk44DrawBlack = RGBA(0, 0, 0), kCk44DrawGreen = RGBA(0, 255, 0);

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
    double Value(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // The pixel at (5, 5) after the draw on the surface cleared to black.
    uint32_t DrawnAt(const char* name, std::vector<RValue> args)
    {
        Value("surface_set_target", {Num(surface)});
        Value("draw_clear_alpha", {Num(0), Num(1)});
        Value(name, std::move(args));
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

}  // namespace Ck44Sprites
