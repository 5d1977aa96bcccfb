// Fonts from font files (DejaVu Sans from the system font folders): glyph
// metrics against FreeType's own, the character range, drawing read back in
// three alignments, and the glyph cache: layout on the first and on a taller
// glyph, least-recently-used eviction, SDF switching, the outline distance
// field and a texture too small for one cell.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <string>

#include "ConsoleCapture.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

constexpr int FW = 256, FH = 64;
constexpr const char* kDejaVu = "DejaVuSans.ttf";

class FreeTypeTest : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Font_FreeAll();
        UseWideTarget(FW, FH);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        g_FontTexturePageSize = 1024;
        RenderTest::TearDown();
    }
    CFontTX* Add(float size, int32_t first = 32, int32_t last = 127)
    {
        const int32_t index = Font_Add(kDejaVu, size, false, false, first, last);
        EXPECT_GE(index, 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        return Font_Get(index);
    }
    // Left and right edges of the lit pixels in rows [y0, y1).
    std::pair<int, int> LitSpan(const std::vector<uint32_t>& p, int y0, int y1)
    {
        int left = FW, right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < FW; ++x)
                if ((p[size_t(y) * FW + x] & 0xFF) > 96) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return {left, right};
    }
};

int32_t FtCeil(FT_Pos v) { return int32_t((v + 63) >> 6); }

TEST_F(FreeTypeTest, GlyphMetricsFollowTheFace)
{
    CFontTX* font = Add(12);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsFreeType());
    EXPECT_STREQ(Font_GetName(0), "__newfont0");
    // The same face opened here directly.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 96, 96), 0);
    for (char c : {'A', 'j', 'W', '1'}) {
        ASSERT_EQ(FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT), 0);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        const FontGlyph* g = font->FindGlyph(uint32_t(c));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->shift, FtCeil(m.horiAdvance)) << c;
        EXPECT_EQ(g->offset, FtCeil(m.horiBearingX)) << c;
        EXPECT_EQ(g->h, FtCeil(face->size->metrics.ascender - m.horiBearingY) + int32_t(face->glyph->bitmap.rows)) << c;
    }
    EXPECT_EQ(font->GetLineHeight(), FtCeil(face->size->metrics.height));
    ASSERT_EQ(FT_Load_Char(face, ' ', FT_LOAD_DEFAULT), 0);
    EXPECT_EQ(font->GetShift(' '), FtCeil(face->glyph->advance.x));
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // The range is kept within 0..255; characters beyond it still draw.
    CFontTX* wide = Add(12, 0, 1000);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->m_first, 0);
    EXPECT_EQ(wide->m_last, 255);
    EXPECT_NE(wide->FindGlyph(0x0416), nullptr);  // a Cyrillic letter
    // A missing file is refused with the lookup's message.
    EXPECT_EQ(Font_Add("no-such-font-file", 12, false, false, 32, 127), -1);
}

TEST_F(FreeTypeTest, ScoreLineInThreeAlignments)
{
    CFontTX* font = Add(14);
    ASSERT_NE(font, nullptr);
    Text_SetFont(0);
    const char* text = "SCORE 0123456789";
    const int32_t width = GR_Text_Width(text, -1);
    EXPECT_GT(width, 100);
    GR_Text_Draw(8, 0, text, -1, -1);
    Text_SetHAlign(1);
    GR_Text_Draw(128, 20, text, -1, -1);
    Text_SetHAlign(2);
    GR_Text_Draw(248, 40, text, -1, -1);
    Text_SetHAlign(0);
    const auto p = Read(target);
    SaveFramePNG("freetype_score", p, FW, FH);
    const auto left = LitSpan(p, 0, 20), centre = LitSpan(p, 20, 40), right = LitSpan(p, 40, 60);
    // Each line is as wide as measured (within the glyphs' side bearings).
    for (const auto& span : {left, centre, right}) EXPECT_NEAR(span.second - span.first + 1, width, 4);
    EXPECT_NEAR(left.first, 8 + font->FindGlyph('S')->offset, 1);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 128, 3);
    EXPECT_NEAR(right.second, 247, 3);
}

TEST_F(FreeTypeTest, CacheLaysOutAgainForATallerGlyph)
{
    CFontTX* font = Add(12);
    ASSERT_NE(font, nullptr);
    GlyphCache& cache = font->m_freeType->cache;
    EXPECT_EQ(cache.cellWidth, -1);
    EXPECT_EQ(cache.rebuilds, 0);
    font->FindGlyph('a');
    EXPECT_EQ(cache.rebuilds, 1);
    const int32_t shortCell = cache.cellHeight;
    font->FindGlyph('a');
    font->FindGlyph('c');  // no taller than 'a'
    EXPECT_EQ(cache.rebuilds, 1);
    font->FindGlyph('g');  // reaches below the baseline
    EXPECT_EQ(cache.rebuilds, 2);
    EXPECT_GT(cache.cellHeight, shortCell);
    // The glyphs of the old layout are rasterised again when next asked for.
    EXPECT_EQ(font->m_glyphs[size_t(font->FindGlyph('a') - font->m_glyphs.data())].x, font->FindGlyph('a')->x);
    EXPECT_NE(font->FindGlyph('a')->x, -1);
}

