// Sprite fonts, glyph search with its fallback, kerning and line metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/Header.h"
#include "data/Wad.h"

#include "render/Graphics_TextLayout.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"

namespace {

// A run-time sprite of `frames` 8 x 8 frames; frame i's opaque part is i + 1
// wide and starts one pixel in.
int32_t AddGlyphSprite(int32_t frames)
{
    auto* s = new CSprite();
    s->m_frameCount = frames;
    s->m_width = 8;
    s->m_height = 8;
    s->m_ownsPageEntries = true;
    s->m_ownedEntries.resize(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i) {
        TPageEntry& e = s->m_ownedEntries[static_cast<size_t>(i)];
        e = TPageEntry{};
        e.targetX = 1;
        e.targetWidth = static_cast<int16_t>(i + 1);
        e.sourceWidth = e.targetWidth;
        e.sourceHeight = 8;
        e.targetHeight = 8;
        e.boundingWidth = 8;
        e.boundingHeight = 8;
    }
    for (TPageEntry& e : s->m_ownedEntries) s->m_pageEntries.push_back(&e);
    return Sprite_Add(s);
}

}  // namespace

class Fonts : public ::testing::Test {
protected:
    void SetUp() override { Sprite_Init(); }
    void TearDown() override { Sprite_FreeAll(); }
};

TEST_F(Fonts, SpriteFontAddsASpaceAndKeepsTheLastQuirk)
{
    const int32_t sprite = AddGlyphSprite(10);
    CFontTX font;
    ASSERT_TRUE(font.ConstructFromSprite(sprite, "!\"#$%&'()*+,", false, 0));
    EXPECT_EQ(font.m_glyphs.size(), 11u);  // ten frames, then the added space
    EXPECT_EQ(font.m_first, 32);
    EXPECT_EQ(font.m_last, 43);
    EXPECT_EQ(font.m_lineHeight, 8);
    EXPECT_EQ(font.m_spriteIndex, sprite);
    for (uint32_t ch = 32; ch <= 42; ++ch) {
        const FontGlyph* g = font.FindGlyph(ch);
        ASSERT_NE(g, nullptr) << ch;
        EXPECT_EQ(g->character, ch);
        EXPECT_EQ(g->shift, 8);
        EXPECT_EQ(g->w, ch == 32 ? 10 : int32_t(ch) - 33);  // the frame index
    }
    EXPECT_EQ(font.FindGlyph('+'), nullptr);  // beyond the frames, no U+25AF glyph
    EXPECT_EQ(font.GetShift('['), 0);
}

TEST_F(Fonts, ProportionalSpriteFontUsesFrameWidths)
{
    const int32_t sprite = AddGlyphSprite(4);
    CFontTX font;
    ASSERT_TRUE(font.ConstructFromSprite(sprite, "ABCD", true, 2));
    for (int32_t i = 0; i < 4; ++i) {
        const FontGlyph* g = font.FindGlyph(static_cast<uint32_t>('A' + i));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->shift, i + 1 + 2);
        EXPECT_EQ(g->offset, -1);
    }
    EXPECT_EQ(font.GetShift(' '), 6);  // the widest of the others
    const uint32_t line[] = {'A', 'B', 'D', 0};
    EXPECT_EQ(font.GetLineWidth(line, 0), 3 + 4 + 6);
    EXPECT_EQ(font.GetLineWidth(line, 1.5f), 3 + 1 + 4 + 1 + 6);  // each step truncated
}

TEST_F(Fonts, MissingSpriteOrEntriesMakeAnInvalidFont)
{
    CFontTX font;
    EXPECT_FALSE(font.ConstructFromSprite(5, "A", false, 0));
    EXPECT_FALSE(font.m_valid);
    const int32_t bare = Sprite_Add(new CSprite());
    EXPECT_FALSE(font.ConstructFromSprite(bare, "A", false, 0));
    EXPECT_FALSE(font.m_valid);
}

// A separation beyond what a glyph record holds keeps the advance at the
// record's bound instead of wrapping it round to a negative advance.
TEST_F(Fonts, HugeSeparationHoldsTheAdvanceAtItsBound)
{
    const int32_t sprite = AddGlyphSprite(2);
    for (const auto& [separation, want] : {std::pair{100000, 32767}, std::pair{-100000, -32768}}) {
        CFontTX font;
        ASSERT_TRUE(font.ConstructFromSprite(sprite, "AB", false, separation));
        EXPECT_EQ(font.GetShift('A'), want) << separation;
        EXPECT_EQ(font.GetShift(' '), std::max(want, -999)) << separation;  // the widest, from -999
    }
}

