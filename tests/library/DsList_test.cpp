/*
 * Runs the list builtins by name through Call and checks them from two sides: the value a call
 * returns, and the raw list behind the handle, where capacity and leftover slots can be seen.
 * Tests build a list with ListWith, act on it, then read it back with Items, which stops at the
 * item count. The error switch and the random state are global, so the tests that change them
 * depend on the order of their steps.
 */
#include <algorithm>
#include <cstring>

#include "DsTestUtil.h"
#include "library/DsList.h"
#include "platform/Random.h"

using namespace ds_test;

namespace {

struct DsListTest : DsTest {};

// The handle's index is used directly as a slot number, with no range check, so pass only a handle
// of a live list.
CDS_List* ListOf(const V& h)
{
    return g_DsListPool.slots[h.Index()];
}

// The items as numbers (undefined as -999, strings by their first letter).
std::vector<double> Items(const V& h)
{
    // Strings and numbers share one output, so the string "x" and the number 120 look the same
    // here. Slots past m_count are left out; a test that needs them reads m_items itself.
    std::vector<double> out;
    CDS_List* l = ListOf(h);
    for (int32_t i = 0; i < l->m_count; ++i) {
        const RValue& v = l->m_items[i];
        // The kind is masked before it is compared, so extra bits beside the base kind do not hide
        // an undefined or a string.
        if ((v.kind & KIND_MASK) == VALUE_UNDEFINED) out.push_back(-999);
        else if ((v.kind & KIND_MASK) == VALUE_STRING) out.push_back(RValue_GetText(&v)[0]);
        else out.push_back(v.val);
    }
    return out;
}

V ListWith(std::vector<double> items)
{
    V l = Call("ds_list_create");
    for (double d : items) Call("ds_list_add", {l, V(d)});
    return l;
}

}  // namespace

TEST_F(DsListTest, AddGrowsBySixteenThenByAnEighth)
{
    V l = Call("ds_list_create");
    std::vector<int32_t> capacities;
    for (int i = 0; i < 200; ++i) {
        Call("ds_list_add", {l, V(i)});
        int32_t c = ListOf(l)->m_capacity;
        // A capacity is noted only when it changes, so the vector is the growth sequence and not
        // 200 entries.
        if (capacities.empty() || capacities.back() != c) capacities.push_back(c);
    }
    // The step is 16 until an eighth of the capacity is larger. 128 / 8 is still 16, giving 144;
    // then 144 + 18 = 162, 162 + 20 = 182 and 182 + 22 = 204, with the eighth rounded down.
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 200);
    // Several values in one call, in argument order; none is fine too.
    V m = Call("ds_list_create");
    Call("ds_list_add", {m, V(1), V(2), V(3)});
    Call("ds_list_add", {m});
    EXPECT_EQ(Items(m), (std::vector<double>{1, 2, 3}));
}

TEST_F(DsListTest, InsertAndDeleteEdges)
{
    // On three items, position 3 is the edge that differs: insert accepts it and appends, while
    // delete has nothing there and leaves the list alone. Positions 4 and -1 change nothing and
    // are not clamped.
    struct {
        const char* op;
        int position;
        std::vector<double> expected;
    } cases[] = {
        {"insert", 3, {10, 20, 30, 99}}, {"insert", 4, {10, 20, 30}},     {"insert", -1, {10, 20, 30}},
        {"insert", 0, {99, 10, 20, 30}}, {"insert", 1, {10, 99, 20, 30}}, {"delete", 0, {20, 30}},
        {"delete", 2, {10, 20}},         {"delete", 3, {10, 20, 30}},     {"delete", -1, {10, 20, 30}},
    };
    for (auto& c : cases) {
        V l = ListWith({10, 20, 30});
        if (std::string(c.op) == "insert") Call("ds_list_insert", {l, V(c.position), V(99)});
        else Call("ds_list_delete", {l, V(c.position)});
        EXPECT_EQ(Items(l), c.expected) << c.op << " " << c.position;
        Call("ds_list_destroy", {l});
    }
    // A delete empties the slot behind the last item to the number 0.
    V l = ListWith({1, 2});
    Call("ds_list_delete", {l, V(0)});
    // The count is now 1, so slot 1 lies behind the last item and Items would not show it.
    EXPECT_EQ(ListOf(l)->m_items[1].kind, VALUE_NUMBER);
    EXPECT_EQ(ListOf(l)->m_items[1].val, 0.0);
    // Insert into a full list grows by 16.
    V full = ListWith(std::vector<double>(16, 1.0));
    Call("ds_list_insert", {full, V(0), V(2)});
    EXPECT_EQ(ListOf(full)->m_capacity, 32);  // count + 16, not the add rule
}

