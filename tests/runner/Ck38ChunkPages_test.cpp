// Texture-page entries whose rectangle does not lie on the page they name:
// what the error console says as the file loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/TexturePages.h"
#include "render/Graphics_TextureTable.h"
#include "runner/Run_Modules.h"

namespace Ck38Chunk {

struct Ck38ChunkPages : LoaderFixture {
    void TearDown() override
    {
        LoaderFixture::TearDown();
        GR_Texture_ClearTable();
    }

    // Loads a game of one 8 x 8 PNG page (and an external 64 x 64 one) with
    // the given entries; the error console's text.
    std::string Load(const std::vector<PackTPageEntry>& entries, bool* loaded = nullptr)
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
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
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
