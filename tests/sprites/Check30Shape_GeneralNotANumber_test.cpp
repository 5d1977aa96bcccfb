// draw_sprite_general given a part whose left or top is not a number, also
// turned: nothing is drawn, while a whole part lays its pixels at each angle.
#include <limits>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

class Check30Shape_GeneralNotANumber : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_general") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Draw_SetAlpha(1);
        g_Render.draw.cullingDisabled = true;
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(0, 255, 0));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        sprite = Sprite_Add(s);
    }
    void TearDown() override
    {
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // The pixels lit by the part (left, top, 2, 4) drawn at (16, 16), scaled 2, turned.
    int LitAfter(double left, double top, double angle)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        std::vector<RValue> args;
        for (double v : {double(sprite), 0.0, left, top, 2.0, 4.0, 16.0, 16.0, 2.0, 2.0, angle, double(0xFFFFFF),
                         double(0xFFFFFF), double(0xFFFFFF), double(0xFFFFFF), 1.0})
            args.push_back(Num(v));
        CallBuiltin("draw_sprite_general", std::move(args));
        int lit = 0;
        for (uint32_t p : Read(target)) lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
    int32_t sprite = -1;
};

TEST_F(Check30Shape_GeneralNotANumber, ATurnedPartWithAStartOfNoNumberDrawsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double angle : {0.0, 90.0, 180.0}) {
        EXPECT_EQ(LitAfter(2, 0, angle), 32) << angle;  // 4 x 8 pixels
        EXPECT_EQ(LitAfter(nan, 0, angle), 0) << angle << " left";
        EXPECT_EQ(LitAfter(2, nan, angle), 0) << angle << " top";
    }
}

}  // namespace
