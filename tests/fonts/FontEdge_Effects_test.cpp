// Distance-field text from a font file, switched on and styled through the
// built-ins as game code does (font_enable_sdf, font_enable_effects) and read
// back: the core in its colour at the text's place and the drop shadow in its
// colour at the shadow offset, which the transformed draws scale and turn
// with the text; effects and SDF switched off again draw plain text.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kEdgeFxW = 128, kEdgeFxH = 96;

// Left, top, right and bottom of the pixels whose channel (shift 0 red, 8
// green, 16 blue) is above half; right -1 when there are none.
std::array<int, 4> FontEdgeFx_Box(const std::vector<uint32_t>& p, int shift)
{
    std::array<int, 4> b{kEdgeFxW, kEdgeFxH, -1, -1};
    for (int y = 0; y < kEdgeFxH; ++y)
        for (int x = 0; x < kEdgeFxW; ++x)
            if (((p[size_t(y) * kEdgeFxW + x] >> shift) & 0xFF) > 128) {
                b[0] = std::min(b[0], x);
                b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x);
                b[3] = std::max(b[3], y);
            }
    return b;
}

class FontEdgeEffects : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_text") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_RESOURCE);
        }
        Font_FreeAll();
        UseWideTarget(kEdgeFxW, kEdgeFxH);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        RenderTest::TearDown();
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, kEdgeFxW, kEdgeFxH);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
};

TEST_F(FontEdgeEffects, DropShadowFollowsEachDrawAndSwitchesOff)
{
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(16), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    CallBuiltin("font_enable_sdf", {font, Bool(1)});
    EXPECT_EQ(CallBuiltin("font_get_sdf_enabled", {font}).val, 1);
    // A green core and a red shadow 6 right and 4 down.
    RValue settings;
    ZBObjectBase* s = RValue_SetNewStruct(&settings);
    s->AddBool("dropShadowEnable", true, PROP_DEFAULT);
    s->AddReal("dropShadowOffsetX", 6, PROP_DEFAULT);
    s->AddReal("dropShadowOffsetY", 4, PROP_DEFAULT);
    s->AddReal("dropShadowColour", 0x0000FF, PROP_DEFAULT);
    s->AddReal("coreColor", 0x00FF00, PROP_DEFAULT);
    CallBuiltin("font_enable_effects", {font, Bool(1), settings});
    RValue_Release(&settings);

    const RValue white = Num(0xFFFFFF);
    struct Case {
        const char* what;
        const char* builtin;
        std::vector<RValue> args;
        int dx, dy;  // where the shadow lies from the core
    };
    const Case cases[] = {
        {"draw_text", "draw_text", {Num(20), Num(20), Str("HI")}, 6, 4},
        {"draw_text_ext, two lines", "draw_text_ext", {Num(20), Num(20), Str("H\nI"), Num(20), Num(-1)}, 6, 4},
        {"draw_text_colour", "draw_text_colour", {Num(20), Num(20), Str("HI"), white, white, white, white, Num(1)}, 6, 4},
        // The offset is scaled by the text's scales and turned with it.
        {"draw_text_transformed x2", "draw_text_transformed", {Num(20), Num(20), Str("HI"), Num(2), Num(1), Num(0)}, 12, 4},
        {"draw_text_transformed turned", "draw_text_transformed", {Num(40), Num(70), Str("HI"), Num(2), Num(1), Num(90)}, 4, -12},
        {"draw_text_transformed_colour turned", "draw_text_transformed_colour",
         {Num(40), Num(70), Str("HI"), Num(2), Num(1), Num(90), white, white, white, white, Num(1)}, 4, -12},
    };
    for (const Case& c : cases) {
        CallBuiltin(c.builtin, c.args);
        const std::vector<uint32_t> p = Frame((std::string("fontedge_shadow_") + c.builtin).c_str());
        const auto core = FontEdgeFx_Box(p, 8), shadow = FontEdgeFx_Box(p, 0);
        ASSERT_GE(core[2], 0) << c.what << ": no core drawn";
        ASSERT_GE(shadow[2], 0) << c.what << ": no shadow drawn";
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(shadow[k] - core[k], k % 2 == 0 ? c.dx : c.dy, 1) << c.what << " edge " << k;
        // The core is green only, the shadow red only: nothing blue.
        EXPECT_EQ(FontEdgeFx_Box(p, 16)[2], -1) << c.what;
    }

    // Effects off (two arguments keep the settings): the plain SDF text in the draw colour, no shadow.
    CallBuiltin("font_enable_effects", {font, Bool(0)});
    CallBuiltin("draw_text", {Num(20), Num(20), Str("HI")});
    std::vector<uint32_t> p = Frame("fontedge_shadow_off");
    const auto sdfRed = FontEdgeFx_Box(p, 0), sdfGreen = FontEdgeFx_Box(p, 8);
    EXPECT_EQ(sdfRed, sdfGreen);
    EXPECT_GE(sdfRed[2], 0);
    EXPECT_EQ(Font_Get(int32_t(uint32_t(font.bits)))->m_effects.dropShadowOffsetX, 6);
    // SDF off: the glyphs rasterised again as coverage, in the same place.
    CallBuiltin("font_enable_sdf", {font, Bool(0)});
    EXPECT_EQ(CallBuiltin("font_get_sdf_enabled", {font}).val, 0);
    CallBuiltin("draw_text", {Num(20), Num(20), Str("HI")});
    p = Frame("fontedge_shadow_plain");
    const auto plain = FontEdgeFx_Box(p, 0);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(plain[k], sdfRed[k], 1) << "edge " << k;
    // With effects on again but SDF off there is no shadow pass.
    CallBuiltin("font_enable_effects", {font, Bool(1)});
    CallBuiltin("draw_text", {Num(20), Num(20), Str("HI")});
    p = Frame("fontedge_shadow_nosdf");
    EXPECT_EQ(FontEdgeFx_Box(p, 0), plain);
    EXPECT_EQ(FontEdgeFx_Box(p, 8), plain);
}

}  // namespace
