// "BGND" and "FONT" written by the asset writers and read back into the
// background and font tables, with the refusals of broken tile sets.
#include <gtest/gtest.h>

#include "LoaderFixture.h"
#include "PackForm.h"
#include "Pack_Assets.h"
#include "Pack_Header.h"
#include "Pack_Strings.h"
#include "Pack_Textures.h"
#include "rooms/Background.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"

namespace {

// Registers both chunk loaders before a file is loaded and empties both tables before the base
// fixture is torn down. The tests build a file in memory with Build, hand it to LoadPasses and
// then look into the tables.
struct Assets : LoaderFixture {
    void SetUp() override
    {
        LoaderFixture::SetUp();
        Background_RegisterChunkLoader();
        Font_RegisterChunkLoader();
    }
    void TearDown() override
    {
        Background_FreeAll();
        Font_FreeAll();
        LoaderFixture::TearDown();
    }

    // An empty optional takes up an index without an asset: with one in the middle of three
    // backgrounds, the count is 3 but index 1 does not exist. A bytecode below 17 selects the
    // older font layout.
    std::vector<uint8_t> Build(const std::vector<std::optional<PackBackground>>& bgs,
                               const std::vector<std::optional<PackFont>>& fonts, uint8_t bytecode = 17)
    {
        PackForm form;
        PackHeader h;
        h.bytecodeVersion = bytecode;
        Pack_WriteGEN8(form, h);
        Pack_WriteBGND(form, bgs);
        Pack_WriteFONT(form, fonts, bytecode < 17);
        // The single page entry, index 0, that the tile sets and fonts here refer to. Its 64 by 32
        // pixels are the image size that tile sizes are checked against.
        PackTPageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 64;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 32;
        Pack_WriteTPAG(form, {e});
        Pack_WriteSTRG(form);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(form.Finish(out, &error)) << error;
        return out;
    }
};

PackBackground TileSet(const std::string& name)
{
    PackBackground b;
    b.name = name;
    b.pageEntry = 0;
    PackTileSet t;
    t.tileWidth = 16;
    t.tileHeight = 8;
    t.separatorX = 2;
    t.columns = 4;
    t.framesPerTile = 2;
    t.tileCount = 3;
    // Too large for 16 bits, so a shortened read would show.
    t.frameLength = 100000;
    // One entry for each frame of each tile, 3 * 2 = 6, stored tile by tile: tile 1 shows 1 and
    // then 2, tile 2 shows 3 and then 0.
    t.frameTable = {0, 0, 1, 2, 3, 0};
    b.tileSet = t;
    return b;
}

}  // namespace

TEST_F(Assets, BackgroundsRoundTrip)
{
    PackBackground plain;
    plain.name = "sky";
    plain.transparent = true;
    plain.tileSetVersion = 1;
    const auto file = Build({TileSet("tiles"), std::nullopt, plain}, {});
    ASSERT_TRUE(LoadPasses(file)) << std::string(errors.Text());
    ASSERT_EQ(Background_Count(), 3);
    CBackground* t = Background_Get(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 64);
    EXPECT_EQ(t->GetHeight(), 32);
    EXPECT_EQ(t->m_tileWidth, 16);
    EXPECT_EQ(t->m_tileHeight, 8);
    EXPECT_EQ(t->m_separatorX, 2);
    EXPECT_EQ(t->m_framesPerTile, 2);
    EXPECT_EQ(t->m_frameLength, 100000);
    EXPECT_EQ(t->m_further, -1);
    // The index is tile * framesPerTile + frame: tile 1, frame 1 is entry 3, which holds 2.
    EXPECT_EQ(t->GetFrameEntry(1 * 2 + 1), 2u);
    EXPECT_EQ(t->GetFrameEntry(2 * 2 + 0), 3u);
    EXPECT_EQ(t->GetFrameEntry(6), 0u);  // past the table
    EXPECT_FALSE(Background_Exists(1));
    // An empty index gives a placeholder name, not null.
    EXPECT_STREQ(Background_GetName(1), "<undefined>");
    EXPECT_STREQ(Background_GetName(2), "sky");
    EXPECT_EQ(Background_Find("sky"), 2);
    EXPECT_EQ(Background_Find("nothing"), -1);
    // Version 1: no tile geometry and no frame table.
    CBackground* s = Background_Get(2);
    EXPECT_TRUE(s->m_transparent);
    EXPECT_EQ(s->m_tileWidth, 0);
    EXPECT_EQ(s->m_frameTable, nullptr);
    EXPECT_EQ(s->GetWidth(), 0);
}

