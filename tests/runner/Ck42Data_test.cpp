// The data file's readers over lying offsets: texts named inside the words
// the load writes into, and the other faults a damaged chunk can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Code_Patch.h"
#include "data/Code_Chunks.h"
#include "data/Strings.h"
#include "data/TexturePages.h"
#include "rooms/Background.h"
#include "data/Wad.h"

namespace Ck42Data {

// The bytecode of the game's one entry. Its first two words read as a string
// record of the text "h"; the second word's top byte is an old comparison
// operation, whose translation writes its comparison kind over the text's
// terminating zero.
const uint8_t kBytecode[] = {0x01, 0x00, 0x00, 0x00, 'h', 0x00, 0x2A, 0x11, 0, 0, 0, 0};
constexpr char kConstant[] = "ck42 constant";

struct Ck42DataFixture : LoaderFixture {
    std::vector<uint8_t> file;

    uint32_t Find(const void* bytes, size_t length) const
    {
        const auto* at = static_cast<const uint8_t*>(memmem(file.data(), file.size(), bytes, length));
        return at ? static_cast<uint32_t>(at - file.data()) : 0;
    }
    // The body offset of the first chunk with the tag; 0 when there is none.
    uint32_t ChunkBody(const char* tag) const
    {
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t length = 0;
            memcpy(&length, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, tag, 4) == 0) return at + 8;
            at += 8 + length;
        }
        return 0;
    }
    // The body of the last string table of the file.
    uint32_t FindLastStrings() const
    {
        uint32_t last = 0;
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t length = 0;
            memcpy(&length, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, "STRG", 4) == 0) last = at + 8;
            at += 8 + length;
        }
        return last;
    }
    void Put(uint32_t at, uint32_t value) { memcpy(file.data() + at, &value, 4); }

    // An old-layout game whose string table's first entry names the record
    // that starts the bytecode.
    void BuildStringInBytecode()
    {
        PackGame g;
        g.header.bytecodeVersion = 14;
        g.codeEntries = {
            {"txs_Script_a", std::vector<uint8_t>(kBytecode, kBytecode + sizeof kBytecode), 0, 0, 0, std::nullopt, 0}};
        g.stringConstants = {kConstant};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        const uint32_t strings = ChunkBody("STRG"), code = Find(kBytecode, sizeof kBytecode);
        ASSERT_NE(strings, 0u);
        ASSERT_NE(code, 0u);
        uint32_t record = 0;
        memcpy(&record, file.data() + strings + 4, 4);
        ASSERT_EQ(memcmp(file.data() + record + 4, kConstant, sizeof kConstant), 0) << "entry 0 is the constant";
        Put(strings + 4, code);
    }
};

TEST_F(Ck42DataFixture, TheUndamagedGameLoadsItsConstant)
{
    PackGame g;
    g.header.bytecodeVersion = 14;
    g.codeEntries = {
        {"txs_Script_a", std::vector<uint8_t>(kBytecode, kBytecode + sizeof kBytecode), 0, 0, 0, std::nullopt, 0}};
    g.stringConstants = {kConstant};
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    Code_TranslateOldBytecode(g_CodeEntries);
    ASSERT_NE(Strings_Get(0), nullptr);
    EXPECT_STREQ(Strings_Get(0), kConstant);
}

// A string record inside the bytecode was taken as it stood when read; the
// load then translated the bytecode in place and the text lost its end: a
// script reading it read on into the bytes after it, past the file's end when
// the code chunk came last.
TEST_F(Ck42DataFixture, AStringInsideTheCodeChunkIsRefused)
{
    BuildStringInBytecode();
    bool first = true;
    LoadPasses(file, &first);
    EXPECT_FALSE(first) << "the first pass reads the string table";
    EXPECT_NE(std::string(errors.Text()).find("Bad STRG chunk: string 0"), std::string::npos) << errors.Text();
    EXPECT_NE(std::string(errors.Text()).find("code chunk"), std::string::npos) << errors.Text();
    EXPECT_EQ(Strings_Get(0), nullptr) << "the table is not kept";
}

