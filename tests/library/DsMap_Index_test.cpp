// The lookup index of ds_map against its bucket chains: after every kind of
// change, with many keys of mixed kinds and with keys whose CRC-32 agree.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "DsTestUtil.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

struct DsMapIndexTest : DsTest {};

CDS_Map* MapOf(const V& handle)
{
    return g_DsMapPool.slots[handle.Index()];
}

// The pairs a map should hold, in insertion order (a set of a present key
// keeps its place, a deleted key added again goes last).
struct IndexModel {
    struct Pair {
        V key;
        double value;
        bool live;
    };
    std::vector<Pair> pairs;
    std::unordered_map<std::string, size_t> live;  // key name -> its pair
    std::vector<V> gone;                           // keys that must not be found

    static std::string Name(const V& k)
    {
        return std::to_string(k.Kind()) + ":" + (k.Kind() == VALUE_STRING ? k.Text() : std::to_string(k.v.bits));
    }
    static bool Same(const V& a, const V& b) { return Name(a) == Name(b); }
    // Whether the key was present.
    bool Set(const V& key, double value)
    {
        auto it = live.find(Name(key));
        if (it != live.end()) {
            pairs[it->second].value = value;
            return true;
        }
        live.emplace(Name(key), pairs.size());
        pairs.push_back({key, value, true});
        return false;
    }
    void Forget(const V& key)
    {
        auto it = live.find(Name(key));
        if (it != live.end()) {
            pairs[it->second].live = false;
            live.erase(it);
        }
        gone.push_back(key);
    }
};

// Keys of mixed kinds: texts, texts of numbers ("7" beside 7), reals and int64s.
V MixedKey(int i)
{
    switch (i % 4) {
    case 0:
        return V(("k" + std::to_string(i)).c_str());
    case 1:
        return V(std::to_string(i).c_str());
    case 2:
        return V(static_cast<double>(i - 1));  // the number of the text key before it
    default:
        return V::Int64(1000000000000LL + i);
    }
}

// The model's order: bucket (CRC-32 of the key, low 8 bits), then insertion.
std::vector<const IndexModel::Pair*> ExpectedOrder(const IndexModel& model)
{
    std::vector<const IndexModel::Pair*> order;
    for (const auto& p : model.pairs)
        if (p.live) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) {
        return (DsMap_HashKey(&a->key.v) & 255) < (DsMap_HashKey(&b->key.v) & 255);
    });
    return order;
}

void ExpectMapHolds(const V& handle, const IndexModel& model, const char* step)
{
    CDS_Map* map = MapOf(handle);
    ASSERT_NE(map, nullptr) << step;
    EXPECT_TRUE(map->IndexMatchesBuckets()) << step;
    ASSERT_EQ(map->Size(), static_cast<int32_t>(model.live.size())) << step;
    size_t wrong = 0;
    for (const auto& p : model.pairs) {
        if (!p.live) continue;
        // A key of its own (another string) finds the pair as well.
        V probe = p.key.Kind() == VALUE_STRING ? V(p.key.Text().c_str()) : p.key;
        DsMapEntry* e = map->Find(&probe.v);
        if (e == nullptr || e->value.val != p.value) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << step;
    size_t found = 0;
    for (const V& k : model.gone) found += map->Find(&k.v) != nullptr;
    EXPECT_EQ(found, 0u) << step;
    // Iteration: the pairs in the model's order, and find_next walks it.
    auto order = ExpectedOrder(model);
    size_t at = 0, misplaced = 0;
    map->ForEach([&](const DsMapEntry* e) {
        V key;
        RValue_CopyConstruct(&key.v, &e->key);
        if (at >= order.size() || !IndexModel::Same(order[at]->key, key)) ++misplaced;
        ++at;
    });
    EXPECT_EQ(misplaced, 0u) << step;
    at = 0;
    misplaced = 0;
    for (DsMapEntry* e = map->FindFirst(); e; e = map->FindNext(&e->key), ++at) {
        V key;
        RValue_CopyConstruct(&key.v, &e->key);
        if (at >= order.size() || !IndexModel::Same(order[at]->key, key)) ++misplaced;
    }
    EXPECT_EQ(at, order.size()) << step;
    EXPECT_EQ(misplaced, 0u) << step;
}

}  // namespace

