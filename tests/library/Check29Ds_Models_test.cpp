// Long random runs of list and map built-ins checked against small models of
// their rules: a list's items, capacity and leftover slots through inserts,
// deletes, sets, clears, sorts, texts and copies; a map's pairs and its
// iteration order (buckets in order, each in insertion order) for bucket
// counts that are and are not powers of two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

using Check29DsModels = QuietDsTest;

// A list's storage as the rules give it; NaN stands for undefined.
struct Check29DsListModel {
    // Every slot of the storage, not just the items: those from count on are leftovers, which a
    // later Set can bring back into the list. Its size is the capacity, and count never exceeds
    // it.
    std::vector<double> slots;
    int count = 0;

    int Capacity() const { return static_cast<int>(slots.size()); }
    void Grow(int to) { slots.resize(static_cast<size_t>(to), 0.0); }
    void Add(double v)
    {
        // Grows by 16 or by an eighth of the capacity, whichever is more: 0 becomes 16, 128
        // becomes 144, and then 144 becomes 162, as 144 / 8 is 18.
        if (count >= Capacity()) Grow(count + std::max(16, Capacity() / 8));
        slots[count++] = v;
    }
    void Insert(int p, double v)
    {
        // A position equal to count is allowed and appends; anything outside 0 to count changes
        // nothing.
        if (p < 0 || p > count) return;
        // Unlike Add, this grows by a flat 16 at any capacity.
        if (count >= Capacity()) Grow(count + 16);
        // Runs from the end down, so that each item is moved before its slot is overwritten.
        for (int i = count; i > p; --i) slots[i] = slots[i - 1];
        slots[p] = v;
        ++count;
    }
    void Delete(int p)
    {
        if (p < 0 || p >= count) return;
        for (int i = p; i < count - 1; ++i) slots[i] = slots[i + 1];
        // The slot given up becomes 0, whereas Clear leaves undefined behind. The capacity stays
        // as it was.
        slots[count - 1] = 0.0;
        --count;
    }
    // The position must not be negative; the caller checks that. Returns what the slot held, which
    // past the old end is a leftover: 0 from growth or a delete, or undefined from a clear.
    double Set(int p, double v)
    {
        const int c = std::max(count, p + 1);
        // Grows even when the new count would just fit: with capacity 16, setting position 15
        // gives c = 16 and a capacity of 32, though Add would fill that last slot without growing.
        if (c >= Capacity()) Grow(c + 16);
        count = c;
        const double old = slots[p];
        slots[p] = v;
        return old;
    }
    void Clear()
    {
        // Only the slots in use turn undefined, and the capacity is kept. After clearing three
        // items, a Set at 2 makes the list three long again with undefined at 0 and 1.
        for (int i = 0; i < count; ++i) slots[i] = NAN;
        count = 0;
    }
    bool HoldsUndefined() const
    {
        return std::any_of(slots.begin(), slots.begin() + count, [](double d) { return std::isnan(d); });
    }
};

void Check29DsExpectItem(const V& item, double want, int step, int at)
{
    // NaN compares unequal even to itself, so undefined needs a branch of its own.
    if (std::isnan(want)) {
        EXPECT_TRUE(item.IsUndefined()) << "step " << step << " item " << at;
    } else {
        EXPECT_EQ(item.Kind(), VALUE_NUMBER) << "step " << step << " item " << at;
        EXPECT_EQ(item.Num(), want) << "step " << step << " item " << at;
    }
}

