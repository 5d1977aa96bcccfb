// The background asset table read from a "BGND" chunk in memory: the size
// from the page entry's untrimmed size, the tile-set fields only for
// version-2 records of version-2 data, empty slots, names, and records that
// cannot be read (reported, their slot left empty, the others kept).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "rooms/Background.h"

namespace {

// A file image with a "BGND" body at BODY: u32 count, the record offsets,
// then the strings, page entries and records appended behind them.
class BackdropFile {
public:
    static constexpr uint32_t BODY = 8;
    explicit BackdropFile(uint32_t slots) : m_slots(slots)
    {
        m_bytes.assign(BODY + 4 + 4 * slots, 0);
        std::memcpy(m_bytes.data(), "BGND", 4);
        Put32(BODY, slots);
    }
    ~BackdropFile() { g_WadFile = WadFile{}; }

    uint32_t String(const char* text)
    {
        const uint32_t n = static_cast<uint32_t>(strlen(text));
        Append32(n);
        const uint32_t at = Size();
        m_bytes.insert(m_bytes.end(), text, text + n + 1);
        return at;
    }
    // A page entry of the given source and untrimmed sizes.
    uint32_t PageEntry(int16_t sourceW, int16_t sourceH, int16_t fullW, int16_t fullH)
    {
        const uint32_t at = Size();
        const int16_t e[11] = {0, 0, sourceW, sourceH, 0, 0, sourceW, sourceH, fullW, fullH, 0};
        const auto* p = reinterpret_cast<const uint8_t*>(e);
        m_bytes.insert(m_bytes.end(), p, p + sizeof e);
        return at;
    }
    // A record in slot `slot`; `fields` are the u32 values after the name
    // (transparent, smooth, preload, page entry, version, ...).
    uint32_t Record(uint32_t slot, const char* name, const std::vector<uint32_t>& fields)
    {
        const uint32_t nameAt = String(name);
        const uint32_t at = Size();
        Append32(nameAt);
        for (uint32_t f : fields) Append32(f);
        Put32(BODY + 4 + 4 * slot, at);
        return at;
    }
    void Truncate(uint32_t size) { m_bytes.resize(size); }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }

    bool Load()
    {
        g_WadFile.data = m_bytes.data();
        g_WadFile.size = Size();
        const WadChunk chunk{Wad_Tag("BGND"), BODY, 4 + 4 * m_slots, m_bytes.data() + BODY};
        return Background_LoadChunk(chunk);
    }

private:
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&m_bytes[at], &v, 4); }
    void Append32(uint32_t v)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&v);
        m_bytes.insert(m_bytes.end(), p, p + 4);
    }
    uint32_t m_slots;
    std::vector<uint8_t> m_bytes;
};

struct BackdropAssets : testing::Test {
    ConsoleCapture capture;
    const bool version2Was = g_GameHeader.version2;
    void SetUp() override { Background_InitAll(); }
    void TearDown() override
    {
        Background_InitAll();
        g_GameHeader.version2 = version2Was;
    }
};

// The tile-set part of a record: tile width, height, separators, columns,
// frames per tile, tile count, the further value, the frame length as two
// u32 halves, then the frame table.
std::vector<uint32_t> BackdropTileSetFields(uint32_t page, uint32_t version, std::vector<uint32_t> table)
{
    std::vector<uint32_t> f = {1, 0, 1, page, version, 16, 16, 2, 2, 8, 2, 3, 77, 250000, 0};
    f.insert(f.end(), table.begin(), table.end());
    return f;
}

