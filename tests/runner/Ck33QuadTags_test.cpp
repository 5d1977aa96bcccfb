// Hand-made "TAGS" chunks whose tagged-asset records are listed twice or laid
// over one another, as the data file's second pass reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "data/Wad.h"
#include "runner/Run_AssetTags.h"

namespace {

constexpr uint32_t kCk33QuadText = 0xFFFFFFFFu;  // in a region: the reference of the one tag name

// A file of one "TAGS" chunk naming the tag "enemy", whose tagged assets are
// the records at the given word positions of `region` (laid after the name).
std::vector<uint8_t> Ck33QuadTags_File(std::vector<uint32_t> region, const std::vector<uint32_t>& recordAt)
{
    const uint32_t m = static_cast<uint32_t>(recordAt.size());
    const uint32_t text = 36 + 4 * m;  // after the version, the name list, the asset list and the length
    const uint32_t regionAt = text + 8;
    std::vector<uint32_t> w = {0, 0, 0, 0, 1, 1, text, m};
    for (const uint32_t r : recordAt) w.push_back(regionAt + 4 * r);
    w.push_back(5);
    w.push_back(0);
    w.push_back(0);
    for (uint32_t& x : region)
        if (x == kCk33QuadText) x = text;
    w.insert(w.end(), region.begin(), region.end());
    std::vector<uint8_t> f(4 * w.size());
    memcpy(f.data(), w.data(), f.size());
    memcpy(f.data(), "FORM", 4);
    memcpy(f.data() + 8, "TAGS", 4);
    const uint32_t form = static_cast<uint32_t>(f.size() - 8), body = static_cast<uint32_t>(f.size() - 16);
    memcpy(f.data() + 4, &form, 4);
    memcpy(f.data() + 12, &body, 4);
    memcpy(f.data() + text, "enemy", 5);
    return f;
}

}  // namespace

// A writer gives each tagged asset a record of its own. A record listed by
// many assets, or records laid over one long tag list, each read the list
// again: a file of 2 MB took an hour. Both are refused with the chunk's line;
// records of their own load.
TEST(Ck33QuadTags, RecordsListedTwiceOrLaidOverOneAnotherAreRefused)
{
    const uint32_t ship = static_cast<uint32_t>(Tags_AssetKey(0, 1));
    const uint32_t rock = static_cast<uint32_t>(Tags_AssetKey(1, 1));
    // 100 records, each a word further into one list of the name's
    // reference: each reads the key and the count from the list, and the
    // count (the reference, 436) of its words.
    std::vector<uint32_t> overlaid;
    for (uint32_t k = 0; k < 100; ++k) overlaid.push_back(k);
    const struct {
        const char* what;
        std::vector<uint32_t> region;
        std::vector<uint32_t> recordAt;
        const char* line;  // null: loads
    } cases[] = {
        {"records of their own", {ship, 1, kCk33QuadText, rock, 2, kCk33QuadText, kCk33QuadText}, {0, 3}, nullptr},
        {"one record listed twice",
         {ship, 1, kCk33QuadText},
         {0, 0},
         "Bad TAGS chunk: tagged asset 1 names the record of tagged asset 0\n"},
        {"records laid over one list", std::vector<uint32_t>(100 + 2 + 436, kCk33QuadText), overlaid,
         "Bad TAGS chunk: tagged asset 1: the records list more tags than the file has words\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = Ck33QuadTags_File(c.region, c.recordAt);
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        uint32_t length = 0;
        memcpy(&length, file.data() + 12, 4);
        const WadChunk chunk{Wad_Tag("TAGS"), 16, length, file.data() + 16};
        ConsoleCapture capture;
        const bool ok = Tags_LoadChunk(chunk);
        g_WadFile = WadFile();
        if (c.line == nullptr) {
            EXPECT_TRUE(ok) << capture.error.m_text;
            for (const int32_t index : {0, 1}) {
                const std::vector<const char*>* tags = Tags_Get(index, 1);
                ASSERT_NE(tags, nullptr) << index;
                ASSERT_EQ(tags->size(), 1u) << index;
                EXPECT_STREQ((*tags)[0], "enemy");
            }
        } else {
            EXPECT_FALSE(ok);
            EXPECT_NE(capture.error.m_text.find(c.line), std::string::npos) << capture.error.m_text;
        }
    }
    Tags_Clear();
}
