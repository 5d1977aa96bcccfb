// Font files at extreme sizes from outside: a glyph too large for the cache
// texture (a huge size, or a small page size) is rasterised once, not again
// on every lookup of every draw and measure, until the cache is laid out anew;
// metrics beyond the glyph record's 16 bits are held at its bound.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "Builtins.h"
#include "core/Struct.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kCheck8CacheW = 96, kCheck8CacheH = 48;

class TextCheck8GlyphCache : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheck8CacheW, kCheck8CacheH);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_FontTexturePageSize = 1024;
        RenderTest::TearDown();
    }
    // Lit pixels of the text drawn; the face's glyph slot tells which glyph
    // FreeType loaded last.
    int Check8CacheLit(const char* text)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_text", {Num(0), Num(-70), Str(text)});
        GR_Batch_Flush();
        int n = 0;
        for (const uint32_t v : Read(target)) n += (v & 0xFFFFFF) != 0;
        return n;
    }
};

// A 75-point "(" does not fit a 104-pixel cache: it draws nothing, and its
// lookups after the first (measuring, drawing, the SDF passes) leave
// FreeType alone; each used to load and render it again. Switching SDF on
// lays the cells out anew, and the glyph is tried once more.
TEST_F(TextCheck8GlyphCache, AGlyphTooLargeForTheCacheIsRasterisedOnce)
{
    g_FontTexturePageSize = 104;
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(75), Bool(0), Bool(0), Num(32), Num(127)});
    const CFontTX* f = Font_Get(int32_t(uint32_t(font.bits)));
    ASSERT_NE(f, nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    const auto face = static_cast<FT_Face>(f->m_freeType->face);
    const FT_UInt paren = FT_Get_Char_Index(face, '('), other = FT_Get_Char_Index(face, 'A');

    EXPECT_EQ(Check8CacheLit("("), 0);
    EXPECT_EQ(face->glyph->glyph_index, paren);
    ASSERT_EQ(FT_Load_Glyph(face, other, FT_LOAD_DEFAULT), 0);
    EXPECT_EQ(Check8CacheLit("(((("), 0);
    CallBuiltin("string_width", {Str("((((")});
    EXPECT_EQ(face->glyph->glyph_index, other) << "the oversized glyph was rasterised again";
    EXPECT_GT(Check8CacheLit("."), 50) << "the full stop beside it";

    CallBuiltin("font_enable_sdf", {font, Bool(1)});
    ASSERT_EQ(FT_Load_Glyph(face, other, FT_LOAD_DEFAULT), 0);
    EXPECT_EQ(Check8CacheLit("("), 0);
    EXPECT_EQ(face->glyph->glyph_index, paren) << "tried again once the cells were laid out anew";
}

// At 30,000 points a "W" is some 40,000 pixels wide and its advance no
// longer fits the glyph record: it is held at the largest the record takes,
// not wrapped to a negative width that measured the letter as 0.
TEST_F(TextCheck8GlyphCache, MetricsBeyondSixteenBitsAreHeldAtTheBound)
{
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(30000), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CallBuiltin("draw_set_font", {font});
    const double w = CallBuiltin("string_width", {Str("W")}).val, i = CallBuiltin("string_width", {Str("i")}).val;
    EXPECT_EQ(w, 32767);
    EXPECT_GT(i, 10000);
    EXPECT_EQ(CallBuiltin("string_width", {Str("WW")}).val, 2 * 32767);
    RValue info = CallBuiltin("font_get_info", {font});
    RValue glyphs, glyph, v;
    ASSERT_TRUE(JS_GetIndexedProperty(&info, "glyphs", &glyphs));
    ASSERT_TRUE(JS_GetIndexedProperty(&glyphs, "W", &glyph));
    for (const char* name : {"w", "h", "shift"}) {
        ASSERT_TRUE(JS_GetIndexedProperty(&glyph, name, &v)) << name;
        EXPECT_EQ(RValue_AsReal(&v), 32767) << name;
        RValue_Release(&v);
    }
    RValue_Release(&glyph);
    RValue_Release(&glyphs);
    RValue_Release(&info);
}

}  // namespace