TEST_F(DsMapIndexTest, AgreesWithTheBucketsAfterEveryChange)
{
    constexpr int kKeys = 20000;
    V m = Call("ds_map_create");
    IndexModel model;
    auto set = [&](const V& key, double value) {
        Call("ds_map_set", {m, key, V(value)});
        model.Set(key, value);
    };

    struct Step {
        const char* name;
        std::function<V()> run;  // the map to check afterwards
    } steps[] = {
        {"set",
         [&] {
             for (int i = 0; i < kKeys; ++i) set(MixedKey(i), i);
             for (int i = 0; i < kKeys; i += 2) set(MixedKey(i), -i);  // present keys keep their place
             return m;
         }},
        {"replace",
         [&] {
             for (int i = 1; i < kKeys + 500; i += 3) {
                 V key = MixedKey(i);
                 double had = Call("ds_map_replace", {m, key, V(i + 0.25)}).Num();
                 EXPECT_EQ(had, model.Set(key, i + 0.25) ? 1 : 0) << i;
             }
             return m;
         }},
        {"delete",
         [&] {
             for (int i = 0; i < kKeys + 1000; i += 3) {
                 Call("ds_map_delete", {m, MixedKey(i)});
                 model.Forget(MixedKey(i));
             }
             Call("ds_map_delete", {m, V("never stored")});
             return m;
         }},
        {"delete and add back",
         [&] {
             for (int i = 1; i < 4000; i += 5) {
                 Call("ds_map_delete", {m, MixedKey(i)});
                 model.Forget(MixedKey(i));
             }
             for (int i = 1; i < 4000; i += 10) set(MixedKey(i), 7);  // back at the end of their chains
             std::erase_if(model.gone, [&](const V& k) { return model.live.count(IndexModel::Name(k)) != 0; });
             return m;
         }},
        {"copy",
         [&] {
             V other = Call("ds_map_create");
             Call("ds_map_add", {other, V("dropped by the copy"), V(1)});
             Call("ds_map_copy", {other, m});
             return other;
         }},
        {"read",
         [&] {
             V other = Call("ds_map_create");
             Call("ds_map_read", {other, Call("ds_map_write", {m})});
             return other;
         }},
        {"clear",
         [&] {
             Call("ds_map_clear", {m});
             for (auto& p : model.pairs)
                 if (p.live) model.Forget(p.key);
             for (int i = 0; i < 500; ++i) set(MixedKey(kKeys * 2 + i), i);
             return m;
         }},
    };
    for (auto& step : steps) {
        V checked = step.run();
        ExpectMapHolds(checked, model, step.name);
    }
}

// Keys of any kinds whose CRC-32 agree share one hash: each is still found,
// and deleting either leaves the other reachable.
TEST_F(DsMapIndexTest, KeysWithEqualCrcsStayApart)
{
    double fromBytes;
    memcpy(&fromBytes, "abcdefgh", 8);
    struct {
        V a, b;
    } cases[] = {
        {V("74449d226ee4"), V("43e242d322b6")},
        {V(19740.936790101285), V(148823.87098748714)},
        {V("abcdefgh"), V(fromBytes)},  // a text and the number of its bytes
    };
    for (auto& c : cases) {
        std::string name = c.a.Kind() == VALUE_STRING ? c.a.Text() : std::to_string(c.a.Num());
        ASSERT_EQ(DsMap_HashKey(&c.a.v), DsMap_HashKey(&c.b.v)) << name;
        V m = Call("ds_map_create");
        CDS_Map* map = MapOf(m);
        Call("ds_map_add", {m, V("other"), V(0)});
        Call("ds_map_add", {m, c.a, V(1)});
        Call("ds_map_add", {m, c.b, V(2)});
        EXPECT_EQ(Call("ds_map_size", {m}).Num(), 3) << name;
        EXPECT_TRUE(map->IndexMatchesBuckets()) << name;
        EXPECT_EQ(Call("ds_map_find_value", {m, c.a}).Num(), 1) << name;
        EXPECT_EQ(Call("ds_map_find_value", {m, c.b}).Num(), 2) << name;
        // One chain, in insertion order.
        V next = Call("ds_map_find_next", {m, c.a});
        EXPECT_TRUE(IndexModel::Same(next, c.b)) << name;

        for (int drop = 0; drop < 2; ++drop) {
            const V& gone = drop == 0 ? c.a : c.b;
            const V& kept = drop == 0 ? c.b : c.a;
            Call("ds_map_delete", {m, gone});
            EXPECT_TRUE(map->IndexMatchesBuckets()) << name << " drop " << drop;
            EXPECT_EQ(Call("ds_map_exists", {m, gone}).Num(), 0) << name << " drop " << drop;
            EXPECT_EQ(Call("ds_map_find_value", {m, kept}).Num(), drop == 0 ? 2 : 1) << name << " drop " << drop;
            Call("ds_map_add", {m, gone, V(drop == 0 ? 1 : 2)});
            EXPECT_TRUE(map->IndexMatchesBuckets()) << name << " drop " << drop;
        }
        Call("ds_map_delete", {m, c.a});
        Call("ds_map_delete", {m, c.b});
        EXPECT_TRUE(map->IndexMatchesBuckets()) << name;
        EXPECT_EQ(Call("ds_map_size", {m}).Num(), 1) << name;
        EXPECT_EQ(Call("ds_map_exists", {m, V("other")}).Num(), 1) << name;
    }
}

// Random sets and deletes over a small set of keys: the index's runs are cut
// and closed up at every place, the table grows and stays consistent.
TEST_F(DsMapIndexTest, RandomSetsAndDeletesKeepEveryKeyReachable)
{
    V m = Call("ds_map_create");
    CDS_Map* map = MapOf(m);
    constexpr int kPool = 3000;
    std::vector<int> stored(kPool, -1);  // the value of key i, -1 when absent
    std::mt19937 rng(56);
    for (int round = 0; round < 20; ++round) {
        for (int op = 0; op < 5000; ++op) {
            int i = static_cast<int>(rng() % kPool);
            V key = MixedKey(i);
            if (rng() % 3 == 0) {
                Call("ds_map_delete", {m, key});
                stored[i] = -1;
            } else {
                Call("ds_map_set", {m, key, V(op)});
                stored[i] = op;
            }
        }
        ASSERT_TRUE(map->IndexMatchesBuckets()) << round;
        int present = 0, wrong = 0;
        for (int i = 0; i < kPool; ++i) {
            V key = MixedKey(i);
            DsMapEntry* e = map->Find(&key.v);
            present += stored[i] >= 0;
            if (stored[i] < 0 ? e != nullptr : (e == nullptr || e->value.val != stored[i])) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << round;
        EXPECT_EQ(map->Size(), present) << round;
    }
}