// The same text named by a string table that comes before the code chunk: it
// is checked once the code chunk is known. (The options chunk, the second of
// the file, becomes that table, and the file's own table another chunk.)
TEST_F(Ck42DataFixture, AStringTableBeforeTheCodeChunkIsCheckedAgainstIt)
{
    BuildStringInBytecode();
    const uint32_t options = ChunkBody("OPTN"), code = Find(kBytecode, sizeof kBytecode);
    ASSERT_NE(options, 0u);
    ASSERT_LT(options, ChunkBody("CODE"));
    memcpy(file.data() + options - 8, "STRG", 4);
    Put(options, 1);
    Put(options + 4, code);
    // The file's own table, after the code chunk, is one no reader takes.
    const uint32_t own = FindLastStrings();
    ASSERT_GT(own, ChunkBody("CODE"));
    memcpy(file.data() + own - 8, "DAFL", 4);
    errors.Clear();
    EXPECT_FALSE(Code_Load(file.data(), static_cast<uint32_t>(file.size())));
    EXPECT_NE(std::string(errors.Text()).find("Bad STRG chunk: string 0"), std::string::npos) << errors.Text();
    EXPECT_EQ(Strings_Get(0), nullptr);
}

// Tile sets of a damaged file whose texture-page entries are no entries of
// the list: each one's lookup went through the whole list, so that lists of
// 200,000 of both held the load for half a minute, growing with the square of
// their length. Now each lookup is one hash. (The records lie over one another, every word of
// them the reference of one text; the list's entries are one record.)
TEST_F(Ck42DataFixture, ManyTileSetsNamingNoEntryOfALongListAreEachReported)
{
    constexpr uint32_t kCount = 200000;
    PackGame g;
    g.header.majorVersion = 1;  // records without the tile-set fields
    g.stringConstants = {"ck42 tiles"};
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    const uint32_t strings = ChunkBody("STRG");
    ASSERT_NE(strings, 0u);
    uint32_t text = 0;
    memcpy(&text, file.data() + strings + 4, 4);
    text += 4;  // the table names the record; a reference names its text
    // The page list would come before the chunks added here.
    if (const uint32_t pages = ChunkBody("TXTR")) memcpy(file.data() + pages - 8, "DAFL", 4);

    auto append = [this](const char* tag, const std::vector<uint32_t>& words) {
        const uint32_t at = static_cast<uint32_t>(file.size());
        file.resize(at + 8 + 4 * words.size());
        memcpy(file.data() + at, tag, 4);
        Put(at + 4, static_cast<uint32_t>(4 * words.size()));
        memcpy(file.data() + at + 8, words.data(), 4 * words.size());
        return at + 8;
    };
    // The entry list: one entry, the list's own first bytes, listed kCount times.
    const uint32_t entries = static_cast<uint32_t>(file.size()) + 8;
    append("TPAG", [&] {
        std::vector<uint32_t> w(1 + kCount, entries);
        w[0] = kCount;
        return w;
    }());
    // The tile-set list, then the words its records are read from.
    const uint32_t list = static_cast<uint32_t>(file.size()) + 8, records = list + 4 * (1 + kCount);
    append("BGND", [&] {
        std::vector<uint32_t> w(1 + kCount + kCount + 6, text);
        w[0] = kCount;
        for (uint32_t i = 0; i < kCount; ++i) w[1 + i] = records + 4 * i;
        return w;
    }());
    Put(4, static_cast<uint32_t>(file.size() - 8));

    Background_RegisterChunkLoader();
    ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    ASSERT_EQ(g_TPageEntries.size(), kCount);
    ASSERT_EQ(Background_Count(), static_cast<int32_t>(kCount));
    const std::string lines = errors.Text();
    EXPECT_NE(lines.find("Background 0 (ck42 tiles): its texture-page entry at offset " + std::to_string(text) +
                         " is no entry of the texture-page list"),
              std::string::npos);
    EXPECT_NE(lines.find("Background " + std::to_string(kCount - 1) + " (ck42 tiles)"), std::string::npos);
    for (int32_t i : {0, static_cast<int32_t>(kCount) - 1}) {
        ASSERT_NE(Background_Get(i), nullptr);
        EXPECT_FALSE(Background_Get(i)->m_hasPageEntry) << i;
    }
    // The list's one entry is found, as the first of its places.
    ASSERT_NE(TexturePages_FindEntry(entries), nullptr);
    EXPECT_EQ(TexturePages_FindEntry(entries), &g_TPageEntries[0]);
    EXPECT_EQ(TexturePages_FindEntry(text), nullptr);
}

}  // namespace Ck42Data
