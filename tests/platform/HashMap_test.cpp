#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/CHashMap.h"
#include "platform/Hash.h"

namespace {

// ---------------------------------------------------------------- hash functions

TEST(HashFunctions, IntHash)
{
    EXPECT_EQ(Hash_Int(0), 1u);
    EXPECT_EQ(Hash_Int(1), 0x9E3779B2u);
    EXPECT_EQ(Hash_Int(-1), 0u - 0x9E3779B1u + 1u);
    EXPECT_EQ(Hash_Int64Low(0x123456789LL), 0x23456789u + 1u);
    EXPECT_EQ(Hash_Pointer(reinterpret_cast<void*>(0x1000)), (0x1000u >> 6) * 7u + 1u);
    EXPECT_EQ(Hash_CodePointer(reinterpret_cast<void*>(0x12345600)), 0x123456u + 1u);
}

TEST(HashFunctions, Murmur3KnownValues)
{
    struct Case {
        const char* text;
        uint32_t seed;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0, 0},
        {"", 1, 0x514E28B7u},
        {"", 0xFFFFFFFFu, 0x81F16F39u},
        {"a", 0x9747B28Cu, 0x7FA09EA6u},
        {"abc", 0x9747B28Cu, 0xC84A62DDu},
        {"aaaa", 0x9747B28Cu, 0x5A97808Au},
        {"Hello, world!", 0x9747B28Cu, 0x24884CBAu},
        {"The quick brown fox jumps over the lazy dog", 0x9747B28Cu, 0x2FA826CDu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hash_Murmur3(c.text, static_cast<int32_t>(strlen(c.text)), c.seed), c.hash) << c.text;
    EXPECT_EQ(Hash_String(""), 0u);
    EXPECT_EQ(Hash_String(nullptr), 0u);
    EXPECT_EQ(Hash_String("abc"), Hash_Murmur3("abc", 3, 0));
}

TEST(HashFunctions, NextPowerOf2)
{
    const uint32_t cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(NextPowerOf2(c[0]), c[1]) << c[0];
}

// ---------------------------------------------------------------- CHashMap

using IntMap = CHashMap<int32_t, int32_t>;

// Every used entry must be findable from its home slot: an entry's distance is
// at most one more than its predecessor's, and 0 after an empty slot.
template <typename Map>
void ExpectRobinHoodOrder(const Map& m)
{
    const int32_t mask = m.Mask();
    for (int32_t i = 0; i < m.Capacity(); ++i) {
        const auto& e = m.ElementAt(i);
        if (e.hash == 0) continue;
        const int32_t dist = (i - (e.hash & mask)) & mask;
        const auto& prev = m.ElementAt((i - 1) & mask);
        if (prev.hash == 0) {
            EXPECT_EQ(dist, 0) << "slot " << i;
        } else {
            const int32_t prevDist = ((i - 1) - (prev.hash & mask)) & mask;
            EXPECT_LE(dist, prevDist + 1) << "slot " << i;
        }
    }
}

TEST(CHashMap, GrowsPastSixTenths)
{
    IntMap m(8);
    EXPECT_EQ(m.Capacity(), 8);
    EXPECT_EQ(m.GrowThreshold(), 4);
    for (int32_t k = 0; k < 5; ++k) m.Insert(k, k);
    EXPECT_EQ(m.Capacity(), 8);
    m.Insert(5, 5);  // count 5 exceeds the threshold 4: grows first
    EXPECT_EQ(m.Capacity(), 16);
    EXPECT_EQ(m.GrowThreshold(), 9);
    EXPECT_EQ(m.Count(), 6);
    for (int32_t k = 0; k < 6; ++k) ASSERT_NE(m.Find(k), nullptr) << k;

    IntMap big(128);
    EXPECT_EQ(big.GrowThreshold(), 76);
    for (int32_t k = 0; k < 77; ++k) big.Insert(k * 31, k);
    EXPECT_EQ(big.Capacity(), 128);
    big.Insert(-5, 0);
    EXPECT_EQ(big.Capacity(), 256);
    EXPECT_EQ(big.Count(), 78);
    for (int32_t k = 0; k < 77; ++k) EXPECT_EQ(*big.FindValue(k * 31), k);
}

TEST(CHashMap, CapacityRoundsUpAndTinyMapsWork)
{
    EXPECT_EQ(IntMap(5).Capacity(), 8);
    EXPECT_EQ(IntMap(0).Capacity(), 1);
    IntMap m(1);  // threshold 0: grows on the second insertion
    for (int32_t k = 0; k < 40; ++k) m.Insert(k, -k);
    for (int32_t k = 0; k < 40; ++k) EXPECT_EQ(*m.FindValue(k), -k);
    EXPECT_EQ(m.FindValue(40), nullptr);
    ExpectRobinHoodOrder(m);
}

struct ReleaseLog {
    static inline std::vector<std::pair<int32_t, int32_t>> calls;
    static void Fn(int32_t* k, int32_t* v) { calls.emplace_back(*k, *v); }
};

TEST(CHashMap, InsertingAnEqualKeyReplacesAndReleasesOnce)
{
    ReleaseLog::calls.clear();
    IntMap m(8, &ReleaseLog::Fn);
    m.Insert(7, 100);
    auto* e = m.Insert(7, 200);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->value, 200);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(*m.FindValue(7), 200);
    ASSERT_EQ(ReleaseLog::calls.size(), 1u);
    EXPECT_EQ(ReleaseLog::calls[0], std::make_pair(7, 100));

