// The drawing built-ins through the table, as compiled code calls them: the
// "Graphic.." names in their order, the draw colour and alpha, the colour
// helpers, and the sprite draws read back under the offscreen driver (frame
// choice, blend colour and alpha, the draw instance of skeleton sprites).
#include <cstring>

#include "Builtins.h"
#include "TestValues.h"
#include "GraphicsTestEnv.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "graphics/Function_Graphics.h"
#include "graphics/Graphics_TextureDraw.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

double GfxReal(const RValue& v) { return v.val; }

class GraphicsBuiltinsTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_set_colour") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        g_SpriteCullingDisabled = true;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    }
    void TearDown() override
    {
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        g_SpriteCullingDisabled = false;
        g_DrawCurrentInstance = nullptr;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        RenderTest::TearDown();
    }
    // A sprite of `frames` 4 x 4 frames: frame f is kGfxFrames[f], origin (0, 0).
    int32_t MakeSprite(int32_t frames)
    {
        static constexpr uint32_t kGfxFrames[3] = {RGBA(255, 255, 255), RGBA(0, 255, 0), RGBA(0, 0, 255)};
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(4, 4, kGfxFrames[f % 3]);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

TEST(GraphicNames, AreaHoldsTheRowsInOrder)
{
    const BuiltinArea& area = g_BuiltinAreas[BUILTIN_AREA_GRAPHIC];
    ASSERT_EQ(area.count, 292);
    EXPECT_STREQ(area.names[0], "display_get_width");
    EXPECT_STREQ(area.names[66], "draw_set_color");
    EXPECT_STREQ(area.names[174], "draw_self");
    EXPECT_STREQ(area.names[176], "draw_sprite_ext");
    EXPECT_STREQ(area.names[291], "dbg_slider_int");
}

TEST_F(GraphicsBuiltinsTest, DrawStateAndColourTables)
{
    CallBuiltin("draw_set_colour", {Num(255.0)});
    EXPECT_EQ(GfxReal(CallBuiltin("draw_get_color", {})), 255);
    CallBuiltin("draw_set_color", {Num(65280.0)});
    EXPECT_EQ(Draw_GetColour(), 65280u);
    CallBuiltin("draw_set_alpha", {Num(0.25)});
    EXPECT_DOUBLE_EQ(GfxReal(CallBuiltin("draw_get_alpha", {})), 0.25);

    struct Case {
        double r, g, b, colour;
    };
    const Case cases[] = {{255, 255, 255, 16777215}, {0, 256, 0, 65536}, {1, 2, 3, 1 + 2 * 256 + 3 * 65536}};
    for (const Case& c : cases)
        EXPECT_EQ(GfxReal(CallBuiltin("make_colour_rgb", {Num(c.r), Num(c.g), Num(c.b)})), c.colour) << c.g;
    EXPECT_EQ(GfxReal(CallBuiltin("colour_get_red", {Num(double(0x123456))})), 0x56);
    EXPECT_EQ(GfxReal(CallBuiltin("color_get_green", {Num(double(0x123456))})), 0x34);
    EXPECT_EQ(GfxReal(CallBuiltin("colour_get_blue", {Num(double(0x123456))})), 0x12);
}

TEST_F(GraphicsBuiltinsTest, SpriteExtBlendsAndAlphaAndSubimageMinusOne)
{
    const int32_t spr = MakeSprite(3);
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->m_imageIndex = 1;
    // Subimage -1 draws the instance's frame (green); blend red, alpha 0.5.
    CallBuiltin("draw_sprite_ext",
                {Num(double(spr)), Num(-1.0), Num(2.0), Num(2.0), Num(1.0), Num(1.0), Num(0.0),
                 Num(double(0xFFFFFF)), Num(1.0)},
                inst);
    CallBuiltin("draw_sprite_ext",
                {Num(double(spr)), Num(0.0), Num(10.0), Num(2.0), Num(2.0), Num(1.0), Num(0.0),
                 Num(255.0), Num(0.5)},
                inst);
    // draw_sprite takes the draw alpha.
    CallBuiltin("draw_set_alpha", {Num(0.5)});
    CallBuiltin("draw_sprite", {Num(double(spr)), Num(2.0), Num(20.0), Num(20.0)}, inst);
    const auto p = Frame("draw_sprite_ext");
    EXPECT_EQ(At(p, 3, 3), RGBA(0, 255, 0));
    const uint32_t red = At(p, 12, 3);
    EXPECT_NEAR(static_cast<int>(red & 0xFF), 128, 2);
    EXPECT_EQ(red & 0xFFFF00, 0u);
    EXPECT_EQ(At(p, 18, 3), RGBA(0, 0, 0));  // 8 wide from x 10
    EXPECT_NEAR(static_cast<int>((At(p, 21, 21) >> 16) & 0xFF), 128, 2);
    delete inst;
}

TEST_F(GraphicsBuiltinsTest, DrawSelfAndTheDrawInstance)
{
    const int32_t spr = MakeSprite(2);
    auto* inst = new CInstance(4, 4, 1, -1, false);
    inst->m_spriteIndex = spr;
    inst->m_imageIndex = 1;
    inst->m_imageXScale = 2;
    inst->m_imageBlend = 0xFFFFFF;
    g_DrawCurrentInstance = inst;
    CallBuiltin("draw_self", {}, inst);
    EXPECT_EQ(g_DrawCurrentInstance, nullptr);  // null after, not the previous value

    // draw_sprite_ext puts the previous draw instance back.
    auto* other = new CInstance(0, 0, 2, -1, false);
    g_DrawCurrentInstance = other;
    Draw_SpriteExt(inst, spr, -1, 20, 20, 1, 1, 0, 0xFFFFFFFF, 1);
    EXPECT_EQ(g_DrawCurrentInstance, other);
    const auto p = Frame("draw_self");
    EXPECT_EQ(At(p, 11, 5), RGBA(0, 255, 0));
    EXPECT_EQ(At(p, 12, 5), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 21, 21), RGBA(0, 255, 0));  // -1 took the instance's frame

    // A missing sprite reports and draws nothing; so does a struct as self.
    g_ErrorSuppress = true;
    inst->m_spriteIndex = 99;
    Instance_DrawSelf(inst);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorFlag = false;
    CallBuiltin("draw_sprite", {Num(99.0), Num(0.0), Num(0.0), Num(0.0)});
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorFlag = false;
    RValue structValue;
    RValue_InitUndefined(&structValue);
    ZBObjectBase* plain = RValue_SetNewStruct(&structValue);
    CallBuiltin("draw_self", {}, reinterpret_cast<CInstance*>(plain));
    EXPECT_TRUE(g_ErrorFlag);
    RValue_Release(&structValue);
    delete other;
    delete inst;
}

}  // namespace
