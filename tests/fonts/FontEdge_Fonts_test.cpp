// Fonts made and dropped from outside, through the built-ins: sprite fonts
// over mapping strings with repeats, broken UTF-8 and more characters than
// frames; a font file that is not there; deleting the current draw font with
// its glyphs still waiting in the batch; a font file's multi-byte and missing
// characters measured, what font_get_info and font_cache_glyph tell of its
// glyphs before and after drawing, and its glyph cache overflowing within one
// draw.
#include <cstdlib>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kEdgeFontsW = 160, kEdgeFontsH = 48;
constexpr const char* kEdgeFontsFace = "DejaVuSans.ttf";

class FontEdgeFonts : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kEdgeFontsW, kEdgeFontsH);
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_FontTexturePageSize = 1024;
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;
    // frames of 8 x 8 in white.
    int32_t Frames(int32_t count)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < count; ++f) bitmaps.emplace_back(8, 8, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    RValue AddFace(double size)
    {
        const RValue font = CallBuiltin("font_add", {Str(kEdgeFontsFace), Num(size), Bool(0), Bool(0), Num(32), Num(127)});
        EXPECT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        return font;
    }
    static double Width(const char* text) { return CallBuiltin("string_width", {Str(text)}).val; }
    std::vector<uint32_t> Frame(const char* name)
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, kEdgeFontsW, kEdgeFontsH);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
    // Lit pixels in rows [y0, y1).
    static int Lit(const std::vector<uint32_t>& p, int y0, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kEdgeFontsW; ++x) n += (p[size_t(y) * kEdgeFontsW + x] & 0xFF) > 96;
        return n;
    }
    static double Member(const RValue& s, const char* name)
    {
        RValue v;
        EXPECT_TRUE(JS_GetIndexedProperty(&s, name, &v)) << name;
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    }
};

TEST_F(FontEdgeFonts, SpriteMappingsOfAnyText)
{
    const int32_t three = Frames(3);
    struct Case {
        const char* what;
        const char* mapping;
        double last;   // first (32, the added space) + glyph count
        const char* measured;
        double width;  // of the measured text
    };
    const Case cases[] = {
        {"a repeated character", "AAB", 36, "AB", 16},
        {"more characters than frames", "ABCDE", 36, "ABCDE", 24},
        {"the space within the frames", "A B", 35, "A B", 24},
        {"a sequence cut short", "A\xE2\x82", 35, "A", 8},
        {"a lone lead byte", "\xC3", 34, "AB", 0},
        {"characters past U+FFFF", "\xF0\x9F\x98\x80" "A", 35, "A", 8},
        {"an empty mapping: the space only", "", 33, "AB", 0},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        const RValue font = CallBuiltin("font_add_sprite_ext", {Num(three), Str(c.mapping), Bool(0), Num(0)});
        ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << c.what;
        EXPECT_EQ(CallBuiltin("font_get_first", {font}).val, 32) << c.what;
        EXPECT_EQ(CallBuiltin("font_get_last", {font}).val, c.last) << c.what;
        CallBuiltin("draw_set_font", {font});
        EXPECT_EQ(Width(c.measured), c.width) << c.what;
        EXPECT_EQ(CallBuiltin("string_height", {Str(c.measured)}).val, 8) << c.what;
        // Every glyph answers in font_get_info under its character with its frame.
        RValue info = CallBuiltin("font_get_info", {font});
        RValue glyphs;
        ASSERT_TRUE(JS_GetIndexedProperty(&info, "glyphs", &glyphs)) << c.what;
        RValue space;
        ASSERT_TRUE(JS_GetIndexedProperty(&glyphs, " ", &space)) << c.what;
        EXPECT_LE(Member(space, "char"), 3) << c.what;
        RValue_Release(&space);
        RValue_Release(&glyphs);
        RValue_Release(&info);
        // Drawn in each way without fault or message.
        const RValue white = Num(0xFFFFFF);
        CallBuiltin("draw_text", {Num(0), Num(0), Str(c.mapping)});
        CallBuiltin("draw_text_colour", {Num(0), Num(10), Str(c.mapping), white, white, white, white, Num(1)});
        CallBuiltin("draw_text_transformed", {Num(0), Num(20), Str(c.mapping), Num(2), Num(1), Num(30)});
        CallBuiltin("draw_text_transformed_colour",
                    {Num(0), Num(30), Str(c.mapping), Num(1), Num(2), Num(-30), white, white, white, white, Num(1)});
        GR_Batch_Flush();
        EXPECT_STREQ(console.error.Text(), "") << c.what;
    }
}