    EXPECT_TRUE(m.Delete(7));
    EXPECT_FALSE(m.Delete(7));
    ASSERT_EQ(ReleaseLog::calls.size(), 2u);
    EXPECT_EQ(ReleaseLog::calls[1], std::make_pair(7, 200));
    EXPECT_EQ(m.Count(), 0);
}

TEST(CHashMap, InsertReturnsTheEntryHoldingTheKey)
{
    IntMap m(64);
    for (int32_t k = 0; k < 30; ++k) {
        auto* e = m.Insert(k * 7, k);
        ASSERT_EQ(e->key, k * 7);
        ASSERT_EQ(e->value, k);
        ASSERT_EQ(e, m.Find(k * 7));
    }
}

// A hash that sends every key to a few values, to make long probe runs.
struct CrowdedTraits {
    static uint32_t Hash(int32_t k) { return static_cast<uint32_t>(k % 3) * 16u; }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

TEST(CHashMap, DeletingInsideAProbeRunKeepsTheRestFindable)
{
    // Keys 0,3,6,... share one home slot, 1,4,... another; their runs interleave.
    for (int32_t victim = 0; victim < 12; ++victim) {
        CHashMap<int32_t, int32_t, CrowdedTraits> m(32);
        for (int32_t k = 0; k < 12; ++k) m.Insert(k, k * 10);
        ASSERT_TRUE(m.Delete(victim));
        EXPECT_EQ(m.Find(victim), nullptr);
        for (int32_t k = 0; k < 12; ++k) {
            if (k == victim) continue;
            EXPECT_EQ(*m.FindValue(k), k * 10) << "victim " << victim << " key " << k;
        }
        ExpectRobinHoodOrder(m);
    }
}

// The one int key in each half whose 31-bit hash is 0: key * 0x9E3779B1 is
// 0x7FFFFFFF or 0xFFFFFFFF modulo 2^32.
int32_t KeyWithZeroHash(uint32_t target)
{
    uint32_t inv = 0x9E3779B1u;  // Newton's iteration for the inverse modulo 2^32
    for (int i = 0; i < 5; ++i) inv *= 2u - 0x9E3779B1u * inv;
    return static_cast<int32_t>((target - 1u) * inv);
}

TEST(CHashMap, KeyWhoseHashIsZeroIsKept)
{
    const int32_t zeroKeys[] = {KeyWithZeroHash(0x80000000u), KeyWithZeroHash(0u)};
    for (int32_t z : zeroKeys) ASSERT_EQ(Hash_Int(z) & 0x7FFFFFFFu, 0u) << z;
    // Key 0 hashes to 1, the value a zero hash is stored as: both must coexist.
    IntMap m(8);
    m.Insert(zeroKeys[0], 1);
    m.Insert(0, 2);
    m.Insert(zeroKeys[1], 3);
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(*m.FindValue(zeroKeys[0]), 1);
    EXPECT_EQ(*m.FindValue(0), 2);
    EXPECT_EQ(*m.FindValue(zeroKeys[1]), 3);
    int seen = 0;
    for (auto& e : m) {
        EXPECT_NE(e.hash, 0);
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    m.Insert(zeroKeys[0], 4);  // still an update, not a second entry
    EXPECT_EQ(m.Count(), 3);
    EXPECT_EQ(*m.FindValue(zeroKeys[0]), 4);
    EXPECT_TRUE(m.Delete(zeroKeys[0]));
    EXPECT_EQ(m.Find(zeroKeys[0]), nullptr);
    EXPECT_EQ(*m.FindValue(0), 2);
    // Growth keeps it too.
    for (int32_t k = 1; k < 50; ++k) m.Insert(k, k);
    EXPECT_EQ(*m.FindValue(zeroKeys[1]), 3);
}

struct ZeroHashText {
    static uint32_t Hash(const char* k) { return k[0] == 'z' ? 0x80000000u : Hash_String(k); }
    static bool Equal(const char* a, const char* b) { return strcmp(a, b) == 0; }
};

TEST(CHashMap, TextKeyWhoseHashIsZeroIsKept)
{
    CHashMap<const char*, int32_t, ZeroHashText> m(4);
    m.Insert("zero", 1);
    m.Insert("zulu", 2);
    m.Insert("alpha", 3);
    EXPECT_EQ(*m.FindValue("zero"), 1);
    EXPECT_EQ(*m.FindValue("zulu"), 2);
    EXPECT_EQ(*m.FindValue("alpha"), 3);
    EXPECT_EQ(m.Find("zed"), nullptr);
    EXPECT_EQ(m.StoredHash("zero"), 1);
}

TEST(CHashMap, RandomisedAgainstUnorderedMap)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        // Narrow key ranges make many updates and deletions of present keys.
        const int32_t range = 16 << (round % 8);
        IntMap m(1 << (round % 4));
        std::unordered_map<int32_t, int32_t> ref;
        std::uniform_int_distribution<int32_t> key(-range, range);
        for (int op = 0; op < 4000; ++op) {
            const int32_t k = key(rng);
            const unsigned what = rng() % 8;
            if (what < 4) {
                m.Insert(k, op);
                ref[k] = op;
            } else if (what < 7) {
                ASSERT_EQ(m.Delete(k), ref.erase(k) == 1) << "round " << round << " op " << op;
            } else {
                auto it = ref.find(k);
                int32_t* v = m.FindValue(k);
                ASSERT_EQ(v != nullptr, it != ref.end());
                if (v) {
                    ASSERT_EQ(*v, it->second);
                }
            }
            ASSERT_EQ(m.Count(), static_cast<int32_t>(ref.size()));
        }
        for (auto& [k, v] : ref) ASSERT_EQ(*m.FindValue(k), v);
        int32_t walked = 0;
        for (auto& e : m) {
            ASSERT_EQ(ref.at(e.key), e.value);
            ++walked;
        }
        EXPECT_EQ(walked, m.Count());
        ExpectRobinHoodOrder(m);
    }
}

