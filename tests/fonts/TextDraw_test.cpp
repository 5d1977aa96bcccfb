// Text drawn and read back under the offscreen driver: a sprite font laid out
// like the game's (59 frames of 8 x 8 from " " to "Z"), a texture font with a
// fixed advance, alignment, wrapping, scaling, rotation and the high-score
// table. Each frame is also written under frames/ to look at.
#include <cmath>
#include <string>

#include "WideTarget.h"
#include "data/Header.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextLayout.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "services/HighScore.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

constexpr int TW = 256, TH = 96;

// The colour frame f of the glyph sprite is filled with.
uint32_t GlyphColour(int32_t f) { return RGBA(uint32_t(40 + f * 3), uint32_t(250 - f * 4), uint32_t((f * 37) & 0xFF)); }

// The characters of the game's font, one per frame.
std::string GameGlyphs()
{
    std::string s;
    for (char c = ' '; c <= 'Z'; ++c) s += c;
    return s;
}

class TextDrawTest : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        Sprite_Init();
        Font_FreeAll();
        g_Render.draw.cullingDisabled = true;
        UseWideTarget(TW, TH);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_Render.draw.cornerId = false;
        RenderTest::TearDown();
    }
    // A sprite of frames w x h, frame f filled with GlyphColour(f).
    int32_t GlyphSprite(int32_t frames, int32_t w, int32_t h)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(w, h, GlyphColour(f));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    // The game's font: font_add_sprite_ext over 59 frames of 8 x 8, not proportional, separation 0.
    int32_t GameFont()
    {
        const int32_t font = Font_AddSpriteExt(GlyphSprite(59, 8, 8), GameGlyphs().c_str(), false, 0);
        Text_SetFont(font);
        return font;
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, TW, TH);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * TW + x]; }
    // The frame of a character in the game's font.
    static int32_t FrameOf(char c) { return c - ' '; }
    // Checks that each character of text that has a glyph fills its cell of
    // the grid: cell k starts at x0 + k x step (no advance for characters
    // without glyph), size x size pixels.
    static void ExpectGrid(const std::vector<uint32_t>& p, const std::string& text, int x0, int y0, int step, int size)
    {
        int k = 0;
        for (char c : text) {
            if (c == '[' || c == ']') continue;  // no glyph, no advance
            const int x = x0 + k * step;
            const uint32_t want = c == ' ' ? RGBA(0, 0, 0) : GlyphColour(FrameOf(c));
            EXPECT_EQ(At(p, x, y0), want) << "'" << c << "' top-left of cell " << k;
            EXPECT_EQ(At(p, x + size - 1, y0 + size - 1), want) << "'" << c << "' bottom-right of cell " << k;
            ++k;
        }
        // Nothing beyond the last cell, nothing above the line.
        EXPECT_EQ(At(p, x0 + k * step, y0 + 1), RGBA(0, 0, 0));
        if (y0 > 0) {
            EXPECT_EQ(At(p, x0 + 1, y0 - 1), RGBA(0, 0, 0));
        }
    }
};

TEST_F(TextDrawTest, GameFontLinesSitOnTheEightPixelGrid)
{
    const int32_t font = GameFont();
    ASSERT_GE(font, 0);
    EXPECT_EQ(GR_Text_Width("CONTINUE [3] ?", -1), 12 * 8);  // "[" and "]" take no room
    EXPECT_EQ(GR_Text_Height("A\nB", -1, -1), 16);
    const std::string score = "SCORE 0001250", cont = "CONTINUE [3] ?";
    GR_Text_Draw(3, 2, score.c_str(), -1, -1);
    GR_Text_Draw(3, 12, cont.c_str(), -1, -1);
    // x 1.5 in GUI space: 12-pixel cells.
    GR_Text_DrawTransformed(3, 30, score.c_str(), -1, -1, 1.5f, 1.5f, 0);
    GR_Text_DrawTransformed(3, 50, cont.c_str(), -1, -1, 1.5f, 1.5f, 0);
    const auto p = Frame("game_font_x1_x15");
    ExpectGrid(p, score, 3, 2, 8, 8);
    ExpectGrid(p, cont, 3, 12, 8, 8);
    ExpectGrid(p, score, 3, 30, 12, 12);
    ExpectGrid(p, cont, 3, 50, 12, 12);
}