TEST_F(Assets, UnusableTileSetsAreRefused)
{
    struct Case {
        const char* what;
        void (*change)(PackTileSet&);
    };
    // Each case spoils one property of a tile set that otherwise loads. The width of 65 is one
    // pixel more than the image has.
    const Case cases[] = {
        {"tile width 0", [](PackTileSet& t) { t.tileWidth = 0; }},
        {"tile height 0", [](PackTileSet& t) { t.tileHeight = 0; }},
        {"wider than the image", [](PackTileSet& t) { t.tileWidth = 65; }},
        {"no columns", [](PackTileSet& t) { t.columns = 0; }},
        {"no frames", [](PackTileSet& t) {
             // With no frames the table has 3 * 0 = 0 entries, so it is emptied as well and its
             // length still agrees with the counts.
             t.framesPerTile = 0;
             t.frameTable.clear();
         }},
    };
    for (const Case& c : cases) {
        PackBackground b = TileSet("bad");
        c.change(*b.tileSet);
        errors.Clear();
        // The good tile set comes first to show that a refused record fails the load but leaves
        // the background before it in the table.
        const auto file = Build({TileSet("good"), b}, {});
        EXPECT_FALSE(LoadPasses(file)) << c.what;
        EXPECT_NE(std::string(errors.Text()).find("unusable tile grid"), std::string::npos) << c.what << std::string(errors.Text());
        EXPECT_TRUE(Background_Exists(0)) << c.what;
        EXPECT_FALSE(Background_Exists(1)) << c.what;
        // Unloads what the failed load left behind, so the next case starts with empty tables.
        RunnerUnloadGame();
    }
}