// Text keys owned by the map: copies made on insertion, freed by the callback.
void FreeOwnedKey(char** key, int32_t*) { MEM_FREE(*key); }

TEST(CHashMap, OwnedTextKeysAgainstUnorderedMap)
{
    std::mt19937 rng(777);
    CHashMap<char*, int32_t> m(128, &FreeOwnedKey);
    std::unordered_map<std::string, int32_t> ref;
    for (int op = 0; op < 20000; ++op) {
        const std::string name = "var_" + std::to_string(rng() % 600);
        if (rng() % 3 != 0) {
            m.Insert(MemoryManager_Strdup(name.c_str()), op);
            ref[name] = op;
        } else {
            // Lookups by a different buffer with the same bytes.
            std::vector<char> probe(name.begin(), name.end());
            probe.push_back('\0');
            ASSERT_EQ(m.Delete(probe.data()), ref.erase(name) == 1);
        }
    }
    EXPECT_EQ(m.Count(), static_cast<int32_t>(ref.size()));
    for (auto& [k, v] : ref) {
        std::string copy = k;
        ASSERT_NE(m.FindValue(copy.data()), nullptr) << k;
        EXPECT_EQ(*m.FindValue(copy.data()), v);
    }
    ExpectRobinHoodOrder(m);
    m.ClearWithCallback();  // frees the remaining copies (the sanitizer checks)
    EXPECT_EQ(m.Count(), 0);
    EXPECT_FALSE(m.HasStorage());
    EXPECT_EQ(m.FindValue(const_cast<char*>("var_1")), nullptr);
    EXPECT_FALSE(m.Delete(const_cast<char*>("var_1")));
    m.Insert(MemoryManager_Strdup("again"), 1);  // usable again at the same capacity
    EXPECT_EQ(m.Capacity(), 1024);
    EXPECT_EQ(*m.FindValue(const_cast<char*>("again")), 1);
    m.ClearWithCallback();
}