TEST_F(Check29DsModels, ListItemsCapacityAndLeftoversFollowTheRules)
{
    g_ErrorSuppress = true;  // out-of-range replaces and negative sets report
    // The fixed seed makes a failing step repeatable. Every draw feeds the ones after it, so
    // adding or removing one changes the rest of the run.
    std::mt19937 rng(3);
    V l = Call("ds_list_create");
    Check29DsListModel model;
    for (int step = 0; step < 30000; ++step) {
        const int n = model.count;
        // Ranges from -1 to n + 18, so positions before the start, at the end and well past it all
        // come up.
        const int pos = static_cast<int>(rng() % static_cast<uint32_t>(n + 20)) - 1;
        const double val = rng() % 100;
        switch (rng() % 10) {
        case 0:
        case 1:
            Call("ds_list_add", {l, V(val)});
            model.Add(val);
            break;
        case 2:
            Call("ds_list_insert", {l, V(pos), V(val)});
            model.Insert(pos, val);
            break;
        case 3:
            Call("ds_list_delete", {l, V(pos)});
            model.Delete(pos);
            break;
        case 4:
            Call("ds_list_replace", {l, V(pos), V(val)});
            if (pos >= 0 && pos < n) model.slots[pos] = val;
            break;
        case 5: {
            V previous = Call("ds_list_set_post", {l, V(pos), V(val)});
            // The model is set while the arguments are worked out, and its old slot value is what
            // the built-in must have returned. A negative position leaves the model alone.
            if (pos >= 0) Check29DsExpectItem(previous, model.Set(pos, val), step, pos);
            break;
        }
        case 6:
            // Read back from its text (storage sized to the items), then copied
            // over the list with the copy's capacity.
            if (rng() % 10 == 0) {
                V t = Call("ds_list_create");
                Call("ds_list_read", {t, Call("ds_list_write", {l})});
                Call("ds_list_copy", {l, t});
                Call("ds_list_destroy", {t});
                // The capacity falls to exactly the item count and the leftovers go, so the next
                // add has to grow.
                model.slots.resize(static_cast<size_t>(model.count));
            }
            break;
        case 7:
            // A list with undefined in it is not sorted, because NaN breaks the ordering that
            // std::sort needs.
            if (rng() % 20 == 0 && !model.HoldsUndefined()) {
                const bool ascending = rng() % 2;
                Call("ds_list_sort", {l, V(ascending)});
                std::sort(model.slots.begin(), model.slots.begin() + n);
                if (!ascending) std::reverse(model.slots.begin(), model.slots.begin() + n);
            }
            break;
        case 8:
            if (rng() % 30 == 0) {
                Call("ds_list_clear", {l});
                model.Clear();
            }
            break;
        default:
            for (int p = 0; p < n; ++p)
                Check29DsExpectItem(Call("ds_list_find_value", {l, V(p)}), model.slots[p], step, p);
        }
        ASSERT_EQ(Call("ds_list_size", {l}).Num(), model.count) << step;
        // No built-in tells the capacity, so it is read from the list object in the pool.
        ASSERT_EQ(g_DsListPool.Get(l.Index())->m_capacity, model.Capacity()) << step;
        // The item checks only record a failure; stopping here keeps one mismatch from being
        // reported again at each later step.
        if (::testing::Test::HasFailure()) return;
        // Keeps the full read-backs short, and leaves undefined leftovers for later sets to
        // uncover.
        if (model.count > 300) {
            Call("ds_list_clear", {l});
            model.Clear();
        }
    }
}

// "s:text" is a string key, "n:number" a number key.
V Check29DsKey(const std::string& k)
{
    // Drops the two-character prefix: "s:5" gives the text "5" and "n:5" the number 5, which count
    // as different keys.
    if (k[0] == 's') return V(k.substr(2).c_str());
    return V(std::stod(k.substr(2)));
}

struct Check29DsPair {
    std::string key;
    double value;
};