TEST_F(DsListTest, SetGrowsAndFillsWithTheLeftovers)
{
    // A set past the end raises the count to position + 1, here 6, and the slots skipped over
    // become items with whatever they held. In a new list that is the number 0.
    V fresh = Call("ds_list_create");
    Call("ds_list_set", {fresh, V(5), V("x")});
    EXPECT_EQ(Items(fresh), (std::vector<double>{0, 0, 0, 0, 0, 'x'}));

    // Clear leaves undefined in the slots it empties, so the same set now exposes five undefined
    // items where the new list showed zeros.
    V cleared = ListWith(std::vector<double>(10, 7.0));
    Call("ds_list_clear", {cleared});
    Call("ds_list_set", {cleared, V(5), V("x")});
    EXPECT_EQ(Items(cleared), (std::vector<double>{-999, -999, -999, -999, -999, 'x'}));

    V l = ListWith({4});
    // The post form returns the value that was there before, the pre form the value just stored.
    EXPECT_EQ(Call("ds_list_set_post", {l, V(0), V(9)}).Num(), 4);
    EXPECT_EQ(Items(l), (std::vector<double>{9}));
    EXPECT_EQ(Call("ds_list_set_pre", {l, V(0), V(8)}).Num(), 8);
    EXPECT_TRUE(Call("ds_list_set_post", {l, V(3), V(1)}).Num() == 0);  // grown slot: the number 0

    CaptureRelease release;
    // A negative index is handled differently by the two calls: the plain set only writes a line
    // to the release output, while the pre form raises an error report.
    Call("ds_list_set", {l, V(-1), V(3)});
    EXPECT_EQ(release.Text(), "LIST " + std::to_string(l.Index()) + " index is negative (-1)\n");
    EXPECT_EQ(ReportOf([&] { Call("ds_list_set_pre", {l, V(-1), V(3)}); }), "DS_LIST index is negative (-1)\n");
    // With reports suppressed the pre form still returns the value passed in, though it stores
    // nothing. The switch is global and must go back to false before the next ReportOf.
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("ds_list_set_pre", {l, V(-1), V(3)}).Num(), 3);
    g_ErrorSuppress = false;
    EXPECT_EQ(Items(l), (std::vector<double>{8, 0, 0, 1}));
    // A position the list could never hold is reported, not allocated.
    EXPECT_NE(ReportOf([&] { Call("ds_list_set", {l, V(2000000000), V(1)}); }), "");
    EXPECT_EQ(Call("ds_list_size", {l}).Num(), 4);
}

TEST_F(DsListTest, ReplaceReportsOutOfBounds)
{
    V l = ListWith({1, 2});
    // Unlike set, replace never grows the list: position 2 of two items is already out of bounds.
    EXPECT_EQ(ReportOf([&] { Call("ds_list_replace", {l, V(2), V(5)}); }),
              "ds_list_replace :: Trying to access an out-of-bounds index [| 2]");
    Call("ds_list_replace", {l, V(1), V(5)});
    EXPECT_EQ(Items(l), (std::vector<double>{1, 5}));
}

TEST_F(DsListTest, FindUsesThePrecision)
{
    V l = ListWith({3, 1.05, 1.0});
    // The search returns the first match. At the starting precision 1.05 differs from 1.0, so the
    // answer is position 2; with 0.1 the difference of 0.05 counts as equal and position 1 wins.
    EXPECT_EQ(Call("ds_list_find_index", {l, V(1.0)}).Num(), 2);
    Call("ds_set_precision", {V(0.1)});
    EXPECT_EQ(Call("ds_list_find_index", {l, V(1.0)}).Num(), 1);
    EXPECT_EQ(Call("ds_list_find_index", {l, V(42)}).Num(), -1);
    EXPECT_EQ(Call("ds_list_find_value", {l, V(0)}).Num(), 3);
    EXPECT_TRUE(Call("ds_list_find_value", {l, V(3)}).IsUndefined());
    EXPECT_TRUE(Call("ds_list_find_value", {l, V(-1)}).IsUndefined());
}

TEST_F(DsListTest, SortBothWaysAndWithValuesThatDoNotCompare)
{
    struct {
        std::vector<double> items;
        bool ascending;
        std::vector<double> expected;
    } cases[] = {
        {{3, 1, 2}, false, {3, 2, 1}},
        {{3, 1, 2}, true, {1, 2, 3}},
        {{}, true, {}},
        {{5}, true, {5}},
        {{2, 2, 1, 1, 3, 3, -1}, true, {-1, 1, 1, 2, 2, 3, 3}},
    };
    for (auto& c : cases) {
        V l = ListWith(c.items);
        Call("ds_list_sort", {l, V(c.ascending)});
        EXPECT_EQ(Items(l), c.expected);
    }
    // Strings, undefined and numbers together: whatever the order, every value
    // is still there once.
    V mixed = Call("ds_list_create");
    // Of the 40 values, 14 have i % 3 == 0 (0 to 39) and 13 have i % 3 == 1 (1 to 37), which gives
    // the counts expected below.
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0) Call("ds_list_add", {mixed, V()});
        else if (i % 3 == 1) Call("ds_list_add", {mixed, V("s")});
        else Call("ds_list_add", {mixed, V(i)});
    }
    Call("ds_list_sort", {mixed, V(true)});
    std::vector<double> items = Items(mixed);
    EXPECT_EQ(std::count(items.begin(), items.end(), -999.0), 14);
    EXPECT_EQ(std::count(items.begin(), items.end(), double('s')), 13);
    // Marks move with their items.
    V marked = ListWith({2, 1});
    Call("ds_list_mark_as_list", {marked, V(0)});
    Call("ds_list_sort", {marked, V(true)});
    EXPECT_TRUE(Call("ds_list_is_list", {marked, V(1)}).Num());
    EXPECT_FALSE(Call("ds_list_is_list", {marked, V(0)}).Num());
}

