/*
 * Checks ds_map from the hash up: a key becomes a CRC-32, the low bits of that choose a bucket,
 * and the bucket's chain keeps insertion order, which fixes what iteration, the to-array functions
 * and find_next return. Most tests go through the script functions by way of Call and look into
 * g_DsMapPool only for what scripts cannot see. The later ones work on CDS_Map directly, to follow
 * entries and whole maps as they are dropped and reused. Reuse depends on the memory manager's
 * pools, a setting shared by the process, so the tests that switch it on put the earlier value
 * back. Reference counts of strings serve throughout as the evidence that nothing is kept or
 * released twice.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "platform/MemoryManager.h"

using namespace ds_test;

namespace {

struct DsMapTest : DsTest {};

// Works out the bucket from the eight bytes of the double, as the map does for a number key. The
// mask takes the place of a modulo, so buckets must be a power of two: with 256 it keeps the low 8
// bits, with 1 it gives 0 for every key.
uint32_t BucketOfNumber(double d, uint32_t buckets = 256)
{
    return Crc32_Compute(&d, 8) & (buckets - 1);
}

// The first non-negative integer key whose number falls in the bucket.
double KeyInBucket(uint32_t bucket)
{
    // The loop has no upper limit, so the bucket asked for must be below 256; a larger one would
    // never be met.
    for (int i = 0;; ++i)
        if (BucketOfNumber(i) == bucket) return i;
}

// Reads val without looking at each item's kind, so it is meant for arrays of numbers. A value
// that is not an array, such as the undefined an empty map gives, becomes an empty vector.
std::vector<double> Numbers(const V& array)
{
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY) return out;
    for (int32_t i = 0; i < array.v.pRefArray->length; ++i) out.push_back(array.v.pRefArray->items[i].val);
    return out;
}

}  // namespace

TEST_F(DsMapTest, Crc32IsTheReflectedRegisterWithoutFinalInversion)
{
    // The usual CRC-32 of "abc" is 0x352441C2; its complement is 0xCADBBE3D, the register before
    // the final inversion.
    EXPECT_EQ(Crc32_ComputeString("abc"), 0xCADBBE3Du);
    EXPECT_EQ(Crc32_Compute("abc", 3), 0xCADBBE3Du);
    // With no bytes to take in, the register keeps its starting value of all ones. A null string
    // counts as empty.
    EXPECT_EQ(Crc32_ComputeString(""), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_ComputeString(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32_Compute("x", 0), 0xFFFFFFFFu);
    EXPECT_EQ(~Crc32_ComputeString("123456789"), 0xCBF43926u);  // the published check value
}

// Eight bytes at a time must give the byte-at-a-time register for every
// length and start (the bucket of every key, and so the iteration order, hangs on it).
TEST_F(DsMapTest, Crc32MatchesTheByteWiseRegisterAtEveryLengthAndOffset)
{
    // The reference table, built bit by bit from the reflected polynomial, so it shares nothing
    // with the function under test.
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    uint8_t bytes[80];
    // 37 is odd, so the 80 bytes all differ modulo 256, and bytes taken in the wrong order or from
    // the wrong place change the result.
    for (int i = 0; i < 80; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    // Eight starts cover each alignment to an eight-byte step, and the lengths from 0 up cover
    // inputs shorter than one step, whole steps and every size of remainder.
    for (int offset = 0; offset < 8; ++offset)
        for (int length = 0; length + offset <= 80; ++length) {
            uint32_t crc = 0xFFFFFFFFu;
            for (int i = 0; i < length; ++i) crc = table[(crc ^ bytes[offset + i]) & 0xFF] ^ (crc >> 8);
            ASSERT_EQ(Crc32_Compute(bytes + offset, length), crc) << "offset " << offset << " length " << length;
        }
}

// Ints, int64s and booleans match the real of the same value, while a text of the number stays a
// key of its own. 0.0 and -0.0 compare equal as reals but differ in the sign bit, so their bytes
// hash apart and they are two keys.
TEST_F(DsMapTest, NumericFormsOfOneValueAreOneKey)
{
    struct {
        V stored, probe;
        bool same;
    } cases[] = {
        {V(5), V::Int32(5), true},
        {V(5), V::Int64(5), true},
        {V::Int32(5), V::Int64(5), true},
        {V::Int64(5), V(5.0), true},
        {V(1), V(true), true},
        {V(true), V::Int32(1), true},
        {V(0), V(false), true},
        {V(5), V("5"), false},
        {V(1), V("1"), false},
        {V(0.0), V(-0.0), false},
        {V(-0.0), V(0.0), false},
        {V(0.5), V(0.5), true},
        {V("a"), V("a"), true},
        {V("a"), V("A"), false},
        {V(), V(), true},  // undefined keys hash to 0
    };
    for (auto& c : cases) {
        V m = Call("ds_map_create");
        // The stored key goes in with "first" and the probe with "second". If they are one key,
        // the second add returns 0, the size stays 1 and "first" remains; if not, the map ends
        // with two pairs and the probe finds "second".
        EXPECT_EQ(Call("ds_map_add", {m, c.stored, V("first")}).Num(), 1);
        EXPECT_EQ(Call("ds_map_exists", {m, c.probe}).Num(), c.same ? 1 : 0) << c.stored.v.kind << "/" << c.probe.v.kind;
        EXPECT_EQ(Call("ds_map_add", {m, c.probe, V("second")}).Num(), c.same ? 0 : 1);
        EXPECT_EQ(Call("ds_map_size", {m}).Num(), c.same ? 1 : 2);
        EXPECT_EQ(Call("ds_map_find_value", {m, c.probe}).Text(), c.same ? "first" : "second");
        Call("ds_map_destroy", {m});
    }
}

TEST_F(DsMapTest, StructAndArrayKeysMatchByIdentity)
{
    V m = Call("ds_map_create");
    // s1 and s2 are both empty structs, so a comparison by content would let s2 find the pair
    // stored under s1.
    V s1, s2, a;
    JS_NewObject(&s1.v);
    JS_NewObject(&s2.v);
    RValue_InitArray(&a.v);
    Call("ds_map_add", {m, s1, V(1)});
    Call("ds_map_add", {m, a, V(2)});
    EXPECT_EQ(Call("ds_map_find_value", {m, s1}).Num(), 1);
    EXPECT_TRUE(Call("ds_map_find_value", {m, s2}).IsUndefined());
    EXPECT_EQ(Call("ds_map_find_value", {m, a}).Num(), 2);
    EXPECT_NE(g_DsMapPool.slots[m.Index()]->m_proxy, nullptr);
}

TEST_F(DsMapTest, AddSetReplaceAndThePreAndPostForms)
{
    V m = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {m, V("a"), V(1)}).Num(), 1);
    // add never overwrites: on a present key it returns 0 and the old value stays.
    EXPECT_EQ(Call("ds_map_add", {m, V("a"), V(9)}).Num(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {m, V("a")}).Num(), 1);
    EXPECT_TRUE(Call("ds_map_set", {m, V("a"), V(2)}).IsUndefined());
    EXPECT_EQ(Call("ds_map_find_value", {m, V("a")}).Num(), 2);
    // replace returns whether the key was present, but stores the pair either way, so the second
    // call finds the 3 that the first one put in.
    EXPECT_EQ(Call("ds_map_replace", {m, V("b"), V(3)}).Num(), 0);
    EXPECT_EQ(Call("ds_map_replace", {m, V("b"), V(4)}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, V("b")}).Num(), 4);
    // set_post returns the value from before the call, or the new one when the key was absent: 7
    // for the new key, then 7 again while 8 is stored. set_pre returns the new value, 9.
    EXPECT_EQ(Call("ds_map_set_post", {m, V("c"), V(7)}).Num(), 7);
    EXPECT_EQ(Call("ds_map_set_post", {m, V("c"), V(8)}).Num(), 7);
    EXPECT_EQ(Call("ds_map_set_pre", {m, V("c"), V(9)}).Num(), 9);
    EXPECT_EQ(Call("ds_map_find_value", {m, V("c")}).Num(), 9);
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 3);
    EXPECT_EQ(Call("ds_map_empty", {m}).Num(), 0);
    Call("ds_map_delete", {m, V("a")});
    // Deleting a key that is not there does nothing and reports nothing.
    Call("ds_map_delete", {m, V("absent")});
    EXPECT_EQ(Call("ds_map_exists", {m, V("a")}).Num(), 0);
    EXPECT_TRUE(Call("ds_map_find_value", {m, V("a")}).IsUndefined());
    Call("ds_map_clear", {m});
    EXPECT_EQ(Call("ds_map_empty", {m}).Num(), 1);
}

TEST_F(DsMapTest, KeysWithinThePrecisionStillNeedEqualHashes)
{
    V m = Call("ds_map_create");
    Call("ds_map_add", {m, V(1.0), V("one")});
    // 1.001 lies within 0.01 of the stored 1.0, yet its bytes and so its hash differ. The
    // precision can only matter between keys whose hashes already agree.
    Call("ds_set_precision", {V(0.01)});
    EXPECT_EQ(Call("ds_map_exists", {m, V(1.001)}).Num(), 0);
    EXPECT_EQ(Call("ds_map_exists", {m, V(1.0)}).Num(), 1);
}

TEST_F(DsMapTest, IllegalKeyKindsAreReportedYetStored)
{
    V m = Call("ds_map_create");
    V key = V::Int32(0);
    // Only the kind is changed; the payload stays the integer 0, so there is no pointer behind
    // this key.
    key.v.kind = VALUE_VEC3;
    EXPECT_EQ(ReportOf([&] { Call("ds_map_set", {m, key, V(1)}); }), "Illegal key type for ds_map");
    // With errors suppressed the set carries on after its report, and the pair is in the map for
    // the size check.
    g_ErrorSuppress = true;
    Call("ds_map_set", {m, key, V(1)});
    g_ErrorSuppress = false;
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 1);
    // add accepts any key kind
    EXPECT_EQ(ReportOf([&] { Call("ds_map_add", {m, key, V(1)}); }), "");
}

TEST_F(DsMapTest, IterationFollowsBucketsThenInsertion)
{
    double k3 = KeyInBucket(3), k200 = KeyInBucket(200);
    V m = Call("ds_map_create");
    // The key of the higher bucket goes in first, so insertion order and bucket order disagree and
    // the walk shows which one counts.
    Call("ds_map_add", {m, V(k200), V("late bucket")});
    Call("ds_map_add", {m, V(k3), V("early bucket")});
    EXPECT_EQ(Call("ds_map_find_first", {m}).Num(), k3);
    EXPECT_EQ(Call("ds_map_find_last", {m}).Num(), k200);
    EXPECT_EQ(Call("ds_map_find_next", {m, V(k3)}).Num(), k200);
    EXPECT_TRUE(Call("ds_map_find_next", {m, V(k200)}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_find_previous", {m, V(k3)}).IsUndefined());
    EXPECT_EQ(Call("ds_map_find_previous", {m, V(k200)}).Num(), k3);
    EXPECT_TRUE(Call("ds_map_find_next", {m, V("absent")}).IsUndefined());

    // Many keys: the to-array order is (bucket, insertion).
    V big = Call("ds_map_create");
    std::vector<std::pair<uint32_t, double>> expected;
    for (int i = 0; i < 600; ++i) {
        // 7919 and 1000 have no common factor, so the 600 keys are all different and come in
        // scattered order: 0, 919, 838 and so on. In 256 buckets some chains must hold several of
        // them, which is what tests the order within a bucket.
        double key = (i * 7919) % 1000;
        if (Call("ds_map_add", {big, V(key), V(i)}).Num() == 1) expected.emplace_back(BucketOfNumber(key), key);
    }
    // The sort must be stable: it compares buckets only, and keys of one bucket have to keep the
    // order in which they were added.
    std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<double> keys;
    for (auto& e : expected) keys.push_back(e.second);
    EXPECT_EQ(Numbers(Call("ds_map_keys_to_array", {big})), keys);
    // find_next walks the same order.
    std::vector<double> walked;
    // An undefined result ends the walk, which works because no key of this map is undefined.
    for (V k = Call("ds_map_find_first", {big}); !k.IsUndefined(); k = Call("ds_map_find_next", {big, k}))
        walked.push_back(k.Num());
    EXPECT_EQ(walked, keys);
}

TEST_F(DsMapTest, OneBucketMapIteratesInInsertionOrder)
{
    // With one bucket every key lands in the same chain, so the whole map iterates in insertion
    // order.
    V m = CallRow("ds_map_create", {V(1)});
    for (int k : {9, 3, 7, 1}) Call("ds_map_add", {m, V(k), V(k * 10)});
    EXPECT_EQ(Numbers(Call("ds_map_keys_to_array", {m})), (std::vector<double>{9, 3, 7, 1}));
    EXPECT_EQ(Numbers(Call("ds_map_values_to_array", {m})), (std::vector<double>{90, 30, 70, 10}));
    // Bucket counts that cannot be allocated fall back to the default.
    for (int n : {0, -5, 1 << 30}) {
        V odd = CallRow("ds_map_create", {V(n)});
        EXPECT_EQ(g_DsMapPool.slots[odd.Index()]->m_hash.BucketCount(), 256) << n;
    }
}

TEST_F(DsMapTest, KeysAndValuesToArray)
{
    V m = Call("ds_map_create", {});
    // An empty map gives undefined, not an empty array.
    EXPECT_TRUE(Call("ds_map_keys_to_array", {m}).IsUndefined());
    V arr;
    RValue_InitArray(&arr.v);
    V zero(0);
    // Two zeros are put in first, so the keys 5 and 6 must land at positions 2 and 3 instead of
    // overwriting what the array held.
    Array_SetValue(&arr.v, &zero.v, nullptr, 0);
    Array_SetValue(&arr.v, &zero.v, nullptr, 1);
    V m1 = CallRow("ds_map_create", {V(1)});
    Call("ds_map_add", {m1, V(5), V("five")});
    Call("ds_map_add", {m1, V(6), V("six")});
    V out = Call("ds_map_keys_to_array", {m1, arr});
    EXPECT_EQ(out.v.pRefArray, arr.v.pRefArray);  // the argument's array, appended to
    EXPECT_EQ(Numbers(out), (std::vector<double>{0, 0, 5, 6}));
    EXPECT_EQ(ReportOf([&] { Call("ds_map_values_to_array", {m1, V("x")}); }), "expected array got string\n");
}

TEST_F(DsMapTest, MarkedChildrenGoWithClearButNotWithDelete)
{
    // The list and the inner map are stored as marked children: clear and destroy take such
    // children along, while deleting a single pair leaves its child alive.
    V m = Call("ds_map_create");
    V l = Call("ds_list_create");
    V inner = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_add_list", {m, V("l"), l}).Num(), 1);
    EXPECT_EQ(Call("ds_map_add_map", {m, V("m"), inner}).Num(), 1);
    EXPECT_TRUE(Call("ds_map_is_list", {m, V("l")}).Num());
    EXPECT_FALSE(Call("ds_map_is_map", {m, V("l")}).Num());
    EXPECT_TRUE(Call("ds_map_is_map", {m, V("m")}).Num());
    EXPECT_TRUE(Call("ds_map_is_list", {m, V("absent")}).IsUndefined());
    V found = Call("ds_map_find_value", {m, V("l")});
    EXPECT_EQ(found.v.kind, VALUE_REF);  // the handle as given, marks cleared
    EXPECT_EQ(found.Index(), l.Index());

    // The inner map's pair goes before the clear, so by then the outer map no longer knows of it.
    // That is why it outlives the clear and the list, still stored, does not.
    Call("ds_map_delete", {m, V("m")});
    EXPECT_TRUE(Call("ds_exists", {inner, V(DS_TYPE_MAP)}).Num());
    Call("ds_map_clear", {m});
    EXPECT_FALSE(Call("ds_exists", {l, V(DS_TYPE_LIST)}).Num());
    EXPECT_TRUE(Call("ds_exists", {inner, V(DS_TYPE_MAP)}).Num());
}

TEST_F(DsMapTest, ReplaceFormsCheckTheirIndexThemselves)
{
    V m = Call("ds_map_create");
    V other = Call("ds_map_create");
    V l = Call("ds_list_create");
    Call("ds_map_add", {m, V("x"), V(1)});
    // m is the first map and so has index 0: the plain number 0 names it just as its handle does.
    // No map has index 7, and the only list has index 0, so 3 and -1 name none.
    struct {
        const char* name;
        V index;
        std::string message;
    } cases[] = {
        {"ds_map_replace_map", m, "Unable to use same map for replace"},
        {"ds_map_replace_map", V(0), "Unable to use same map for replace"},
        {"ds_map_replace_map", V(7), "Invalid map index for value"},
        {"ds_map_replace_list", V(3), "Invalid list index for value"},
        {"ds_map_replace_list", V(-1), "Invalid list index for value"},
    };
    for (auto& c : cases) EXPECT_EQ(ReportOf([&] { Call(c.name, {m, V("x"), c.index}); }), c.message) << c.name;
    // The refused calls must leave the pair as it was, with neither a new value nor a mark.
    EXPECT_EQ(Call("ds_map_find_value", {m, V("x")}).Num(), 1);
    EXPECT_FALSE(Call("ds_map_is_map", {m, V("x")}).Num());

    EXPECT_EQ(Call("ds_map_replace_map", {m, V("x"), other}).Num(), 1);
    EXPECT_TRUE(Call("ds_map_is_map", {m, V("x")}).Num());
    // "y" is absent, so the result is 0, but the pair is stored and marked as a list all the same,
    // even from a plain index.
    EXPECT_EQ(Call("ds_map_replace_list", {m, V("y"), V(l.Index())}).Num(), 0);
    EXPECT_TRUE(Call("ds_map_is_list", {m, V("y")}).Num());
    Call("ds_map_destroy", {m});
    EXPECT_FALSE(Call("ds_exists", {other, V(DS_TYPE_MAP)}).Num());
    EXPECT_FALSE(Call("ds_exists", {l, V(DS_TYPE_LIST)}).Num());
}

TEST_F(DsMapTest, CopyDropsTheDestinationsPairsButNotItsChildren)
{
    V a = Call("ds_map_create"), b = Call("ds_map_create");
    V child = Call("ds_list_create");
    Call("ds_map_add_list", {a, V("child"), child});
    Call("ds_map_add", {b, V("k"), V("v")});
    Call("ds_map_copy", {a, b});
    // Unlike clear, the copy drops a marked pair without destroying the child behind it.
    EXPECT_TRUE(Call("ds_exists", {child, V(DS_TYPE_LIST)}).Num());
    EXPECT_EQ(Call("ds_map_exists", {a, V("child")}).Num(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {a, V("k")}).Text(), "v");
    // Copying a map onto itself must not drop the pairs before they are read.
    Call("ds_map_copy", {a, a});
    EXPECT_EQ(Call("ds_map_size", {a}).Num(), 1);
    // Marks travel with the copy.
    Call("ds_map_add_list", {b, V("c2"), child});
    Call("ds_map_copy", {a, b});
    EXPECT_TRUE(Call("ds_map_is_list", {a, V("c2")}).Num());
}

// With the memory manager pooling small blocks, a thread reuses the entries
// its dropped maps gave up: the reused ones must start as new ones (no value
// of the old map kept, no reference left on it) and a key's precomputed hash
// must find what the plain add stored. Run on a thread of its own, whose kept
// entries go back to the manager when it ends.
TEST_F(DsMapTest, EntriesOfDroppedMapsAreReusedClean)
{
    const bool wasEnabled = MemoryManager::PoolsEnabled();
    MemoryManager::Init();
    MemoryManager::SetPoolsEnabled(true);
    std::thread worker([] {
        RValue text;
        // This reference is the first of the string's count; the three entries below each add one,
        // which makes 4, and deleting the map must bring it back to 1.
        RValue_InitString(&text, "shared value");
        std::vector<const DsMapEntry*> before;
        {
            auto* map = new CDS_Map(8);
            for (double k : {1.0, 2.0, 3.0}) {
                RValue key;
                RValue_InitReal(&key, k);
                map->Add(&key, &text);
            }
            EXPECT_EQ(text.pRefString->count.load(), 4);
            // The entries are noted as addresses only. After the delete they are compared and
            // never followed.
            map->ForEach([&](DsMapEntry* e) { before.push_back(e); });
            delete map;
        }
        EXPECT_EQ(text.pRefString->count.load(), 1);
        auto* map = new CDS_Map(8);
        RValue name, value;
        RValue_InitString(&name, "name");
        RValue_InitReal(&value, 7);
        // The pair is stored with a hash worked out beforehand and then looked for by the plain
        // Add, and below the other way round: both paths must use the same hash.
        EXPECT_TRUE(map->AddHashed(&name, DsMap_HashKey(&name), &value));
        EXPECT_FALSE(map->Add(&name, &value));
        RValue other;
        // A second string object with the same text, so the match has to come from the content and
        // not from the pointer.
        RValue_InitString(&other, "name");
        EXPECT_FALSE(map->AddHashed(&other, DsMap_HashKey(&other), &value));
        DsMapEntry* e = map->Find(&other);
        ASSERT_NE(e, nullptr);
        // The address must be one of the three noted before. Without this the checks that follow
        // could pass on a fresh entry and say nothing about reuse.
        EXPECT_NE(std::find(before.begin(), before.end(), e), before.end());
        EXPECT_EQ(KindOf(&e->value), VALUE_NUMBER);
        EXPECT_EQ(e->value.val, 7);
        // The chain node inside the entry must point back to the entry that holds it.
        EXPECT_EQ(e->node.value, e);
        EXPECT_EQ(map->Size(), 1);
        EXPECT_TRUE(map->IndexMatchesBuckets());
        delete map;
        // These are plain RValues, so their string references are given back by hand; value is a
        // number and holds none.
        for (RValue* v : {&text, &name, &other}) RValue_Release(v);
    });
    // The setting is put back only after the join, since the worker relies on the pools up to its
    // end.
    worker.join();
    MemoryManager::SetPoolsEnabled(wasEnabled);
}

namespace {

// The recycling of maps only runs while the memory manager pools small blocks
// (sanitizer builds switch it off): these tests switch it on.
struct DsMapPooledTest : DsMapTest {
    bool wasEnabled = false;
    void SetUp() override
    {
        DsMapTest::SetUp();
        MemoryManager::Init();
        wasEnabled = MemoryManager::PoolsEnabled();
        MemoryManager::SetPoolsEnabled(true);
    }
    void TearDown() override
    {
        // The base fixture cleans up while the pools are still on; only then does the earlier
        // setting return.
        DsMapTest::TearDown();
        MemoryManager::SetPoolsEnabled(wasEnabled);
    }
};

// The key texts in the map's own iteration order, so two maps can be compared for pairs and order
// at once.
std::vector<std::string> KeysInOrder(const CDS_Map* map)
{
    std::vector<std::string> keys;
    map->ForEach([&](DsMapEntry* e) { keys.push_back(RValue_GetText(&e->key)); });
    return keys;
}

// Points into the map's entry, so it must be read before the pair is changed or the map destroyed;
// null when the key is absent.
const RValue* ValueOf(const CDS_Map* map, const char* key)
{
    V k(key);
    DsMapEntry* e = map->Find(&k.v);
    return e ? &e->value : nullptr;
}

// The value must hold a string, and the count includes the reference of the V passed in.
int32_t CountOf(const V& text) { return text.v.pRefString->count.load(); }

}  // namespace

// A map made from a shape is the map the same adds would make (pairs, order,
// index); destroyed unchanged it goes back to the shape with its keys and
// comes out again as the next map of the shape with only the new values. A
// kept string is reused when the next map holds the same one and released
// when it does not.
TEST_F(DsMapPooledTest, ShapedMapsComeBackWithTheirKeys)
{
    DsMapShape shape({"type", "id", "ip", "port", "size", "buffer"}, 8);
    V address("10.0.0.1"), other("::1");
    // The values follow the order of the shape's names: type 3, the id, the ip, port 80, then 0
    // for size and buffer. The vector releases nothing, so the ip passed in must outlive it.
    const auto values = [&](double id, const V& ip) {
        std::vector<RValue> v(6);
        for (RValue& r : v) RValue_InitReal(&r, 0);
        RValue_InitReal(&v[0], 3);
        RValue_InitReal(&v[1], id);
        v[2] = ip.v;  // lent: the map takes its own reference
        RValue_InitReal(&v[3], 80);
        return v;
    };
    // The test calls the pool and the map functions directly, and so holds the lock itself for its
    // whole length.
    DsLock lock;
    CDS_Map plain(8);
    {
        std::vector<RValue> v = values(7, address);
        // The ordinary map for comparison, built from the shape's own keys and hashes, so any
        // difference in order comes from DsMap_NewShaped.
        for (int32_t i = 0; i < shape.count; ++i) plain.AddHashed(&shape.keys[i], shape.hashes[i], &v[i]);
    }
    std::vector<RValue> first = values(7, address);
    CDS_Map* map = DsMap_NewShaped(&shape, first.data());
    EXPECT_EQ(KeysInOrder(map), KeysInOrder(&plain));
    EXPECT_EQ(map->Size(), 6);
    EXPECT_TRUE(map->IndexMatchesBuckets());
    EXPECT_EQ(ValueOf(map, "id")->val, 7);
    EXPECT_EQ(CountOf(address), 3);  // ours, the plain map's and this map's

    DsMap_DestroyIndex(g_DsMapPool.Insert(map));
    EXPECT_EQ(shape.spareCount, 1);
    EXPECT_EQ(CountOf(address), 3);  // kept for the next map

    std::vector<RValue> second = values(8, address);
    // The same address shows that the spare was taken and no new map was made.
    EXPECT_EQ(DsMap_NewShaped(&shape, second.data()), map);
    EXPECT_EQ(shape.spareCount, 0);
    EXPECT_EQ(map->m_destroyStamp, 0u);
    EXPECT_EQ(KeysInOrder(map), KeysInOrder(&plain));
    EXPECT_EQ(ValueOf(map, "id")->val, 8);
    // The new ip is the string the spare had kept, so the map reuses its reference and the count
    // stays at 3.
    EXPECT_EQ(ValueOf(map, "ip")->pRefString, address.v.pRefString);
    EXPECT_EQ(CountOf(address), 3);
    EXPECT_TRUE(map->IndexMatchesBuckets());
    DsMap_DestroyIndex(g_DsMapPool.Insert(map));

    std::vector<RValue> third = values(9, other);
    EXPECT_EQ(DsMap_NewShaped(&shape, third.data()), map);
    // With another ip the kept string is let go: address is back to ours and the plain map's, and
    // other has ours and this map's.
    EXPECT_EQ(CountOf(address), 2);
    EXPECT_EQ(CountOf(other), 2);
    EXPECT_EQ(RValue_GetText(ValueOf(map, "ip")), std::string("::1"));
    DsMap_DestroyIndex(g_DsMapPool.Insert(map));
    shape.ReleaseSpares();
    EXPECT_EQ(shape.spareCount, 0);
    EXPECT_EQ(CountOf(other), 1);
}

// Any change of a shaped map's keys (a pair added or deleted, a key set again)
// makes it an ordinary map: destroyed, it releases everything. Values changed
// in place keep it shaped; a marked child stored in it is destroyed with it.
TEST_F(DsMapPooledTest, ShapedMapsWithChangedKeysAreDestroyedWhole)
{
    DsMapShape shape({"type", "id"}, 8);
    // Lent from temporaries, which is fine for numbers: they hold no reference that could end with
    // them.
    const RValue v[2] = {V(1).v, V(2).v};
    // The lock is held only while the map is made and put into the pool; the script calls that
    // change it come afterwards.
    const auto make = [&] {
        DsLock lock;
        return V::Ref(REFTYPE_DS_MAP, g_DsMapPool.Insert(DsMap_NewShaped(&shape, v)));
    };
    struct Change {
        const char* name;
        std::function<void(const V&)> apply;
        bool staysShaped;
    };
    // Setting "id" again counts as a change of keys although the names stay the same, whereas
    // ds_map_replace writes into the entry in place and leaves the map shaped.
    const Change changes[] = {
        {"added", [](const V& m) { Call("ds_map_add", {m, V("extra"), V(1)}); }, false},
        {"deleted", [](const V& m) { Call("ds_map_delete", {m, V("id")}); }, false},
        {"key set again", [](const V& m) { Call("ds_map_set", {m, V("id"), V(5)}); }, false},
        {"value replaced", [](const V& m) { Call("ds_map_replace", {m, V("id"), V("text")}); }, true},
        {"unchanged", [](const V&) {}, true},
    };
    for (const Change& c : changes) {
        // Spares of the case before are released first, so the count below speaks for this change
        // alone.
        shape.ReleaseSpares();
        V map = make();
        c.apply(map);
        Call("ds_map_destroy", {map});
        EXPECT_EQ(shape.spareCount, c.staysShaped ? 1 : 0) << c.name;
    }

    V map = make();
    V list = Call("ds_list_create");
    // The list is stored in place under "id", so the map stays shaped and is expected among the
    // spares after its child has been destroyed.
    Call("ds_map_replace_list", {map, V("id"), list});
    Call("ds_map_destroy", {map});
    EXPECT_EQ(shape.spareCount, 1);
    EXPECT_EQ(Call("ds_exists", {list, V(2)}).Num(), 0);  // the child went with its map
    {
        DsLock lock;
        CDS_Map* again = DsMap_NewShaped(&shape, v);
        EXPECT_EQ(ValueOf(again, "id")->val, 2);
        // The spare last held a marked list here. A mark left on the kind would pass the plain
        // number 2 off as a child.
        EXPECT_EQ(ValueOf(again, "id")->kind & DS_MARKS, 0u);
        DsMap_DestroyIndex(g_DsMapPool.Insert(again));
    }

    // Two equal names make fewer pairs than the shape: not one of its maps.
    DsMapShape twice({"a", "a"}, 8);
    {
        DsLock lock;
        CDS_Map* odd = DsMap_NewShaped(&twice, v);
        EXPECT_EQ(odd->Size(), 1);
        DsMap_DestroyIndex(g_DsMapPool.Insert(odd));
    }
    EXPECT_EQ(twice.spareCount, 0);
    shape.ReleaseSpares();
}

// Destroyed small maps, and default maps that never held a pair, come back
// from DsMap_New as new ones: empty, unstamped, their index consistent, their
// old keys released.
TEST_F(DsMapPooledTest, RecycledMapsStartAsNewOnes)
{
    DsLock lock;
    V key("kept key");
    CDS_Map* small = DsMap_New(8);
    for (double d : {1.0, 2.0, 3.0}) {
        V value(d);
        // Keys are texts such as "1.000000", so the recycled map has strings to release and not
        // just numbers.
        V k(std::to_string(d).c_str());
        small->Add(&k.v, &value.v);
    }
    // The same string is both key and value, so the pair takes two references: 3 with ours, and 1
    // once the map is destroyed.
    small->Add(&key.v, &key.v);
    EXPECT_EQ(CountOf(key), 3);
    DsMap_DestroyIndex(g_DsMapPool.Insert(small));
    EXPECT_EQ(CountOf(key), 1);
    CDS_Map* again = DsMap_New(8);
    EXPECT_EQ(again, small);
    EXPECT_EQ(again->Size(), 0);
    EXPECT_EQ(again->m_destroyStamp, 0u);
    EXPECT_EQ(again->FindFirst(), nullptr);
    EXPECT_TRUE(again->IndexMatchesBuckets());
    V one(1);
    // Add returns true, so the pair of the map's former life can no longer be found under the same
    // key.
    EXPECT_TRUE(again->Add(&key.v, &one.v));
    EXPECT_EQ(ValueOf(again, "kept key")->val, 1);
    EXPECT_TRUE(again->IndexMatchesBuckets());
    DsMap_DestroyIndex(g_DsMapPool.Insert(again));
    CDS_Map* four = DsMap_New(4);  // another count is not taken
    EXPECT_EQ(four->m_hash.BucketCount(), 4);
    delete four;

    // Never given a pair, so this map of the default 256 buckets may be kept and handed out again.
    CDS_Map* plain = DsMap_New();
    DsMap_DestroyIndex(g_DsMapPool.Insert(plain));
    CDS_Map* plainAgain = DsMap_New();
    EXPECT_EQ(plainAgain, plain);
    EXPECT_EQ(plainAgain->m_hash.BucketCount(), 256);
    delete plainAgain;
}

// Clearing releases every string, the hold on the string lock given up around
// a marked child's destruction.
TEST_F(DsMapTest, ClearReleasesEveryStringAroundMarkedChildren)
{
    V shared("shared text");
    V map = Call("ds_map_create");
    for (int i = 0; i < 40; ++i) {
        const std::string name = "key " + std::to_string(i);
        // 4, 13, 22 and 31 are stored as lists, which leaves 36 of the 40 pairs holding the shared
        // text. Both sorts must be in one map, because destroying a child interrupts the releasing
        // of strings.
        if (i % 9 == 4) Call("ds_map_add_list", {map, V(name.c_str()), Call("ds_list_create")});
        else Call("ds_map_add", {map, V(name.c_str()), shared});
    }
    EXPECT_EQ(CountOf(shared), 37);  // ours and 36 pairs
    Call("ds_map_clear", {map});
    EXPECT_EQ(CountOf(shared), 1);
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 0);
    int32_t last = -1, used = 0;
    // No list may be left in use: the clear has destroyed all four children.
    EXPECT_EQ(DsList_CountInUse(&last, &used), 0);
}
