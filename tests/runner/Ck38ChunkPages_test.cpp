// Texture-page entries whose rectangle does not lie on the page they name:
// what the error console says as the file loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/TexturePages.h"
#include "render/Graphics_TextureTable.h"
#include "rooms/Background.h"
#include "runner/Run_Modules.h"
#include "text/Font_Table.h"

namespace Ck38Chunk {

struct Ck38ChunkPages : LoaderFixture {
    void TearDown() override
    {
        LoaderFixture::TearDown();
        GR_Texture_ClearTable();
    }

    // Loads a game of one 8 x 8 PNG page (and an external 64 x 64 one) with
    // the given entries and backgrounds, its bytes changed by `damage` before
    // the load; the error console's text.
    std::string Load(const std::vector<PackTPageEntry>& entries, bool* loaded = nullptr,
                     const std::vector<std::optional<PackBackground>>& backgrounds = {},
                     const std::function<void(std::vector<uint8_t>&)>& damage = nullptr,
                     const std::vector<std::optional<PackFont>>& fonts = {})
    {
        UnloadGame();
        GR_Texture_ClearTable();
        Form_ResetChunkLoaders();
        errors.Clear();
        PackGame g;
        g.header.roomOrder = {0};
        g.header.majorVersion = 1;
        PackTexturePage png;
        png.kind = PackImageKind::Png;
        png.image = MakePNG(8, 8, std::vector<uint32_t>(64, 0xFF0000FFu));
        PackTexturePage outside;
        outside.external = true;
        outside.width = outside.height = 64;
        g.texturePages = {png, outside};
        g.texturePageEntries = entries;
        g.backgrounds = backgrounds;
        g.fonts = fonts;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        if (damage) damage(file);
        Run_RegisterChunkReaders();
        GR_Texture_RegisterChunkReaders();
        const bool ok = LoadPasses(file);
        if (loaded) *loaded = ok;
        return errors.Text();
    }
};

PackTPageEntry Ck38ChunkPages_Entry(int16_t x, int16_t y, int16_t w, int16_t h, int16_t page = 0)
{
    return PackTPageEntry{x, y, w, h, 0, 0, w, h, w, h, page};
}

// The u32 at `at` of the file.
uint32_t Ck38ChunkPages_Word(const std::vector<uint8_t>& f, uint32_t at)
{
    uint32_t v = 0;
    memcpy(&v, f.data() + at, 4);
    return v;
}

// The body offset of the file's chunk with the tag (0 for none).
uint32_t Ck38ChunkPages_Body(const std::vector<uint8_t>& f, const char* tag)
{
    for (uint32_t at = 8; at + 8 <= f.size(); at += 8 + Ck38ChunkPages_Word(f, at + 4))
        if (memcmp(f.data() + at, tag, 4) == 0) return at + 8;
    return 0;
}

// Points the page-entry field of background 0's record at `to` (given the
// file and the offset of the entry it names now).
void Ck38ChunkPages_PointBackground(std::vector<uint8_t>& f, const std::function<uint32_t(uint32_t)>& to)
{
    const uint32_t record = Ck38ChunkPages_Word(f, Ck38ChunkPages_Body(f, "BGND") + 4);
    const uint32_t offset = to(Ck38ChunkPages_Word(f, record + 16));
    memcpy(f.data() + record + 16, &offset, 4);
}

// Adds `by` to the glyph-sheet field of font 0's record.
void Ck38ChunkPages_MoveFontSheet(std::vector<uint8_t>& f, uint32_t by)
{
    const uint32_t record = Ck38ChunkPages_Word(f, Ck38ChunkPages_Body(f, "FONT") + 4);
    const uint32_t offset = Ck38ChunkPages_Word(f, record + 28) + by;
    memcpy(f.data() + record + 28, &offset, 4);
}

}  // namespace Ck38Chunk

using namespace Ck38Chunk;

// Entries on the page, to its edges, load without a word.
TEST_F(Ck38ChunkPages, EntriesOnTheirPageAreNotReported)
{
    bool loaded = false;
    EXPECT_EQ(Load({Ck38ChunkPages_Entry(0, 0, 8, 8), Ck38ChunkPages_Entry(4, 4, 4, 4),
                    Ck38ChunkPages_Entry(7, 0, 1, 8), Ck38ChunkPages_Entry(8, 8, 0, 0)},
                   &loaded),
              "");
    EXPECT_TRUE(loaded);
}