TEST_F(BackdropAssets, TileSetFieldsOnlyForVersionTwoRecordsOfVersionTwoData)
{
    const std::vector<uint32_t> table = {1, 2, 3, 3, 5, 6};
    const struct {
        uint32_t recordVersion;
        bool data2;
        bool tiles;
    } cases[] = {{2, true, true}, {3, true, true}, {1, true, false}, {2, false, false}};
    for (const auto& c : cases) {
        BackdropFile file(1);
        const uint32_t page = file.PageEntry(150, 90, 160, 96);
        file.Record(0, "tiles_grass", BackdropTileSetFields(page, c.recordVersion, table));
        g_GameHeader.version2 = c.data2;
        ASSERT_TRUE(file.Load()) << c.recordVersion << ' ' << c.data2;
        const CBackground* b = Background_Get(0);
        ASSERT_NE(b, nullptr);
        // The size is the untrimmed one of the page entry.
        EXPECT_EQ(b->GetWidth(), 160);
        EXPECT_EQ(b->GetHeight(), 96);
        EXPECT_TRUE(b->m_transparent);
        EXPECT_FALSE(b->m_smooth);
        EXPECT_TRUE(b->m_preload);
        if (c.tiles) {
            EXPECT_EQ(b->m_tileWidth, 16);
            EXPECT_EQ(b->m_tileHeight, 16);
            EXPECT_EQ(b->m_separatorX, 2);
            EXPECT_EQ(b->m_separatorY, 2);
            EXPECT_EQ(b->m_columns, 8);
            EXPECT_EQ(b->m_framesPerTile, 2);
            EXPECT_EQ(b->m_tileCount, 3);
            EXPECT_EQ(b->m_further, 77);
            EXPECT_EQ(b->m_frameLength, 250000);
            for (uint32_t k = 0; k < table.size(); ++k) EXPECT_EQ(b->GetFrameEntry(k), table[k]) << k;
            EXPECT_EQ(b->GetFrameEntry(6), 0u) << "past the table";
            EXPECT_EQ(b->GetFrameEntry(-1), 0u);
        } else {
            EXPECT_EQ(b->m_tileWidth, 0) << c.recordVersion << ' ' << c.data2;
            EXPECT_EQ(b->m_columns, 0);
            EXPECT_EQ(b->m_tileCount, 0);
            EXPECT_EQ(b->m_further, -1);
            EXPECT_EQ(b->m_frameTable, nullptr);
            EXPECT_EQ(b->GetFrameEntry(0), 0u);
        }
        EXPECT_STREQ(capture.error.Text(), "");
    }
}

TEST_F(BackdropAssets, SlotsNamesAndRecordsThatCannotBeRead)
{
    g_GameHeader.version2 = true;
    BackdropFile file(5);
    file.Record(0, "bg_sky", {0, 1, 0, 0, 1});  // no page entry: 0 x 0
    // slot 1 empty
    file.Record(2, "bg_sea", {0, 0, 0, 0xFFFFFF00u, 1});  // its page entry lies outside the file
    file.Record(3, "bg_sky", {0, 0, 0, file.PageEntry(4, 4, 4, 4), 1});
    // A tile set whose frame table runs past the end of the file.
    file.Record(4, "tiles_cut", BackdropTileSetFields(0, 2, {1, 2}));
    EXPECT_FALSE(file.Load()) << "records that cannot be read fail the chunk";

    EXPECT_EQ(Background_Count(), 5);
    ASSERT_TRUE(Background_Exists(0));
    EXPECT_EQ(Background_Get(0)->GetWidth(), 0);
    EXPECT_EQ(Background_Get(0)->GetHeight(), 0);
    EXPECT_TRUE(Background_Get(0)->m_smooth);
    EXPECT_FALSE(Background_Get(0)->m_hasPageEntry);
    for (int32_t empty : {1, 2, 4, 5, -1}) {
        EXPECT_FALSE(Background_Exists(empty)) << empty;
        EXPECT_STREQ(Background_GetName(empty), "<undefined>") << empty;
    }
    EXPECT_STREQ(Background_GetName(3), "bg_sky");
    EXPECT_EQ(Background_Get(3)->GetWidth(), 4);
    // The first slot of that exact name; no other spelling, no empty slot.
    EXPECT_EQ(Background_Find("bg_sky"), 0);
    EXPECT_EQ(Background_Find("BG_SKY"), -1);
    EXPECT_EQ(Background_Find("bg_sea"), -1);
    EXPECT_EQ(Background_Find("tiles_cut"), -1);
    const std::string errors = capture.error.Text();
    EXPECT_NE(errors.find("bg_sea"), std::string::npos) << errors;
    EXPECT_NE(errors.find("tiles_cut"), std::string::npos) << errors;

    // A background entered at run time goes at the end.
    EXPECT_EQ(Background_Add(new CBackground(), "bg_new"), 5);
    EXPECT_EQ(Background_Find("bg_new"), 5);
    Background_InitAll();
    EXPECT_EQ(Background_Count(), 0);
    EXPECT_STREQ(Background_GetName(0), "<undefined>");
}

// A record cut short anywhere inside its fixed part is refused with a line,
// never read past the end of the file.
TEST_F(BackdropAssets, TruncatedRecordsAreRefused)
{
    g_GameHeader.version2 = true;
    for (uint32_t keep : {4u, 12u, 20u, 40u, 60u}) {
        BackdropFile file(1);
        const uint32_t at = file.Record(0, "tiles_short", BackdropTileSetFields(0, 2, {}));
        file.Truncate(at + keep);
        capture.error.m_text.clear();
        EXPECT_FALSE(file.Load()) << keep;
        EXPECT_FALSE(Background_Exists(0)) << keep;
        EXPECT_STRNE(capture.error.Text(), "") << keep;
    }
}

}  // namespace