TEST(FontGlyphs, FallbackKerningAndLayoutWidth)
{
    CFontTX font;
    std::vector<FontGlyph> glyphs;
    for (uint16_t c : {uint16_t('V'), uint16_t('A'), uint16_t(0x25AF)}) glyphs.push_back(FontGlyph{c, 0, 0, 8, 10, 9, 0, 0});
    font.SetGlyphs(glyphs);
    EXPECT_EQ(font.FindGlyph('Z')->character, 0x25AF);
    EXPECT_EQ(font.FindGlyph('A')->character, 'A');
    EXPECT_EQ(font.FindKerning(font.FindGlyph('A'), 'V'), nullptr);
    // Kerning pairs sorted in signed order.
    font.m_glyphs[0].kerningCount = 3;  // 'A'
    font.m_kerningPairs = {{-5, 1}, {'T', -2}, {'V', -1}};
    EXPECT_EQ(font.FindKerning(font.FindGlyph('A'), 'V')->amount, -1);
    EXPECT_EQ(font.FindKerning(font.FindGlyph('A'), 0xFFFB)->amount, 1);
    EXPECT_EQ(font.FindKerning(font.FindGlyph('A'), 'W'), nullptr);
    font.m_scaleY = 1.5f;
    EXPECT_EQ(font.GetLineHeight(), 15);
    TStringList list;
    Text_Layout("AV AV", 30, &list, CFontTX::ShiftOf, &font);
    EXPECT_EQ(list.Count(), 2);
}

namespace {

// A data file in memory holding one "FONT" record at RECORD with glyphs of
// heights 10, 14 and 12, in the layout of the given format version.
class FontRecordFile {
public:
    static constexpr uint32_t RECORD = 64;
    FontRecordFile(bool modern, float size, int32_t lineHeight)
    {
        bytes.assign(512, 0);
        Put32(16, 4);
        std::memcpy(&bytes[20], "Face", 5);  // the face name, its length before it
        const uint32_t glyphs = modern ? RECORD + 72 : RECORD + 56;
        Put32(RECORD + 4, 20);
        if (modern) {
            std::memcpy(&bytes[RECORD + 8], &size, 4);
        } else {
            Put32(RECORD + 8, static_cast<uint32_t>(static_cast<int32_t>(size)));
        }
        Put32(RECORD + 12, 1);
        Put32(RECORD + 20, 32u | (1u << 16) | (3u << 24));
        Put32(RECORD + 24, 127);
        const float one = 1;
        std::memcpy(&bytes[RECORD + 32], &one, 4);
        std::memcpy(&bytes[RECORD + 36], &one, 4);
        const uint32_t table = modern ? RECORD + 60 : RECORD + 44;
        Put32(modern ? RECORD + 56 : RECORD + 40, 3);
        if (modern) Put32(RECORD + 52, static_cast<uint32_t>(lineHeight));
        const int16_t heights[3] = {10, 14, 12};
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t at = glyphs + 16 * i;
            Put32(table + 4 * i, at);
            Put16(at, static_cast<uint16_t>('A' + i));
            Put16(at + 6, 6);
            Put16(at + 8, static_cast<uint16_t>(heights[i]));
            Put16(at + 10, 7);
        }
        g_WadFile.data = bytes.data();
        g_WadFile.size = static_cast<uint32_t>(bytes.size());
        g_GameHeader.bytecodeVersion = modern ? 17 : 16;
    }
    ~FontRecordFile()
    {
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
    }

private:
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Put16(uint32_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    std::vector<uint8_t> bytes;
    decltype(g_GameHeader.bytecodeVersion) versionWas = g_GameHeader.bytecodeVersion;
};

}  // namespace

TEST(FontRecords, LineHeightSizeAndRangeByFormat)
{
    struct Case {
        bool modern;
        float size;
        int32_t lineHeight;
        float wantSize;
        int32_t wantLineHeight;
    } cases[] = {
        {false, 11, 0, 11, 14},   // older records: the tallest glyph
        {true, 11, 0, 11, 14},    // line height 0: computed the same way
        {true, 11, 20, 11, 20},   // a stored line height is kept
        {true, -13.5f, 0, 13.5f, 14},  // a negative size is stored as its absolute value
    };
    for (const Case& c : cases) {
        FontRecordFile file(c.modern, c.size, c.lineHeight);
        CFontTX font;
        ASSERT_TRUE(font.LoadFromChunk(FontRecordFile::RECORD)) << c.modern;
        EXPECT_EQ(font.m_size, c.wantSize) << c.modern << ' ' << c.size;
        EXPECT_EQ(font.m_lineHeight, c.wantLineHeight) << c.modern << ' ' << c.lineHeight;
        EXPECT_STREQ(font.m_name, "Face");
        EXPECT_TRUE(font.m_bold);
        EXPECT_EQ(font.m_first, 32);
        EXPECT_EQ(font.m_last, 127);
        EXPECT_EQ(font.m_charset, 1);
        EXPECT_EQ(font.m_antialias, 2);
        EXPECT_FALSE(font.m_sdfEnabled);
        ASSERT_NE(font.FindGlyph('B'), nullptr);
        EXPECT_EQ(font.FindGlyph('B')->h, 14);
    }
}