// A rectangle that leaves its page draws whatever lies past the page's edge:
// said once for the file as it loads, with the first such entry. The entries
// keep their rectangles and the file still loads.
TEST_F(Ck38ChunkPages, EntriesLeavingTheirPageAreReported)
{
    struct Case {
        PackTPageEntry entry;
        const char* says;
    } cases[] = {
        {Ck38ChunkPages_Entry(1000, 0, 4, 4), "takes 4 x 4 at (1000, 0) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(5, 0, 4, 4), "takes 4 x 4 at (5, 0) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(0, 6, 8, 3), "takes 8 x 3 at (0, 6) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(-1, 0, 4, 4), "takes 4 x 4 at (-1, 0) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(0, -2, 4, 4), "takes 4 x 4 at (0, -2) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(2, 2, -1, 4), "takes -1 x 4 at (2, 2) of a page of 8 x 8"},
        {Ck38ChunkPages_Entry(32767, 32767, 32767, 32767), "takes 32767 x 32767 at (32767, 32767) of a page of 8 x 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        bool loaded = false;
        const std::string text = Load({Ck38ChunkPages_Entry(0, 0, 8, 8), c.entry}, &loaded);
        EXPECT_TRUE(loaded);
        EXPECT_EQ(
            text.rfind("Game data: 1 texture-page entries take a rectangle outside their page; the first, entry 1 "
                       "at offset ",
                       0),
            0u)
            << text;
        EXPECT_NE(text.find(std::string(c.says) + "\n"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        ASSERT_EQ(g_TPageEntries.size(), 2u);
        EXPECT_EQ(g_TPageEntries[1].entry.sourceX, c.entry.sourceX);
        EXPECT_EQ(g_TPageEntries[1].entry.sourceWidth, c.entry.sourceWidth);
    }
}

// Many such entries are one line, naming the first; entries on a page kept
// outside the file are not measured against the size its record states.
TEST_F(Ck38ChunkPages, ManyEntriesAreOneLineAndOutsidePagesAreNotMeasured)
{
    std::vector<PackTPageEntry> entries = {Ck38ChunkPages_Entry(0, 0, 8, 8), Ck38ChunkPages_Entry(0, 0, 100, 100, 1)};
    for (int16_t i = 0; i < 500; ++i) entries.push_back(Ck38ChunkPages_Entry(i, 0, 16, 16));
    const std::string text = Load(entries);
    EXPECT_EQ(
        text.rfind("Game data: 500 texture-page entries take a rectangle outside their page; the first, entry 2 ", 0),
        0u)
        << text;
    EXPECT_NE(text.find("takes 16 x 16 at (0, 0) of a page of 8 x 8\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A background's texture-page entry is one of the list's entries, which may
// come after it in the file. An offset that names none (inside an entry, or
// in another chunk) holds 22 bytes that are no entry: the tile set would draw
// from whatever page and rectangle they give while the texture built-ins find
// no page. It is said once the file is read, and the background has no image.
TEST_F(Ck38ChunkPages, ABackgroundWhoseEntryIsNoListedEntryHasNoImage)
{
    PackBackground b;
    b.name = "bg_sky";
    b.pageEntry = 1u;
    b.tileSetVersion = 1;
    const std::vector<PackTPageEntry> entries = {Ck38ChunkPages_Entry(0, 0, 8, 8), Ck38ChunkPages_Entry(0, 0, 4, 4)};
    bool loaded = false;
    EXPECT_EQ(Load(entries, &loaded, {b}), "");
    EXPECT_TRUE(loaded);
    ASSERT_NE(Background_Get(0), nullptr);
    EXPECT_TRUE(Background_Get(0)->m_hasPageEntry);
    EXPECT_EQ(Background_Get(0)->GetWidth(), 4);

    struct Case {
        const char* name;
        std::function<uint32_t(const std::vector<uint8_t>&, uint32_t)> to;
    } cases[] = {
        {"inside its entry", [](const std::vector<uint8_t>&, uint32_t entry) { return entry + 2; }},
        {"in the string chunk", [](const std::vector<uint8_t>& f, uint32_t) { return Ck38ChunkPages_Body(f, "STRG"); }},
        {"at the header", [](const std::vector<uint8_t>&, uint32_t) { return 8u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t pointed = 0;
        const std::string text = Load(entries, &loaded, {b}, [&c, &pointed](std::vector<uint8_t>& f) {
            Ck38ChunkPages_PointBackground(f, [&c, &f, &pointed](uint32_t entry) { return pointed = c.to(f, entry); });
        });
        EXPECT_EQ(text, "Background 0 (bg_sky): its texture-page entry at offset " + std::to_string(pointed) +
                            " is no entry of the texture-page list; it has no image\n");
        EXPECT_TRUE(loaded);
        ASSERT_NE(Background_Get(0), nullptr);
        EXPECT_FALSE(Background_Get(0)->m_hasPageEntry);
        EXPECT_EQ(Background_Get(0)->GetWidth(), 0);
        EXPECT_EQ(Background_Get(0)->GetHeight(), 0);
    }
}

// A font's glyph sheet is looked up among the list's entries by its offset;
// one that names none draws no text, which is said once the file is read.
TEST_F(Ck38ChunkPages, AFontWhoseSheetIsNoListedEntryIsReported)
{
    PackFont font;
    font.name = "fnt_score";
    font.face = "Sans";
    font.pageEntry = 1u;
    font.glyphs = {{'A', 0, 0, 4, 4, 4, 0, {}}};
    const std::vector<PackTPageEntry> entries = {Ck38ChunkPages_Entry(0, 0, 8, 8), Ck38ChunkPages_Entry(0, 0, 4, 4)};
    bool loaded = false;
    EXPECT_EQ(Load(entries, &loaded, {}, nullptr, {font}), "");
    EXPECT_TRUE(loaded);
    ASSERT_EQ(Font_Count(), 1);
    const std::string text =
        Load(entries, &loaded, {}, [](std::vector<uint8_t>& f) { Ck38ChunkPages_MoveFontSheet(f, 2); }, {font});
    EXPECT_TRUE(loaded);
    EXPECT_EQ(text.rfind("Font 0 (fnt_score): its glyph sheet's texture-page entry at offset ", 0), 0u) << text;
    EXPECT_NE(text.find(" is no entry of the texture-page list; it draws no text\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(Font_Count(), 1);
}