TEST_F(TextDrawTest, GameFontAlignmentsAndColourAlpha)
{
    GameFont();
    // Centred at 128: "SCORE 0" is 56 wide, so it starts at 100.
    Text_SetHAlign(1);
    GR_Text_Draw(128, 4, "SCORE 0", -1, -1);
    Text_SetHAlign(2);
    GR_Text_Draw(250, 20, "HI", -1, -1);
    Text_SetHAlign(0);
    Text_SetVAlign(2);
    GR_Text_Draw(10, 60, "AB", -1, -1);  // bottom: the line ends at 60
    Text_SetVAlign(0);
    // The gradient's alpha is its own, not the draw alpha.
    Draw_SetAlpha(0.0f);
    GR_Text_DrawColour(10, 70, "A", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
    GR_Text_Draw(30, 70, "A", -1, -1);
    Draw_SetAlpha(1.0f);
    const auto p = Frame("game_font_align");
    ExpectGrid(p, "SCORE 0", 100, 4, 8, 8);
    ExpectGrid(p, "HI", 234, 20, 8, 8);
    ExpectGrid(p, "AB", 10, 52, 8, 8);
    EXPECT_EQ(At(p, 12, 72), GlyphColour(FrameOf('A')));
    EXPECT_EQ(At(p, 32, 72), RGBA(0, 0, 0));
}

TEST_F(TextDrawTest, MiddleAlignmentOfTwoLines)
{
    // Two lines of a font 15 high: draw_text moves them up by 7 + 7, draw_text_colour by 15.
    Text_SetFont(Font_AddSpriteExt(GlyphSprite(2, 8, 15), "AB", false, 0));
    Text_SetVAlign(1);
    GR_Text_Draw(10, 40, "A\nA", -1, -1);
    GR_Text_DrawColour(40, 40, "A\nA", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1);
    const auto p = Frame("middle_two_lines");
    EXPECT_EQ(At(p, 12, 40 - 14), GlyphColour(0));
    EXPECT_EQ(At(p, 12, 40 - 15), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 42, 40 - 15), GlyphColour(0));
    EXPECT_EQ(At(p, 42, 40 - 16), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 12, 40 + 15), GlyphColour(0));  // the second line's last row
    EXPECT_EQ(At(p, 12, 40 + 16), RGBA(0, 0, 0));
}

TEST_F(TextDrawTest, HighScoreRowsStepDownTheTable)
{
    GameFont();
    HighScore_Clear();
    HighScore_Add("A", 7);
    HighScore_Draw(0, 0, 200, 95);
    const auto p = Frame("highscore");
    for (int row = 0; row < 10; ++row) {
        const int y = row * 9;
        // Scores right-aligned at 200, one 8-pixel digit each.
        EXPECT_EQ(At(p, 192, y + 1), GlyphColour(FrameOf(row == 0 ? '7' : '0'))) << row;
        EXPECT_EQ(At(p, 191, y + 1), RGBA(0, 0, 0)) << row;
        // The names start at 0: "A", then "<nobody>" whose lower-case letters have no glyph.
        EXPECT_EQ(At(p, 1, y + 1), GlyphColour(FrameOf(row == 0 ? 'A' : '<'))) << row;
    }
    HighScore_Clear();
}

TEST_F(TextDrawTest, BuiltInFontsDrawWithoutAFontSet)
{
    // The debug font for older data, the embedded font for version-2 data:
    // monospace glyphs from the built-in sheet, drawn where the pen is.
    const bool version2 = g_GameHeader.version2;
    for (bool v2 : {false, true}) {
        g_GameHeader.version2 = v2;
        Text_Shutdown();
        Draw_SetColour(0xFFFFFF);
        const CFontTX* font = Text_EnsureDefaultFont();
        EXPECT_STREQ(font->m_name, v2 ? "Ostrel Mono" : "debug");
        EXPECT_EQ(font->m_first, 32);
        EXPECT_EQ(font->m_last, v2 ? 127 : 136);
        EXPECT_NE(font->GetPageEntry(), nullptr);
        const int32_t shift = font->GetShift('H');
        EXPECT_EQ(GR_Text_Width("HHHH", -1), 4 * shift);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        GR_Text_Draw(20, 20, "H", -1, -1);
        const auto p = Frame(v2 ? "builtin_embedded" : "builtin_debug");
        int lit = 0;
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x) {
                if ((At(p, x, y) & 0xFF) < 64) continue;
                ++lit;
                // The glyph with its one-texel border and the debug font's edge pad.
                EXPECT_TRUE(x >= 18 && x < 20 + 16 && y >= 18 && y < 20 + 16) << x << "," << y;
            }
        EXPECT_GT(lit, 4) << v2;
    }
    g_GameHeader.version2 = version2;
    Text_Shutdown();
}

// A texture font of the given glyphs over a page of its own: glyph i is an
// 8 x 8 block of colour i at (1 + 10 i, 1); every glyph advances 10.
struct BlockFont {
    CFontTX* font = nullptr;
    int32_t index = -1;
};

uint32_t BlockColour(int i) { return RGBA(uint32_t(255 - 30 * i), uint32_t(60 + 25 * i), 200); }