TEST_F(FontEdgeFonts, DeletingTheCurrentFontFallsBackToTheBuiltIn)
{
    // A font file that is not there: -1, a line naming it, the table as it was.
    {
        ConsoleCapture console;
        const RValue none = CallBuiltin("font_add", {Str("no-such-face.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
        EXPECT_EQ(int32_t(uint32_t(none.bits)), -1);
        EXPECT_NE(std::string(console.error.Text()).find("FreeType :: unable to find font file no-such-face.ttf"),
                  std::string::npos)
            << console.error.Text();
        EXPECT_EQ(Font_Count(), 0);
    }
    CallBuiltin("draw_set_font", {Num(-1)});
    const double builtIn = Width("Hello");
    const RValue font = AddFace(14);
    const int32_t index = int32_t(uint32_t(font.bits));
    CallBuiltin("draw_set_font", {font});
    const double own = Width("Hello");
    ASSERT_NE(own, builtIn);
    // The font's glyphs wait in the batch when the font and its cache texture go.
    CallBuiltin("draw_text", {Num(2), Num(2), Str("Hello")});
    EXPECT_EQ(CallBuiltin("font_delete", {font}).val, 1);
    EXPECT_EQ(CallBuiltin("font_exists", {font}).val, 0);
    // The current font still names the slot, which now draws and measures with the built-in font.
    EXPECT_EQ(uint32_t(CallBuiltin("draw_get_font", {}).bits), uint32_t(index));
    EXPECT_EQ(Width("Hello"), builtIn);
    CallBuiltin("draw_text", {Num(2), Num(26), Str("Hello")});
    const std::vector<uint32_t> p = Frame("fontedge_deleted_current");
    EXPECT_GT(Lit(p, 0, 22), 40);   // drawn before the font went
    EXPECT_GT(Lit(p, 24, 48), 40);  // the built-in font's
    // Asking the deleted font about itself answers nothing and reports nothing.
    const std::string reported = ReportedScriptError([&] {
        const RValue info = CallBuiltin("font_get_info", {font});
        EXPECT_EQ(info.kind & KIND_MASK, uint32_t(VALUE_UNDEFINED));
    });
    EXPECT_EQ(reported, "");
}

TEST_F(FontEdgeFonts, AFontFilesGlyphsMeasuredCachedAndOverflowing)
{
    const RValue font = AddFace(12);
    CallBuiltin("draw_set_font", {font});
    const CFontTX* f = Font_Get(int32_t(uint32_t(font.bits)));
    // Multi-byte characters of the face measure with their own advance.
    EXPECT_EQ(Width("\xD0\x96"), f->FindGlyph(0x416)->shift);
    EXPECT_EQ(Width("A\xC3\xA9"), f->FindGlyph('A')->shift + f->FindGlyph(0xE9)->shift);
    // Characters the face lacks, and those past U+FFFF, take the U+25AF glyph's.
    const double box = Width("\xE2\x96\xAF");
    EXPECT_GT(box, 0);
    EXPECT_EQ(Width("\xEE\x80\x80"), box);
    EXPECT_EQ(Width("\xF0\x9F\x98\x80"), box);
    const double line = CallBuiltin("string_height", {Str("A")}).val;
    EXPECT_EQ(CallBuiltin("string_height", {Str("\xF0\x9F\x98\x80\n\xD0\x96")}).val, 2 * line);

    // Before drawing, "A" has no place on the cache texture; after, both built-ins give its cell.
    auto glyphA = [&](const RValue& info, const char* field) {
        RValue glyphs, a;
        EXPECT_TRUE(JS_GetIndexedProperty(&info, "glyphs", &glyphs));
        EXPECT_TRUE(JS_GetIndexedProperty(&glyphs, "A", &a));
        const double v = Member(a, field);
        RValue_Release(&a);
        RValue_Release(&glyphs);
        return v;
    };
    RValue before = CallBuiltin("font_get_info", {font});
    EXPECT_EQ(glyphA(before, "x"), -1);
    EXPECT_EQ(glyphA(before, "y"), -1);
    EXPECT_EQ(glyphA(before, "char"), 'A');
    RValue_Release(&before);
    CallBuiltin("draw_text", {Num(0), Num(0), Str("A")});
    RValue cell = CallBuiltin("font_cache_glyph", {font, Num('A')});
    const double x = Member(cell, "x"), y = Member(cell, "y");
    RValue_Release(&cell);
    EXPECT_GE(x, 2);  // inside the cell padding
    EXPECT_GE(y, 2);
    RValue info = CallBuiltin("font_get_info", {font});
    EXPECT_EQ(glyphA(info, "x"), x);
    EXPECT_EQ(glyphA(info, "y"), y);
    EXPECT_EQ(glyphA(info, "w"), f->FindGlyph('A')->w);
    EXPECT_EQ(Member(info, "freetype"), 1);
    EXPECT_EQ(Member(info, "spriteIndex"), -1);
    EXPECT_EQ(Member(info, "size"), 12);
    EXPECT_EQ(Member(info, "texture"), f->m_ownTexture);
    RValue name;
    ASSERT_TRUE(JS_GetIndexedProperty(&info, "name", &name));
    EXPECT_STREQ(RValue_GetText(&name), kEdgeFontsFace);
    RValue_Release(&name);
    RValue_Release(&info);
    // Two fonts of the same face, one with a cache too small for a line.
    Font_FreeAll();
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);

    const char* text = "ABCDEFGHIJKLMNOP";
    const RValue white = Num(0xFFFFFF);
    auto drawAll = [&](const RValue& face) {
        CallBuiltin("draw_set_font", {face});
        CallBuiltin("draw_text", {Num(0), Num(0), Str(text)});
        CallBuiltin("draw_text_colour", {Num(0), Num(12), Str(text), white, white, white, white, Num(1)});
        CallBuiltin("draw_text_transformed", {Num(0), Num(24), Str(text), Num(1), Num(1), Num(0)});
        CallBuiltin("draw_text_transformed", {Num(0), Num(36), Str(text), Num(1), Num(1), Num(0.5)});
    };
    drawAll(AddFace(9));
    const std::vector<uint32_t> roomy = Frame("fontedge_cache_roomy");
    EXPECT_GT(Lit(roomy, 0, kEdgeFontsH), 400);
    // A cache texture of a few cells: every line needs more glyphs than it holds.
    g_FontTexturePageSize = 32;
    const RValue small = AddFace(9);
    drawAll(small);
    const std::vector<uint32_t> tight = Frame("fontedge_cache_tight");
    const GlyphCache& cache = Font_Get(int32_t(uint32_t(small.bits)))->m_freeType->cache;
    EXPECT_EQ(cache.textureWidth, 32);
    EXPECT_LT(cache.cellCount, 16);
    // The same pixels; the turned line's filtering may round a channel the
    // other way at another texture size.
    int differing = 0;
    for (size_t i = 0; i < tight.size(); ++i) {
        const int tolerance = i / kEdgeFontsW >= 36 ? 2 : 0;
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((tight[i] >> shift) & 0xFF) - int((roomy[i] >> shift) & 0xFF)) > tolerance) {
                ++differing;
                break;
            }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