TEST_F(Check29DsModels, MapPairsAndIterationOrderFollowTheBuckets)
{
    std::mt19937 rng(11);
    for (int buckets : {1, 2, 3, 4, 6, 256}) {
        SCOPED_TRACE(buckets);
        V m = Call("ds_map_create", {V(buckets)});
        std::vector<Check29DsPair> model;  // in insertion order
        auto bucketOf = [buckets](const std::string& k) {
            V key = Check29DsKey(k);
            // A mask, not a remainder: with 6 buckets the mask is 5, so only buckets 0, 1, 4 and 5
            // are ever used, and with 3 only 0 and 2.
            return DsMap_HashKey(&key.v) & static_cast<uint32_t>(buckets - 1);
        };
        auto order = [&]() {
            std::vector<std::string> out;
            for (int b = 0; b < buckets; ++b)
                for (const Check29DsPair& p : model)
                    if (bucketOf(p.key) == static_cast<uint32_t>(b)) out.push_back(p.key);
            return out;
        };
        auto at = [&model](const std::string& k) {
            for (size_t i = 0; i < model.size(); ++i)
                if (model[i].key == k) return static_cast<int>(i);
            return -1;
        };
        for (int step = 0; step < 3000; ++step) {
            // 24 numbers, each as text and as a number, make 48 possible keys, few enough that
            // adds often meet a key already there.
            const std::string k = (rng() % 2 ? "s:" : "n:") + std::to_string(rng() % 24);
            V key = Check29DsKey(k);
            const double val = rng() % 1000;
            const int i = at(k);
            switch (rng() % 8) {
            case 0:
                Call("ds_map_add", {m, key, V(val)});
                // Adding a key that exists keeps its old value; set and replace below overwrite
                // it, and both also add a missing key.
                if (i < 0) model.push_back({k, val});
                break;
            case 1:
                Call("ds_map_set", {m, key, V(val)});
                if (i < 0) model.push_back({k, val});
                else model[i].value = val;
                break;
            case 2:
                Call("ds_map_replace", {m, key, V(val)});
                if (i < 0) model.push_back({k, val});
                else model[i].value = val;
                break;
            case 3:
                Call("ds_map_delete", {m, key});
                // The remaining pairs keep their order, and a key added again later goes to the
                // end of its bucket.
                if (i >= 0) model.erase(model.begin() + i);
                break;
            case 4:
                // Through its text and a copy: the pairs come back in iteration
                // order, which each bucket keeps.
                if (rng() % 20 == 0) {
                    V t = Call("ds_map_create", {V(buckets)});
                    Call("ds_map_read", {t, Call("ds_map_write", {m})});
                    Call("ds_map_copy", {m, t});
                    Call("ds_map_destroy", {t});
                    std::vector<Check29DsPair> reordered;
                    // The positions are looked up in the old model, so it is replaced only after
                    // the loop.
                    for (const std::string& s : order()) reordered.push_back(model[at(s)]);
                    model = reordered;
                }
                break;
            default: {
                V found = Call("ds_map_find_value", {m, key});
                if (i < 0) ASSERT_TRUE(found.IsUndefined()) << k;
                else ASSERT_EQ(found.Num(), model[i].value) << k;
            }
            }
            ASSERT_EQ(Call("ds_map_size", {m}).Num(), model.size()) << step;
            ASSERT_TRUE(g_DsMapPool.Get(m.Index())->IndexMatchesBuckets()) << step;
            if (step % 50 != 0) continue;
            const std::vector<std::string> keys = order();
            V cur = Call("ds_map_find_first", {m});
            for (size_t j = 0; j < keys.size(); ++j) {
                V want = Check29DsKey(keys[j]);
                // The kind is compared first, since the text "5" and the number 5 are both
                // possible keys.
                ASSERT_EQ(cur.Kind(), want.Kind()) << step << " " << j;
                if (cur.Kind() == VALUE_STRING) ASSERT_EQ(cur.Text(), want.Text()) << step << " " << j;
                else ASSERT_EQ(cur.Num(), want.Num()) << step << " " << j;
                EXPECT_EQ(Call("ds_map_find_previous", {m, cur}).IsUndefined(), j == 0) << step << " " << j;
                cur = Call("ds_map_find_next", {m, cur});
            }
            // The step after the last key must give undefined; for an empty map this checks
            // find_first itself.
            ASSERT_TRUE(cur.IsUndefined()) << step;
            // An empty model has no last key, and back() may not be called on an empty vector.
            if (!keys.empty()) {
                V last = Call("ds_map_find_last", {m});
                V want = Check29DsKey(keys.back());
                EXPECT_EQ(last.Kind(), want.Kind()) << step;
            }
        }
    }
}

}  // namespace
