// Chunk readers on counts and numbers a damaged or hand-made file may hold:
// language counts whose product passes 64 bits, and texture-page entries
// that name no page of "TXTR".
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "data/Languages.h"
#include "data/TexturePages.h"
#include "data/Wad.h"

namespace {

// A file holding one chunk whose body is the given words, set up as the
// loaded file; the chunk as the second pass hands it to its reader.
struct OneChunkFile {
    std::vector<uint8_t> bytes;
    WadChunk chunk{};

    OneChunkFile(const char* tag, const std::vector<uint32_t>& body)
    {
        const uint32_t length = static_cast<uint32_t>(4 * body.size());
        bytes.resize(16 + length);
        memcpy(bytes.data(), "FORM", 4);
        const uint32_t form = static_cast<uint32_t>(bytes.size() - 8);
        memcpy(bytes.data() + 4, &form, 4);
        memcpy(bytes.data() + 8, tag, 4);
        memcpy(bytes.data() + 12, &length, 4);
        memcpy(bytes.data() + 16, body.data(), length);
        g_WadFile = {bytes.data(), static_cast<uint32_t>(bytes.size())};
        chunk = {Wad_Tag(tag), 16, length, bytes.data() + 16};
    }
    ~OneChunkFile() { g_WadFile = WadFile(); }
};

// "LANG" announces E entry names and L languages of 2 + E references each:
// E + L (2 + E) references. Counts whose product, times 4 bytes, wraps past
// 64 bits to a size the body has must still be refused before the tables
// are sized by them (L or E references would be billions).
TEST(DataChunks, LanguageCountsWhoseProductWrapsAreRefused)
{
    struct Case {
        uint32_t languages, entries;
    } cases[] = {
        // (L + 1)(E + 2) = 2^62 + 2^14: 4 (E + L (2 + E)) wraps to 65528.
        {1073758207u, 4294901759u},
        {4294901760u, 1073758206u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.languages << " languages of " << c.entries << " entries");
        std::vector<uint32_t> body(3 + 65528 / 4, 0);
        body[1] = c.languages;
        body[2] = c.entries;
        OneChunkFile file("LANG", body);
        ConsoleCapture capture;
        EXPECT_FALSE(Language_LoadChunk(file.chunk));
        EXPECT_NE(capture.error.m_text.find("Bad LANG chunk: "), std::string::npos) << capture.error.m_text;
        EXPECT_EQ(Language_State(), -1);
        EXPECT_EQ(Language_Count(), 0);
        EXPECT_EQ(Language_EntryCount(), 0);
    }
    // Counts the body holds exactly are read: 2 entry names and 1 language of
    // 2 + 2 references.
    std::vector<uint32_t> exact = {0, 1, 2, 0, 0, 0, 0, 0, 0};
    OneChunkFile file("LANG", exact);
    ConsoleCapture capture;
    EXPECT_TRUE(Language_LoadChunk(file.chunk)) << capture.error.m_text;
    EXPECT_EQ(Language_State(), 0);
    EXPECT_EQ(Language_Count(), 1);
    EXPECT_EQ(Language_EntryCount(), 2);
    // One reference short.
    exact.pop_back();
    OneChunkFile shorter("LANG", exact);
    EXPECT_FALSE(Language_LoadChunk(shorter.chunk));
    EXPECT_EQ(Language_Count(), 0);
    Language_Clear();
}

struct DataChunksLoad : LoaderFixture {};

// An entry whose page number is not one of the pages read is reported once
// each and names no texture afterwards: its number is not a texture id, and
// drawing it would show whatever texture has that id. The entries on pages
// that exist keep theirs for the texture module to turn into ids.
TEST_F(DataChunksLoad, PageEntryNamingNoPageNamesNoTexture)
{
    PackGame g;
    PackTexturePage page;
    page.kind = PackImageKind::Raw;
    page.image = Pack_RawImage(1, 1, 0, {1, 2, 3, 4});
    g.texturePages = {page, page};
    for (int16_t p : {int16_t(1), int16_t(40), int16_t(0), int16_t(-2), int16_t(2)}) {
        PackTPageEntry e;
        e.sourceWidth = e.targetWidth = e.boundingWidth = 1;
        e.sourceHeight = e.targetHeight = e.boundingHeight = 1;
        e.page = p;
        g.texturePageEntries.push_back(e);
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    EXPECT_STREQ(errors.Text(), "what!!!!\nwhat!!!!\nwhat!!!!\n");
    ASSERT_EQ(g_TexturePages.size(), 2u);
    ASSERT_EQ(g_TPageEntries.size(), 5u);
    const int16_t expected[] = {1, TPAGE_NO_TEXTURE, 0, TPAGE_NO_TEXTURE, TPAGE_NO_TEXTURE};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(g_TPageEntries[i].entry.texturePage, expected[i]) << "entry " << i;
}

}  // namespace