int FnA(int x) { return x; }
int FnB(int x) { return -x; }

TEST(CHashMap, PointerAndFunctionKeys)
{
    std::vector<int> objects(300);
    CHashMap<int*, int32_t> objs(8);
    for (int i = 0; i < 300; ++i) objs.Insert(&objects[i], i);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(*objs.FindValue(&objects[i]), i);
    const int32_t h = static_cast<int32_t>(Hash_Pointer(&objects[0]) & 0x7FFFFFFFu);
    EXPECT_EQ(objs.StoredHash(&objects[0]), h == 0 ? 1 : h);

    CHashMap<int (*)(int), int32_t> fns(8);
    fns.Insert(&FnA, 1);
    fns.Insert(&FnB, 2);
    EXPECT_EQ(*fns.FindValue(&FnA), 1);
    EXPECT_EQ(*fns.FindValue(&FnB), 2);

    CHashMap<int64_t, int32_t> handles(8);
    handles.Insert(0x100000001LL, 1);
    handles.Insert(1, 2);  // same low 32 bits, different key
    EXPECT_EQ(*handles.FindValue(0x100000001LL), 1);
    EXPECT_EQ(*handles.FindValue(1), 2);
}

// ---------------------------------------------------------------- CHash

struct Tracked {
    static inline int destroyed = 0;
    int id;
    ~Tracked() { ++destroyed; }
};

struct Released {
    int id;
};
static int g_released = 0;
void CHash_ReleaseValue(Released*) { ++g_released; }

TEST(CHash, KeysShareBucketsInInsertionOrder)
{
    CHash<int> h(512);
    int a = 1, b = 2, c = 3;
    h.Insert(515, &b);
    h.Insert(3, &a);
    h.Insert(3, &c);  // an equal key: the earlier one is found first
    EXPECT_EQ(h.Count(), 3);
    const auto& bucket = h.BucketAt(3);
    ASSERT_NE(bucket.head, nullptr);
    EXPECT_EQ(bucket.head->key, 515);
    EXPECT_EQ(bucket.head->next->key, 3);
    EXPECT_EQ(bucket.tail->value, &c);
    EXPECT_EQ(h.Find(3), &a);
    EXPECT_EQ(h.Find(515), &b);
    EXPECT_EQ(h.Find(4), nullptr);

    EXPECT_EQ(h.Delete(3), &a);
    EXPECT_EQ(h.Find(3), &c);
    EXPECT_EQ(h.Delete(515), &b);
    EXPECT_EQ(h.BucketAt(3).head, h.BucketAt(3).tail);
    EXPECT_EQ(h.Delete(99), nullptr);
    EXPECT_EQ(h.Count(), 1);

    h.Insert(-1, &a);  // negative keys land in a valid bucket
    EXPECT_EQ(h.Find(-1), &a);
    EXPECT_EQ(h.BucketAt(511).head->value, &a);
}

