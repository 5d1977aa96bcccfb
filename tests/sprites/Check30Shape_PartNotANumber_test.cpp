// draw_sprite_part and draw_sprite_part_ext given a part whose side is not a
// number: the part names no pixels of the frame, so nothing is drawn, while
// the same draw with a whole part still lays its pixels. A nine-slice sprite
// is refused all the same.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../graphics/DrawReport.h"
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

class Check30Shape_PartNotANumber : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_sprite_part") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Draw_SetAlpha(1);
        g_Render.draw.cullingDisabled = true;
        // 4 x 4: red and green over blue and white.
        SpriteBitmap b(4, 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                b.At(x, y) = y < 2 ? (x < 2 ? RGBA(255, 0, 0) : RGBA(0, 255, 0))
                                   : (x < 2 ? RGBA(0, 0, 255) : RGBA(255, 255, 255));
        std::vector<SpriteBitmap> frames;
        frames.push_back(std::move(b));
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
    // One call with the part (left, top, width, height) drawn at (8, 8) on a cleared target.
    void Draw(const char* name, double left, double top, double width, double height)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        std::vector<double> a = {double(sprite), 0, left, top, width, height, 8, 8};
        if (std::string(name) == "draw_sprite_part_ext") a.insert(a.end(), {1, 1, 0xFFFFFF, 1});
        std::vector<RValue> args;
        for (double v : a) args.push_back(Num(v));
        CallBuiltin(name, std::move(args));
    }
    int Lit()
    {
        int lit = 0;
        for (uint32_t p : Read(target)) lit += (p & 0xFFFFFF) != 0;
        return lit;
    }
    int LitAfter(const char* name, double left, double top, double width, double height)
    {
        Draw(name, left, top, width, height);
        return Lit();
    }
    int32_t sprite = -1;
};

TEST_F(Check30Shape_PartNotANumber, APartWithASideOfNoNumberDrawsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* name : {"draw_sprite_part", "draw_sprite_part_ext"}) {
        // The right half of the frame: 2 x 4 pixels.
        EXPECT_EQ(LitAfter(name, 2, 0, 2, 4), 8) << name;
        EXPECT_EQ(LitAfter(name, nan, 0, 2, 4), 0) << name << " left";
        EXPECT_EQ(LitAfter(name, 2, nan, 2, 4), 0) << name << " top";
        EXPECT_EQ(LitAfter(name, 2, 0, nan, 4), 0) << name << " width";
        EXPECT_EQ(LitAfter(name, 2, 0, 2, nan), 0) << name << " height";
    }
    Sprite_Data(sprite)->m_nineSlice = std::make_shared<CNineSliceData>();
    Sprite_Data(sprite)->m_nineSlice->enabled = true;
    for (const char* name : {"draw_sprite_part", "draw_sprite_part_ext"}) {
        const std::string report = DrawReportOf([&] { Draw(name, nan, 0, 2, 4); });
        EXPECT_EQ(report, "This function can't be used to draw sprites that have nine-slice drawing enabled") << name;
        EXPECT_EQ(Lit(), 0) << name;
    }
}

}  // namespace