TEST_F(Assets, FontsRoundTrip)
{
    PackFont f;
    f.name = "fntScore";
    f.face = "Arial";
    // Negative with a fraction because the layouts treat it differently: the newer one loads it as
    // 14.5, the older one as -14.
    f.size = -14.5f;
    f.bold = true;
    f.first = 32;
    f.charset = 1;
    f.antialias = 2;
    f.last = 127;
    f.pageEntry = 0;
    f.sdfSpread = 6;
    // The heights are 10, 14 and 12, so neither the first nor the last glyph gives the expected
    // line height of 14. The pair of A with V needs no glyph for V.
    f.glyphs = {{'A', 0, 0, 8, 10, 9, 0, {{'V', -1}}}, {'B', 8, 0, 8, 14, 9, 0, {}}, {'C', 16, 0, 8, 12, 9, 0, {}}};
    const auto file = Build({}, {std::nullopt, f});
    ASSERT_TRUE(LoadPasses(file)) << std::string(errors.Text());
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_EQ(Font_CountInUse(), 1);
    CFontTX* font = Font_Get(1);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->m_name, "Arial");
    EXPECT_STREQ(Font_GetName(1), "fntScore");
    EXPECT_STREQ(Font_GetName(0), "<undefined>");
    EXPECT_EQ(Font_Find("fntScore"), 1);
    EXPECT_EQ(font->m_size, 14.5f);
    EXPECT_TRUE(font->m_bold);
    EXPECT_EQ(font->m_first, 32);
    EXPECT_EQ(font->m_charset, 1);
    EXPECT_EQ(font->m_antialias, 2);
    EXPECT_TRUE(font->m_sdfEnabled);
    EXPECT_EQ(font->m_sdfSpread, 6);
    EXPECT_EQ(font->m_lineHeight, 14);  // the tallest glyph when the record says 0
    FontGlyph g;
    ASSERT_TRUE(font->GetGlyph(0, &g));
    EXPECT_EQ(g.character, 'A');
    EXPECT_EQ(g.kerningCount, 1);
    ASSERT_TRUE(font->GetGlyph(2, &g));
    EXPECT_EQ(g.x, 16);
    EXPECT_FALSE(font->GetGlyph(3, &g));
    ASSERT_NE(font->FindKerning(font->FindGlyph('A'), 'V'), nullptr);
    EXPECT_EQ(font->FindKerning(font->FindGlyph('A'), 'V')->amount, -1);
    EXPECT_EQ(font->FindGlyph('Z'), nullptr);  // no U+25AF glyph to fall back to
    // A kerning count reaching past the end of the file refuses the record.
    const uint32_t glyphAt = font->m_glyphOffsets[0];
    // An offset into the file, fetched while the font is still loaded because the unload below
    // ends the use of font.
    RunnerUnloadGame();
    auto broken = file;
    const int16_t manyPairs = 0x7FFF;
    // The count follows seven 16-bit glyph fields, 7 * 2 = 14 bytes. Only the copy is changed, so
    // the intact file can be loaded again afterwards.
    memcpy(&broken[glyphAt + 14], &manyPairs, 2);
    errors.Clear();
    EXPECT_FALSE(LoadPasses(broken));
    EXPECT_NE(std::string(errors.Text()).find("kerning of glyph 0 lies outside the file"), std::string::npos) << errors.Text();
    RunnerUnloadGame();
    ASSERT_TRUE(LoadPasses(file)) << std::string(errors.Text());
    font = Font_Get(1);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(Font_Delete(1));
    // The index is already empty, so a second delete reports false.
    EXPECT_FALSE(Font_Delete(1));
    EXPECT_EQ(Font_CountInUse(), 0);

    // A line height in the record is kept.
    f.lineHeight = 20;
    RunnerUnloadGame();
    // The font is alone in the list this time, so its index is 0 and not 1.
    ASSERT_TRUE(LoadPasses(Build({}, {f}))) << std::string(errors.Text());
    ASSERT_NE(Font_Get(0), nullptr);
    EXPECT_EQ(Font_Get(0)->m_lineHeight, 20);
    RunnerUnloadGame();

    // The older layout: integer size, no SDF, line height from the glyphs.
    const auto old = Build({}, {f}, 16);
    ASSERT_TRUE(LoadPasses(old)) << std::string(errors.Text());
    font = Font_Get(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_size, -14.0f);
    EXPECT_FALSE(font->m_sdfEnabled);
    // f still carries a line height of 20, but this layout does not deliver it, so the tallest
    // glyph decides again.
    EXPECT_EQ(font->m_lineHeight, 14);
    ASSERT_TRUE(font->GetGlyph(1, &g));
    EXPECT_EQ(g.character, 'B');
}

TEST_F(Assets, TruncatedRecordsAreReported)
{
    auto file = Build({TileSet("tiles")}, {});
    // Cut the frame-table off: point the record's tile count past the file.
    ASSERT_TRUE(LoadPasses(file));
    const CBackground* t = Background_Get(0);
    // m_frameTable points into the bytes of file itself, so the difference is a file offset. The
    // table starts 64 bytes into the record.
    const uint32_t record = static_cast<uint32_t>(t->m_frameTable - file.data()) - 64;
    RunnerUnloadGame();
    const int32_t huge = 0x10000000;
    // The tile count sits 48 bytes into the record. 0x10000000 tiles of 2 frames ask for 536870912
    // entries, far more than the file holds.
    memcpy(&file[record + 48], &huge, 4);
    EXPECT_FALSE(LoadPasses(file));
    EXPECT_NE(std::string(errors.Text()).find("frame table lies outside the file"), std::string::npos) << std::string(errors.Text());
    EXPECT_FALSE(Background_Exists(0));
}
