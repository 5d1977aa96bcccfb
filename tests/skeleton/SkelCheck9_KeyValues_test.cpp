// Skeleton texts whose draw-order and deform keys ask the reader to hold far
// more values than they give: each key is kept whole (a slot per slot, an
// offset per vertex coordinate), so a few bytes a key over many slots or a
// big mesh came to gigabytes. Past 2^24 values in all the text is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SkeletonFixtures.h"
#include "sys/skeleton/Skeleton.h"

namespace {

// `count` copies of `item`, comma separated.
std::string SkelCheck9Keys_Repeat(const std::string& item, size_t count)
{
    std::string s;
    s.reserve((item.size() + 1) * count);
    for (size_t i = 0; i < count; ++i) {
        if (i) s += ',';
        s += item;
    }
    return s;
}

// 1000 slots and `keys` draw-order keys (each one slot index per slot).
std::string SkelCheck9Keys_DrawOrder(size_t keys)
{
    std::string slots;
    for (int i = 0; i < 1000; ++i) slots += std::string(i ? "," : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": "root"})";
    return R"({"bones": [{"name": "root"}], "slots": [)" + slots +
           R"(], "animations": {"a": {"drawOrder": [)" + SkelCheck9Keys_Repeat(R"({"offsets": []})", keys) + "]}}}";
}

// A mesh of 4096 vertices (8192 offsets a key) and `keys` deform keys of one value each.
std::string SkelCheck9Keys_Deform(size_t keys)
{
    const std::string coords = SkelCheck9Keys_Repeat("0", 8192);
    return R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "head", "uvs": [)" +
           coords + R"(], "triangles": [0, 1, 2], "vertices": [)" + coords +
           R"(]}}}}, "animations": {"a": {"deform": {"default": {"s": {"m": [)" +
           SkelCheck9Keys_Repeat(R"({"vertices": [1]})", keys) + "]}}}}}}";
}

}  // namespace

TEST(SkelCheck9KeyValues, KeysHoldingMoreThanTheLimitAreRefused)
{
    std::string error;
    SkelAtlas* atlas = SkelAtlas_Read(kSkelFixtureAtlas, strlen(kSkelFixtureAtlas), "", nullptr, &error);
    ASSERT_NE(atlas, nullptr) << error;
    const size_t limit = size_t(1) << 24;
    const struct {
        const char* name;
        std::string text;
        bool read;
    } cases[] = {
        {"a few draw-order keys", SkelCheck9Keys_DrawOrder(3), true},
        {"draw-order keys past the limit", SkelCheck9Keys_DrawOrder(limit / 1000 + 1), false},
        {"a few deform keys", SkelCheck9Keys_Deform(3), true},
        {"deform keys past the limit", SkelCheck9Keys_Deform(limit / 8192 + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> copy(c.text.begin(), c.text.end());
        error.clear();
        SkelData* data = SkelData_Read(atlas, copy.data(), copy.size(), &error);
        EXPECT_EQ(data != nullptr, c.read) << error;
        if (!c.read) {
            EXPECT_NE(error.find("too many values"), std::string::npos) << error;
        }
        SkelData_Free(data);
    }
    SkelAtlas_Free(atlas);
}