TEST_F(DsListTest, ShuffleDrawsEightTimesTheCountPairs)
{
    RandomState before, after, expected;
    Random_SetSeed(42);
    V one = ListWith({7});
    Random_GetState(&before);
    Call("ds_list_shuffle", {one});
    Random_GetState(&after);
    Random_SetState(&before);
    // Eight pairs per item and two draws per pair make 16 draws for one item. Replaying them from
    // the saved state must end in the same state; a different number would shift every random
    // value drawn afterwards.
    for (int i = 0; i < 8 * 2; ++i) Random_Int(1);
    Random_GetState(&expected);
    EXPECT_EQ(memcmp(after.words, expected.words, sizeof after.words), 0);
    EXPECT_EQ(after.index, expected.index);
    EXPECT_EQ(Items(one), (std::vector<double>{7}));

    V empty = Call("ds_list_create");
    Random_GetState(&before);
    Call("ds_list_shuffle", {empty});
    Random_GetState(&after);
    // Eight times zero is no draws, so an empty list leaves the generator untouched.
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);

    V many = ListWith({1, 2, 3, 4, 5, 6, 7, 8});
    Call("ds_list_shuffle", {many});
    std::vector<double> items = Items(many);
    // The shuffled order depends on the generator, so only the set of values is compared.
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(DsListTest, MarksAndTheirChildren)
{
    V child = Call("ds_map_create");
    V spare = Call("ds_map_create");
    V l = Call("ds_list_create");
    // Both items are indexes of live maps, but only the first gets marked; spare shows what
    // happens to an unmarked one.
    Call("ds_list_add", {l, V(child.Index()), V(spare.Index())});
    V r = Call("ds_list_mark_as_map", {l, V(0)});
    EXPECT_EQ(r.v.kind, VALUE_NUMBER);
    EXPECT_EQ(r.Num(), child.Index());
    EXPECT_EQ(Call("ds_list_mark_as_map", {l, V(5)}).Num(), -1);
    EXPECT_TRUE(Call("ds_list_is_map", {l, V(0)}).Num());
    EXPECT_FALSE(Call("ds_list_is_list", {l, V(0)}).Num());
    EXPECT_TRUE(Call("ds_list_is_map", {l, V(9)}).IsUndefined());
    V plain = Call("ds_list_find_value", {l, V(0)});
    // The mark stays inside the list: reading the item gives a plain number.
    EXPECT_EQ(plain.v.kind, VALUE_NUMBER);

    // A copy takes the marks and leftovers; the destination's own children stay.
    V dst = Call("ds_list_create");
    V own = Call("ds_list_create");
    Call("ds_list_add", {dst, V(own.Index())});
    Call("ds_list_mark_as_list", {dst, V(0)});
    Call("ds_list_copy", {dst, l});
    EXPECT_TRUE(Call("ds_exists", {own, V(DS_TYPE_LIST)}).Num());
    EXPECT_EQ(ListOf(dst)->m_capacity, ListOf(l)->m_capacity);
    EXPECT_TRUE(Call("ds_list_is_map", {dst, V(0)}).Num());
    // Copying a list onto itself must not empty it before it is read.
    Call("ds_list_copy", {dst, dst});
    EXPECT_EQ(Call("ds_list_size", {dst}).Num(), 2);

    // Once this item is gone, dst no longer refers to child, which the clear of l then destroys
    // through its mark. The unmarked spare survives.
    Call("ds_list_delete", {dst, V(0)});  // a delete leaves the child alive
    EXPECT_TRUE(Call("ds_exists", {child, V(DS_TYPE_MAP)}).Num());
    Call("ds_list_clear", {l});
    EXPECT_FALSE(Call("ds_exists", {child, V(DS_TYPE_MAP)}).Num());
    EXPECT_TRUE(Call("ds_exists", {spare, V(DS_TYPE_MAP)}).Num());
    EXPECT_EQ(Call("ds_list_empty", {l}).Num(), 1);
}
