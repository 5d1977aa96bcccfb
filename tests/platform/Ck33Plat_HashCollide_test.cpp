// CHashMap with keys that crowd onto four home slots, including keys whose
// 31-bit hash is 0 and keys that differ only in the bit the map clears:
// insertions, updates, deletions and growth from a one-slot map against a
// plain map.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <unordered_map>

#include "platform/CHashMap.h"

namespace {

// Drives the hash map and a std::unordered_map through the same random operations and expects them
// to agree after every step. The key traits force the collisions: k & 3 picks one of four values
// and multiples of 5 also get the top bit, so 4 hashes to 0 and 20 to 0x80000000, equal once that
// bit is cleared. A release callback counts the entries the map lets go.
struct Ck33PlatCrowded {
    static uint32_t Hash(int32_t k) { return static_cast<uint32_t>(k & 3) | (k % 5 == 0 ? 0x80000000u : 0u); }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};
using Ck33PlatMap = CHashMap<int32_t, int32_t, Ck33PlatCrowded>;

int32_t s_ck33PlatReleased = 0;
void Ck33PlatRelease(int32_t*, int32_t*) { ++s_ck33PlatReleased; }

// A failed ASSERT leaves only this helper; the caller's loop runs on.
void Ck33PlatExpectSame(const Ck33PlatMap& m, const std::unordered_map<int32_t, int32_t>& ref)
{
    ASSERT_EQ(m.Count(), static_cast<int32_t>(ref.size()));
    for (const auto& kv : ref) {
        const int32_t* v = m.FindValue(kv.first);
        ASSERT_TRUE(v != nullptr) << kv.first;
        ASSERT_EQ(*v, kv.second) << kv.first;
    }
    // Lookups alone would miss a stale entry that iteration still yields.
    int32_t walked = 0;
    for (const auto& e : m) {
        ASSERT_EQ(ref.count(e.key), 1u) << e.key;
        ++walked;
    }
    ASSERT_EQ(walked, m.Count());
}

}  // namespace

TEST(Ck33PlatHashCollide, CrowdedKeysAgainstAPlainMap)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        s_ck33PlatReleased = 0;
        int32_t dropped = 0;
        Ck33PlatMap m(1 << (round % 3), Ck33PlatRelease);
        std::unordered_map<int32_t, int32_t> ref;
        for (int op = 0; op < 3000; ++op) {
            // The cast comes before the subtraction so that keys run from -100 to 99 instead of
            // wrapping as unsigned.
            const int32_t k = static_cast<int32_t>(rng() % 200) - 100;
            if (rng() % 3 == 0) {
                const bool had = ref.erase(k) == 1;
                ASSERT_EQ(m.Delete(k), had) << "round " << round << " op " << op;
                dropped += had;
            } else {
                // Overwriting a present key must release the old entry too.
                dropped += ref.count(k) == 1;
                ASSERT_EQ(m.Insert(k, op)->value, op);
                ref[k] = op;
            }
            ASSERT_EQ(m.FindValue(k) != nullptr, ref.count(k) == 1) << "round " << round << " op " << op;
            if (op % 100 == 0) Ck33PlatExpectSame(m, ref);
        }
        Ck33PlatExpectSame(m, ref);
        // Read while the map is alive, so entries it still holds are not counted.
        EXPECT_EQ(s_ck33PlatReleased, dropped);
        for (int32_t k = -100; k < 100; ++k) {
            if (!ref.count(k)) {
                EXPECT_EQ(m.FindValue(k), nullptr) << k;
            }
        }
    }
}