BlockFont MakeBlockFont(const std::string& chars)
{
    const int w = 128, h = 16;
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    std::vector<FontGlyph> glyphs;
    for (size_t i = 0; i < chars.size(); ++i) {
        const int gx = 1 + 10 * int(i);
        for (int y = 1; y < 9; ++y)
            for (int x = gx; x < gx + 8; ++x) pixels[size_t(y) * w + x] = BlockColour(int(i));
        glyphs.push_back(FontGlyph{uint16_t(chars[i]), int16_t(gx), 1, 8, 8, 10, 0, 0});
    }
    glyphs.push_back(FontGlyph{' ', 0, 0, 0, 0, 10, 0, 0});
    auto* font = new CFontTX();
    font->SetGlyphs(glyphs);
    font->m_ownTexture = GR_Texture_Create(w, h, pixels.data(), pixels.size() * 4, 6);
    // Into the table through a sprite-less slot of its own.
    BlockFont b;
    b.font = font;
    return b;
}

TEST_F(TextDrawTest, TextureFontWrapsAndTurns)
{
    BlockFont b = MakeBlockFont("ABCD");
    CFontTX* font = b.font;
    // A wrapped layout drawn through the glyph quads: "AB CD" in 30 pixels makes two lines.
    TStringList list;
    Text_Layout("AB CD", 30, &list, CFontTX::ShiftOf, font);
    ASSERT_EQ(list.Count(), 2);
    for (int32_t j = 0; j < list.Count(); ++j) font->DrawGlyphs(4, 4 + 12.0f * j, list.Line(j), 0xFFFFFF, 1);
    // Rotated by 0.0009 and by 0.0011 degrees: the same pixels.
    font->DrawGlyphsTransformed(60, 4, list.Line(0), 1, 1, 0.0009f, 0xFFFFFF, 1);
    font->DrawGlyphsTransformed(90, 4, list.Line(0), 1, 1, 0.0011f, 0xFFFFFF, 1);
    // Turned by 90 degrees the line runs upwards.
    font->DrawGlyphsTransformed(130, 60, list.Line(0), 1, 1, 90, 0xFFFFFF, 1);
    // A gradient line ends in c2 at the right of its last glyph.
    font->DrawGlyphsColour(160, 4, list.Line(0), 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 1);
    const auto p = Frame("texture_font");
    EXPECT_EQ(At(p, 4, 4), BlockColour(0));
    EXPECT_EQ(At(p, 11, 11), BlockColour(0));
    EXPECT_EQ(At(p, 14, 4), BlockColour(1));
    EXPECT_EQ(At(p, 4, 16), BlockColour(2));
    EXPECT_EQ(At(p, 14, 16), BlockColour(3));
    EXPECT_EQ(At(p, 4, 3), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 12, 4), RGBA(0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 22; ++x) EXPECT_EQ(At(p, 60 + x, y), At(p, 90 + x, y)) << x << "," << y;
    // Upwards: "A" above the pen's line, "B" ten pixels higher.
    EXPECT_EQ(At(p, 134, 56), BlockColour(0));
    EXPECT_EQ(At(p, 134, 46), BlockColour(1));
    // The gradient starts white at the left and is nearly black at the right end of "B".
    const uint32_t left = At(p, 160, 6), right = At(p, 177, 6);
    EXPECT_GT(left & 0xFF, 180u);
    EXPECT_LT(right & 0xFF, 30u);
    delete font;
}

TEST_F(TextDrawTest, CornerIdsRideOnTheColours)
{
    BlockFont b = MakeBlockFont("A");
    GRTexture* texture = GR_Texture_GetNative(b.font->m_ownTexture);
    const uint32_t line[] = {'A', 0};
    for (bool ids : {true, false}) {
        g_Render.draw.cornerId = ids;
        b.font->DrawGlyphs(4, 4, line, 0x808080, 1);
        // The glyph's six vertices lie just before the next reservation of the batch.
        const GR_TexturedVertex* next = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 1);
        ASSERT_NE(next, nullptr);
        const GR_TexturedVertex* v = next - 6;
        const uint32_t want[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < 6; ++i) {
            const uint32_t id = (v[i].colour & 1) | ((v[i].colour >> 15) & 2);
            EXPECT_EQ(id, ids ? want[i] : 0u) << i;
            EXPECT_EQ(v[i].colour & ~0x10001u, 0xFF808080u & ~0x10001u) << i;
        }
        // The quad covers the glyph and its one-texel border.
        EXPECT_FLOAT_EQ(v[0].x, 3);
        EXPECT_FLOAT_EQ(v[0].y, 3);
        EXPECT_FLOAT_EQ(v[2].x, 13);
        EXPECT_FLOAT_EQ(v[2].y, 13);
        GR_Batch_ReturnVertices(1);
        GR_Batch_Flush();
    }
    g_Render.draw.cornerId = false;
    delete b.font;
}

}  // namespace
