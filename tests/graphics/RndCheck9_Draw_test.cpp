// Sprite and primitive drawing built-ins called through the table with the
// values game code may pass (NaN, huge and negative numbers), checked by the
// pixels they leave on the target.
#include <limits>
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace rnd_check9_draw_test {

using builtincalls::Reported;
using testval::Num;

constexpr double kRndCheck9NaN = std::numeric_limits<double>::quiet_NaN();

class RndCheck9DrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (m_sprite >= 0) Sprite_Delete(m_sprite);
        Draw_SetColour(0);
        Draw_SetAlpha(1);
        RenderTest::TearDown();
    }
    // A 4 x 4 sprite of opaque white, made at run time.
    int32_t WhiteSprite()
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 0, 0);
        m_sprite = Sprite_Add(sprite);
        return m_sprite;
    }
    ConsoleCapture capture;
    int32_t m_sprite = -1;
};

// A NaN alpha draws nothing, whatever the blend colour: a white draw (whose
// corner colours are cached by alpha) no longer takes the alpha of the white
// draw before it.
TEST_F(RndCheck9DrawTest, ANaNAlphaDrawsNothingWhiteOrNot)
{
    const int32_t s = WhiteSprite();
    const uint32_t back = RGBA(0, 0, 0);
    struct Call {
        const char* name;
        std::vector<double> args;  // the alpha last
    };
    const Call calls[] = {
        {"draw_sprite_ext", {double(s), 0, 4, 4, 1, 1, 0}},
        {"draw_sprite_stretched_ext", {double(s), 0, 4, 4, 4, 4}},
        {"draw_sprite_general", {double(s), 0, 0, 0, 4, 4, 4, 4, 1, 1, 0}},
    };
    for (const Call& c : calls) {
        const bool general = c.args.size() == 11;
        for (double colour : {double(0xFFFFFF), double(0x0000FF)}) {
            for (double before : {1.0, 0.5}) {
                SCOPED_TRACE(testing::Message() << c.name << " colour " << colour << " after alpha " << before);
                auto args = [&](double alpha) {
                    std::vector<RValue> out;
                    for (double a : c.args) out.push_back(Num(a));
                    for (int32_t k = 0; k < (general ? 4 : 1); ++k) out.push_back(Num(colour));
                    out.push_back(Num(alpha));
                    return out;
                };
                GR_Clear(back, 1.0f, 3);
                CallBuiltin(c.name, args(before));
                ASSERT_NE(Pixel(5, 5), back);
                GR_Clear(back, 1.0f, 3);
                CallBuiltin(c.name, args(kRndCheck9NaN));
                EXPECT_EQ(Pixel(5, 5), back) << std::hex << Pixel(5, 5);
            }
        }
    }
    Reported(capture, "");
}

}  // namespace rnd_check9_draw_test