TEST_F(FreeTypeTest, LeastRecentlyUsedCellIsReused)
{
    g_FontTexturePageSize = 48;
    CFontTX* font = Add(12);
    ASSERT_NE(font, nullptr);
    GlyphCache& cache = font->m_freeType->cache;
    auto record = [&](char c) -> const FontGlyph& {
        for (const FontGlyph& g : font->m_glyphs)
            if (g.character == uint16_t(c)) return g;
        return font->m_glyphs.front();
    };
    auto cached = [&](char c) { return !(record(c).x == -1 && record(c).y == -1); };
    // The cell size settles on the largest digit; then an empty cache of it.
    for (char c = '0'; c <= '9'; ++c) font->FindGlyph(uint32_t(c));
    GlyphCache_Rebuild(font);
    const int32_t cells = cache.cellCount, rebuilds = cache.rebuilds;
    ASSERT_GE(cells, 3);
    ASSERT_LE(cells, 9);
    for (int i = 0; i < cells; ++i) font->FindGlyph(uint32_t('0' + i));
    for (int i = 0; i < cells; ++i) EXPECT_TRUE(cached(char('0' + i))) << i;
    // The texture is full: the next glyph takes the cell used longest ago.
    font->FindGlyph(uint32_t('0' + cells));
    EXPECT_FALSE(cached('0'));
    for (int i = 1; i <= cells; ++i) EXPECT_TRUE(cached(char('0' + i))) << i;
    // Asked for again, '0' is rasterised into the next least recent cell, '1''s.
    const int16_t oneX = record('1').x, oneY = record('1').y;
    font->FindGlyph('0');
    EXPECT_FALSE(cached('1'));
    EXPECT_EQ(record('0').x, oneX);
    EXPECT_EQ(record('0').y, oneY);
    EXPECT_EQ(cache.rebuilds, rebuilds);
    EXPECT_EQ(cache.textureWidth, 48);
}

TEST_F(FreeTypeTest, SDFSwitchingRasterisesAgain)
{
    CFontTX* font = Add(16);
    ASSERT_NE(font, nullptr);
    GlyphCache& cache = font->m_freeType->cache;
    const FontGlyph* a = font->FindGlyph('A');
    const int32_t plainWidth = a->w;
    const int32_t rebuilds = cache.rebuilds;
    // The spread only is recorded while SDF is off.
    font->SetSDFSpread(12);
    EXPECT_EQ(cache.rebuilds, rebuilds);
    EXPECT_EQ(font->m_sdfSpread, 12);
    font->EnableSDF(true);
    EXPECT_EQ(cache.rebuilds, rebuilds + 1);
    EXPECT_EQ(a->x, -1);  // uncached by the new layout
    a = font->FindGlyph('A');
    EXPECT_GT(a->w, plainWidth);  // the distance field reaches beyond the outline
    font->SetSDFSpread(6);
    EXPECT_EQ(cache.rebuilds, rebuilds + 3);  // the glyph's bigger cell, then the new spread
    font->EnableSDF(false);
    a = font->FindGlyph('A');
    EXPECT_EQ(a->w, plainWidth);
}

// The outline mode: the cell holds FreeType's own outline distance field of
// the glyph at the font's spread, not the bitmap one made from a rendering.
TEST_F(FreeTypeTest, DirectSDFIsTheOutlineDistanceField)
{
    CFontTX* font = Add(16);
    ASSERT_NE(font, nullptr);
    GlyphCache& cache = font->m_freeType->cache;
    font->SetSDFSpread(6);
    cache.sdfDirect = true;
    GlyphCache_Rebuild(font);
    const FontGlyph* a = font->FindGlyph('A');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->x, -1);

    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    ASSERT_EQ(FT_Set_Char_Size(face, 0, 16 * 64, 96, 96), 0);
    const FT_Int spread = 6;
    ASSERT_EQ(FT_Property_Set(lib, "sdf", "spread", &spread), 0);
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_DEFAULT), 0);
    ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    const int32_t top = std::max(0, FtCeil(face->size->metrics.ascender - face->glyph->metrics.horiBearingY));
    EXPECT_EQ(a->w, int32_t(b.width));
    EXPECT_EQ(a->h, top + int32_t(b.rows));

    const GRTexture* t = GR_Texture_GetNative(cache.textureId);
    ASSERT_NE(t, nullptr);
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(t->pixels);
    int32_t differing = 0, partial = 0;
    for (uint32_t r = 0; r < b.rows; ++r)
        for (uint32_t x = 0; x < b.width; ++x) {
            const uint32_t p = pixels[size_t(a->y + top + int32_t(r)) * size_t(t->width) + size_t(a->x) + x];
            const uint8_t want = b.buffer[size_t(r) * size_t(b.pitch) + x];
            differing += (p >> 24) != want || (p & 0xFFFFFF) != 0xFFFFFF;
            partial += want > 0 && want < 255;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(partial, int32_t(b.width));  // a field, not a coverage mask
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST_F(FreeTypeTest, GlyphLargerThanTheTextureDrawsNothing)
{
    g_FontTexturePageSize = 8;
    CFontTX* font = Add(24);
    ASSERT_NE(font, nullptr);
    Text_SetFont(0);
    GR_Text_Draw(4, 4, "MW", -1, -1);
    const auto p = Read(target);
    const auto span = LitSpan(p, 0, FH);
    EXPECT_EQ(span.second, -1);
    EXPECT_EQ(font->m_freeType->cache.cellCount, 0);
}

}  // namespace

// A size too large for FreeType is refused with the sizing message, not
// turned into some other size on the way; a NaN size takes FreeType's smallest.
TEST_F(FreeTypeTest, OutOfRangeSizesAreHandledSafely)
{
    ConsoleCapture console;
    EXPECT_EQ(Font_Add(kDejaVu, 1e30f, false, false, 32, 127), -1);
    EXPECT_NE(std::string(console.error.Text()).find("Unable to set font pixel size"), std::string::npos)
        << console.error.Text();
    const int32_t index = Font_Add(kDejaVu, std::nanf(""), false, false, 32, 127);
    ASSERT_GE(index, 0);
    EXPECT_GT(Font_Get(index)->GetShift('W'), 0);
}