TEST(CHash, ClearDropsValuesByKind)
{
    {
        CHash<Tracked> h(4);
        Tracked::destroyed = 0;
        for (int i = 0; i < 10; ++i) h.Insert(i, new Tracked{i});
        h.Clear(CHASH_RELEASE_DELETE);
        EXPECT_EQ(Tracked::destroyed, 10);
        EXPECT_EQ(h.Count(), 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(h.BucketAt(i).head, nullptr);
    }
    {
        CHash<int> h(4);
        for (int i = 0; i < 10; ++i) h.Insert(i, static_cast<int*>(MEM_ALLOC(sizeof(int))));
        h.Clear(CHASH_RELEASE_FREE);  // the sanitizer reports a leak if not freed
        EXPECT_EQ(h.Count(), 0);
    }
    {
        CHash<Released> h(8);
        g_released = 0;
        for (int i = 0; i < 5; ++i) h.Insert(i * 8, static_cast<Released*>(MEM_ALLOC_CLEAR(sizeof(Released))));
        h.Clear(CHASH_RELEASE_VALUE_FREE);
        EXPECT_EQ(g_released, 5);
    }
    {
        int keep = 5;
        CHash<int> h(2);
        h.Insert(1, &keep);
        h.Clear(CHASH_RELEASE_NONE);
        EXPECT_EQ(h.Count(), 0);
        h.Insert(1, &keep);  // destruction frees the node, not the value
    }
}

// A table whose nodes live in the caller's storage (the data-structure maps
// keep theirs inside each pair): linking, unlinking and draining move only
// pointers, in the same order the table's own nodes follow. The bucket table
// is made by the first link.
TEST(CHash, CallerOwnedNodesKeepTheTablesOrder)
{
    CHash<int> h(4);
    EXPECT_EQ(h.Table(), nullptr);
    EXPECT_EQ(h.BucketAt(3).head, nullptr);  // an empty table reads as empty buckets
    EXPECT_EQ(h.Find(7), nullptr);
    h.Clear(CHASH_RELEASE_NONE);
    int values[5] = {0, 1, 2, 3, 4};
    CHash<int>::Node nodes[5];
    const int32_t keys[5] = {1, 5, 2, 9, 6};  // buckets 1, 1, 2, 1, 2
    for (int i = 0; i < 5; ++i) h.Link(&nodes[i], keys[i], &values[i]);
    ASSERT_NE(h.Table(), nullptr);
    EXPECT_EQ(h.Count(), 5);
    EXPECT_EQ(h.Find(9), &values[3]);
    EXPECT_EQ(h.BucketAt(1).head, &nodes[0]);
    EXPECT_EQ(h.BucketAt(1).tail, &nodes[3]);

    EXPECT_EQ(h.Unlink(&nodes[1]), &values[1]);  // the middle of a chain
    EXPECT_EQ(nodes[0].next, &nodes[3]);
    EXPECT_EQ(nodes[3].prev, &nodes[0]);
    EXPECT_EQ(h.Unlink(&nodes[4]), &values[4]);  // a chain's tail
    EXPECT_EQ(h.BucketAt(2).tail, &nodes[2]);
    EXPECT_EQ(h.Count(), 3);

    // Last bucket first, each chain in order, as Clear goes.
    std::vector<int> drained;
    h.Drain([&](CHash<int>::Node* n) { drained.push_back(*n->value); });
    EXPECT_EQ(drained, (std::vector<int>{2, 0, 3}));
    EXPECT_EQ(h.Count(), 0);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(h.BucketAt(b).head, nullptr);
    h.Link(&nodes[1], 5, &values[1]);  // the emptied table takes nodes again
    EXPECT_EQ(h.Find(5), &values[1]);
    h.Unlink(&nodes[1]);  // the destructor must find no node of the caller's
}

TEST(CHash, NonPositiveBucketCountIsSafe)
{
    CHash<int> h(0);
    int v = 1;
    h.Insert(12345, &v);
    EXPECT_EQ(h.BucketCount(), 1);
    EXPECT_EQ(h.Find(12345), &v);
}

}  // namespace
