// The drawing built-ins through the table, as compiled code calls them: the
// "Graphic.." names in their order, the draw colour and alpha, the colour
// helpers, and the sprite draws read back under the offscreen driver (frame
// choice, blend colour and alpha, the draw instance of skeleton sprites).
#include <cstring>

#include "Builtins.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "objects/Instance.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"
#include "sprites/Function_Graphics.h"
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
        g_Render.draw.cullingDisabled = true;
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    }
    void TearDown() override
    {
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        g_Render.draw.cullingDisabled = false;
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
    EXPECT_FLOAT_EQ(GfxReal(CallBuiltin("draw_get_alpha", {})), 63 / 255.0);  // kept as a byte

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
                {Num(double(spr)), Num(-1.0), Num(2.0), Num(2.0), Num(1.0), Num(1.0), Num(0.0), Num(double(0xFFFFFF)),
                 Num(1.0)},
                inst);
    CallBuiltin("draw_sprite_ext",
                {Num(double(spr)), Num(0.0), Num(10.0), Num(2.0), Num(2.0), Num(1.0), Num(0.0), Num(255.0), Num(0.5)},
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

namespace {

TEST_F(GraphicsBuiltinsTest, SubimageRulesOfTheSpriteDraws)
{
    const int32_t spr = MakeSprite(3);  // frames white, green, blue
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->m_imageIndex = 1.7f;
    // -1.000001 lies within the epsilon of -1: the instance's frame (1.7, green).
    CallBuiltin("draw_sprite", {Num(double(spr)), Num(-1.000001), Num(0.0), Num(0.0)}, inst);
    // The reference draws take the floor of the frame for -1 (1, green).
    CallBuiltin("draw_sprite_part",
                {Num(double(spr)), Num(-1.0), Num(0.0), Num(0.0), Num(2.0), Num(2.0), Num(6.0), Num(0.0)}, inst);
    // draw_sprite_pos hands -1 on: the sprite wraps it to its last frame (blue).
    CallBuiltin("draw_sprite_pos",
                {Num(double(spr)), Num(-1.0), Num(12.0), Num(0.0), Num(16.0), Num(0.0), Num(16.0), Num(4.0), Num(12.0),
                 Num(4.0), Num(1.0)},
                inst);
    CallBuiltin("draw_sprite_stretched", {Num(double(spr)), Num(2.0), Num(18.0), Num(0.0), Num(8.0), Num(2.0)}, inst);
    CallBuiltin("draw_sprite_general",
                {Num(double(spr)), Num(0.0), Num(0.0), Num(0.0), Num(4.0), Num(4.0), Num(0.0), Num(10.0), Num(1.0),
                 Num(1.0), Num(0.0), Num(255.0), Num(255.0), Num(255.0), Num(255.0), Num(1.0)},
                inst);
    const auto p = Frame("sprite_subimages");
    EXPECT_EQ(At(p, 1, 1), RGBA(0, 255, 0));
    EXPECT_EQ(At(p, 7, 1), RGBA(0, 255, 0));
    EXPECT_EQ(At(p, 8, 1), RGBA(0, 0, 0));  // the part is 2 wide
    EXPECT_EQ(At(p, 13, 1), RGBA(0, 0, 255));
    EXPECT_EQ(At(p, 25, 1), RGBA(0, 0, 255));  // stretched to 8 wide
    EXPECT_EQ(At(p, 26, 1), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 1, 11), RGBA(255, 0, 0));  // white frame in four red corners
    delete inst;
}

TEST_F(GraphicsBuiltinsTest, ReferenceAndKindRefusals)
{
    const int32_t spr = MakeSprite(1);
    struct Case {
        const char* name;
        std::vector<double> args;
        int32_t kind;
        const char* message;
    };
    const std::vector<double> part = {double(spr + 1), 0, 0, 0, 2, 2, 0, 0};
    const Case cases[] = {
        // The reference is reported first (and the first report stops the game).
        {"draw_sprite_part", part, SPRITE_KIND_BITMAP, "draw_sprite_part argument 1 invalid reference to (sprite)"},
        {"draw_sprite_stretched",
         {double(spr), 0, 0, 0, 4, 4},
         SPRITE_KIND_SKELETON,
         "draw_sprite_stretched: not supported for skeleton based sprites"},
        {"draw_sprite_general",
         {double(spr), 0, 0, 0, 4, 4, 0, 0, 1, 1, 0, 255, 255, 255, 255, 1},
         SPRITE_KIND_VECTOR,
         "draw_sprite_general: not supported for vector sprites"},
        {"draw_sprite_part_ext",
         {double(spr), 0, 0, 0, 4, 4, 0, 0, 1, 1, 255, 1},
         SPRITE_KIND_SKELETON,
         "draw_sprite_part_ext: not supported for skeleton based sprites"},
    };
    for (const Case& c : cases) {
        Sprite_Data(spr)->m_kind = c.kind;
        std::string report = DrawReportOf([&] {
            std::vector<RValue> args;
            for (double a : c.args) args.push_back(Num(a));
            CallBuiltin(c.name, std::move(args));
        });
        EXPECT_EQ(report, c.message) << c.name;
    }
    Sprite_Data(spr)->m_kind = SPRITE_KIND_BITMAP;
    // Tiling needs a running room: without one nothing is drawn or said.
    EXPECT_EQ(DrawReportOf([&] {
                  CallBuiltin("draw_sprite_tiled", {Num(double(spr + 5)), Num(0), Num(0), Num(0)});
              }),
              "");
    const auto p = Frame("sprite_refusals");
    for (uint32_t pixel : p) EXPECT_EQ(pixel, RGBA(0, 0, 0));
}

}  // namespace
