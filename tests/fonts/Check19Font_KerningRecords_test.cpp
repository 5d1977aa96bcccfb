// "FONT" records whose glyph table names one glyph record many times, or
// records that overlap: the kerning pairs are read once per record, and pairs
// that would need more bytes than the file holds refuse the record, instead
// of a file of kilobytes asking for gigabytes.
#include <cstring>
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "text/Font_Class.h"

namespace {

constexpr uint32_t kA19Record = 64;
constexpr uint32_t kA19Glyphs = 64;        // entries of the glyph table
constexpr int16_t kA19Pairs = 32767;        // the most pairs one glyph can have
constexpr uint32_t kA19GlyphAt = 1024;      // the first glyph record

// A data file with one newer-layout font record at kA19Record whose glyph
// table names the glyph record at kA19GlyphAt + step x i for entry i. The
// record at kA19GlyphAt is 'A' with kA19Pairs pairs (characters 0, 1, ...);
// each pair's amount is kA19Pairs, so a record read 4 bytes further on finds
// that amount as its own pair count.
class Check19KerningFile {
public:
    explicit Check19KerningFile(uint32_t step)
    {
        bytes.assign(kA19GlyphAt + 16 + 4 * size_t(kA19Pairs) + 4 * kA19Glyphs + 64, 0);
        Put32(16, 4);
        std::memcpy(&bytes[20], "Face", 5);
        Put32(kA19Record + 4, 20);
        const float size = 12, one = 1;
        std::memcpy(&bytes[kA19Record + 8], &size, 4);
        Put32(kA19Record + 20, 32);
        Put32(kA19Record + 24, 127);
        std::memcpy(&bytes[kA19Record + 32], &one, 4);
        std::memcpy(&bytes[kA19Record + 36], &one, 4);
        Put32(kA19Record + 52, 12);
        Put32(kA19Record + 56, kA19Glyphs);
        for (uint32_t i = 0; i < kA19Glyphs; ++i) Put32(kA19Record + 60 + 4 * i, kA19GlyphAt + step * i);
        Put16(kA19GlyphAt, 'A');
        Put16(kA19GlyphAt + 6, 6);
        Put16(kA19GlyphAt + 8, 10);
        Put16(kA19GlyphAt + 10, 7);
        Put16(kA19GlyphAt + 14, uint16_t(kA19Pairs));
        for (int32_t k = 0; k < kA19Pairs; ++k) {
            Put16(kA19GlyphAt + 16 + 4 * uint32_t(k), uint16_t(k));
            Put16(kA19GlyphAt + 18 + 4 * uint32_t(k), uint16_t(kA19Pairs));
        }
        g_WadFile.data = bytes.data();
        g_WadFile.size = uint32_t(bytes.size());
        g_GameHeader.bytecodeVersion = 17;
    }
    ~Check19KerningFile()
    {
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
    }
    Check19KerningFile(const Check19KerningFile&) = delete;
    Check19KerningFile& operator=(const Check19KerningFile&) = delete;

private:
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    void Put16(uint32_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); }
    std::vector<uint8_t> bytes;
    decltype(g_GameHeader.bytecodeVersion) versionWas = g_GameHeader.bytecodeVersion;
};

// Every entry naming the one record: the font loads with one copy of its
// pairs, and each glyph finds them.
TEST(Check19FontKerningRecords, GlyphsNamingOneRecordShareItsPairs)
{
    Check19KerningFile file(0);
    CFontTX font;
    ASSERT_TRUE(font.LoadFromChunk(kA19Record));
    ASSERT_EQ(font.m_glyphs.size(), size_t(kA19Glyphs));
    EXPECT_EQ(font.m_kerningPairs.size(), size_t(kA19Pairs));
    for (const FontGlyph& g : font.m_glyphs) {
        const FontKerningPair* pair = font.FindKerning(&g, 'B');
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->character, 'B');
        EXPECT_EQ(pair->amount, kA19Pairs);
    }
    EXPECT_EQ(font.GetLineHeight(), 12);
}

// Entries 4 bytes apart: each record's pair count is an amount of the one
// before, and their pairs together would be far more than the file holds.
TEST(Check19FontKerningRecords, OverlappingRecordsWhosePairsExceedTheFileAreRefused)
{
    Check19KerningFile file(4);
    ErrorCapture errors;
    CFontTX font;
    EXPECT_FALSE(font.LoadFromChunk(kA19Record));
    EXPECT_NE(errors.Text().find("Font record at 64: kerning of glyph 1 overlaps the pairs of other glyphs"),
              std::string::npos)
        << errors.Text();
    EXPECT_LE(font.m_kerningPairs.size(), size_t(kA19Pairs));
}

}  // namespace
