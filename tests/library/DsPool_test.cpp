/*
 * Tests the slot pools behind the six data-structure kinds, through script built-ins called by
 * name, through C++ entry points and by looking into the global pools. A handle carries a kind and
 * a slot index, and the tests follow it from creation through lookup, marking as a child and
 * destruction to reuse of its slot. Expected indices such as 0 for the first structure need pools
 * that are empty when a test starts, while used counts may carry over from earlier tests. Further
 * tests cover the proxies that let the garbage collector reach held arrays and structs, and map
 * creation on several threads.
 */
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"

using namespace ds_test;

namespace {

struct DsPoolTest : DsTest {};

// refType is the number inside a handle and dsType the one ds_exists takes; the two must not be
// swapped. createArgs is empty except for the grid, which needs a width and a height.
struct Kind {
    const char* prefix;
    uint32_t refType;
    int32_t dsType;
    std::vector<V> createArgs;
};

// Rules shared by all kinds are tested by looping over this list, so a kind added here is covered
// by the slot reuse and free-all tests.
std::vector<Kind> AllKinds()
{
    return {
        {"ds_map", REFTYPE_DS_MAP, DS_TYPE_MAP, {}},
        {"ds_list", REFTYPE_DS_LIST, DS_TYPE_LIST, {}},
        {"ds_stack", REFTYPE_DS_STACK, DS_TYPE_STACK, {}},
        {"ds_queue", REFTYPE_DS_QUEUE, DS_TYPE_QUEUE, {}},
        {"ds_grid", REFTYPE_DS_GRID, DS_TYPE_GRID, {V(2), V(2)}},
        {"ds_priority", REFTYPE_DS_PRIORITY, DS_TYPE_PRIORITY, {}},
    };
}

V Create(const Kind& k)
{
    return Call((std::string(k.prefix) + "_create").c_str(), k.createArgs);
}

void Destroy(const Kind& k, const V& h)
{
    Call((std::string(k.prefix) + "_destroy").c_str(), {h});
}

// Also checks that ds_exists answers with a real bool, as reading it with Num alone would let a
// plain 0 or 1 pass.
bool Exists(const V& h, int type)
{
    V r = Call("ds_exists", {h, V(type)});
    EXPECT_EQ(r.Kind(), VALUE_BOOL);
    return r.Num() != 0.0;
}

}  // namespace

// Built-ins are found by position as well as by name: the family fills consecutive table entries,
// and each offset counts from ds_set_precision. An argc of -1 stands for a variable number of
// arguments.
TEST_F(DsPoolTest, RegistersTheFamilyInOrderWithItsCounts)
{
    int32_t first = Function_FindBuiltin("ds_set_precision");
    int32_t last = Function_FindBuiltin("ds_grid_to_mp_grid");
    // Stops the test if the first name is not found, since first is used below to index the
    // function table.
    ASSERT_GE(first, 0);
    // Offsets 0 to 136 make 137 entries, which agrees with the last row of the table below.
    EXPECT_EQ(last - first + 1, 137);
    struct {
        const char* name;
        int32_t offset;
        int32_t argc;
    } rows[] = {
        {"ds_exists", 1, 2},        {"ds_stack_create", 2, 0},     {"ds_stack_push", 8, -1},
        {"ds_queue_create", 13, 0}, {"ds_list_create", 25, 0},     {"ds_list_set_pre", 47, 3},
        {"ds_map_create", 48, 0},   {"ds_map_keys_to_array", 65, -1}, {"ds_priority_create", 80, 0},
        {"ds_grid_create", 96, 2},  {"ds_grid_set_grid_region", 114, 8}, {"ds_grid_to_mp_grid", 136, -1},
    };
    for (auto& r : rows) {
        EXPECT_EQ(Function_FindBuiltin(r.name), first + r.offset) << r.name;
        EXPECT_EQ(g_BuiltinFunctions[first + r.offset].argc, r.argc) << r.name;
    }
}

// a, b and c take 0, 1 and 2. Once a is gone the next create gets 0 again, and the one after gets
// 3 because 1 and 2 are still held. Each kind has its own pool, so the numbers start over in each
// pass.
TEST_F(DsPoolTest, LowestFreeIndexIsReusedFirstInEveryKind)
{
    for (const Kind& k : AllKinds()) {
        V a = Create(k), b = Create(k), c = Create(k);
        EXPECT_EQ(a.Kind(), VALUE_REF) << k.prefix;
        // The upper 32 bits of a handle hold its kind.
        EXPECT_EQ(static_cast<uint32_t>(a.v.bits >> 32), k.refType) << k.prefix;
        EXPECT_EQ(a.Index(), 0) << k.prefix;
        EXPECT_EQ(c.Index(), 2) << k.prefix;
        Destroy(k, a);
        EXPECT_EQ(Create(k).Index(), 0) << k.prefix;
        EXPECT_EQ(Create(k).Index(), 3) << k.prefix;
    }
}

// The search for the lowest free slot starts past the slots known to be taken;
// whatever order slots are emptied in, the answer is the lowest empty one.
TEST_F(DsPoolTest, LowestFreeSlotAfterAnyOrderOfReleases)
{
    // A bare pool does not own what it holds: all slots can point at the same local int, and
    // Release just empties the slot.
    DsPool<int> pool;
    int item = 0;
    // The fixed seed makes a failing step come back at the same number on each run.
    std::mt19937 rng(7);
    // A model of the pool with one entry per slot used so far. A released slot turns false but
    // keeps its entry, as the pool keeps its slot.
    std::vector<bool> taken;
    for (int step = 0; step < 2000; ++step) {
        const bool release = !taken.empty() && rng() % 3 == 0;
        if (release) {
            const int32_t i = static_cast<int32_t>(rng() % taken.size());
            // The random pick may hit a slot that is already empty; such a step does nothing.
            if (!taken[i]) continue;
            pool.Release(i);
            taken[i] = false;
            continue;
        }
        // The expected answer comes from a plain scan from 0. With slots taken, empty, taken it
        // stops at 1; with all taken it ends at the size, which means the pool must grow by one.
        int32_t lowest = 0;
        while (lowest < static_cast<int32_t>(taken.size()) && taken[lowest]) ++lowest;
        ASSERT_EQ(pool.Insert(&item), lowest) << step;
        if (lowest == static_cast<int32_t>(taken.size())) taken.push_back(true);
        else taken[lowest] = true;
    }
    // An index handed out but never filled is the lowest free one still.
    for (size_t i = 0; i < taken.size(); ++i)
        if (taken[i]) pool.Release(static_cast<int32_t>(i));
    EXPECT_EQ(pool.AllocIndex(), 0);
    EXPECT_EQ(pool.AllocIndex(), 0);
    // The slot array is freed by hand; the item it pointed at is a local.
    MEM_FREE(pool.slots);
}

// The list and the map both sit at index 0 of their own pools, so a plain 0 is found under either
// type, while index 1 is empty in both. A text is refused as an index even when its digits name a
// live slot.
TEST_F(DsPoolTest, ExistsMatchesKindIndexAndLiveSlot)
{
    V list = Call("ds_list_create");
    V map = Call("ds_map_create");
    struct {
        V index;
        int type;
        bool expected;
    } cases[] = {
        {list, DS_TYPE_LIST, true},
        {list, DS_TYPE_MAP, false},  // a list handle never names a map
        {V(0), DS_TYPE_MAP, true},   // plain numbers are indices
        {V::Int64(0), DS_TYPE_LIST, true},
        {V(5), 7, false},
        {V(-1), DS_TYPE_MAP, false},
        {V(1), DS_TYPE_LIST, false},
        {V("0"), DS_TYPE_LIST, false},
    };
    for (auto& c : cases) EXPECT_EQ(Exists(c.index, c.type), c.expected) << c.type;
    // The type must be a number too: 2 is the type of a list and this list is live, yet the text
    // gives false.
    EXPECT_FALSE(Call("ds_exists", {list, V("2")}).Num());
}

TEST_F(DsPoolTest, StaleAndWrongKindHandlesAreReportedNotFollowed)
{
    V list = Call("ds_list_create");
    V map = Call("ds_map_create");
    V grid = Call("ds_grid_create", {V(2), V(2)});
    V queue = Call("ds_queue_create");
    Call("ds_list_add", {list, V(7)});
    // From here on the handle is stale: its kind is still list, but its slot is empty.
    Call("ds_list_destroy", {list});

    // The kind is checked before the slot, so the stale list handle given to ds_map_size is
    // reported as a wrong type, not as an invalid reference. A plain 9 carries no kind and can
    // fail on the slot alone. Argument numbers in the messages count from 1.
    struct {
        const char* name;
        std::vector<V> args;
        std::string message;
    } cases[] = {
        {"ds_list_add", {list, V(1)}, "ds_list_add argument 1 invalid reference to (ds_list)"},
        {"ds_list_size", {list}, "ds_list_size argument 1 invalid reference to (ds_list)"},
        {"ds_list_destroy", {list}, "ds_list_destroy argument 1 invalid reference to (ds_list)"},
        {"ds_map_size", {list}, "ds_map_size argument 1 incorrect type (ds_list) expecting a ds_map"},
        {"ds_grid_get", {queue, V(0), V(0)}, "ds_grid_get argument 1 incorrect type (ds_queue) expecting a ds_grid"},
        {"ds_grid_set_grid_region", {grid, map, V(0), V(0), V(1), V(1), V(0), V(0)},
         "ds_grid_set_grid_region argument 2 incorrect type (ds_map) expecting a ds_grid"},
        {"ds_map_add_list", {map, V("k"), list}, "ds_map_add_list argument 3 invalid reference to (ds_list)"},
        {"ds_queue_size", {V(9)}, "ds_queue_size argument 1 invalid reference to (ds_queue)"},
        {"ds_stack_push", {V("nope"), V(1)}, "ds_stack_push argument 1 incorrect type (string) expecting a Number (ZBGI32)"},
    };
    for (auto& c : cases) EXPECT_EQ(ReportOf([&] { Call(c.name, c.args); }), c.message) << c.name;
    // Nothing was written anywhere: the map stayed empty, the grid untouched.
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_get", {grid, V(0), V(0)}).Num(), 0);

    // Outside a try block the report returns and the built-in does nothing.
    g_ErrorSuppress = true;
    EXPECT_TRUE(Call("ds_list_size", {list}).IsUndefined());
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;

    // ds_map_destroy accepts an emptied slot quietly.
    Call("ds_map_destroy", {map});
    // ds_list_destroy differs: the table above expects a report for an emptied list slot.
    EXPECT_EQ(ReportOf([&] { Call("ds_map_destroy", {map}); }), "");
    // An index past every slot the pool ever had (earlier tests of the program
    // may have used more than this one made) is still reported.
    const int32_t neverUsed = g_DsMapPool.used + 40;
    EXPECT_EQ(ReportOf([&] { Call("ds_map_destroy", {V(neverUsed)}); }),
              "ds_map_destroy argument 1 invalid reference to (ds_map)");
}

// In the first part a holds b and itself, b holds a and the inner list, and the list holds b.
// Destroying either map therefore reaches all three structures. The first pass leaves nothing
// alive, so a and b take 0 and 1 again in the second, which the literal 1 added to the list
// depends on.
TEST_F(DsPoolTest, MarkedCyclesAreDestroyedOnceFromEitherEnd)
{
    for (int start = 0; start < 2; ++start) {
        V a = Call("ds_map_create"), b = Call("ds_map_create");
        V inner = Call("ds_list_create");
        Call("ds_map_add_map", {a, V("b"), b});
        Call("ds_map_add_map", {b, V("a"), a});
        Call("ds_map_add_map", {a, V("self"), a});
        Call("ds_map_add_list", {b, V("l"), inner});
        Call("ds_list_add", {inner, V(1)});
        Call("ds_list_mark_as_map", {inner, V(0)});  // names map 1 = b again: a cycle through the list
        Call("ds_map_destroy", {start == 0 ? a : b});
        EXPECT_FALSE(Exists(a, DS_TYPE_MAP));
        EXPECT_FALSE(Exists(b, DS_TYPE_MAP));
        EXPECT_FALSE(Exists(inner, DS_TYPE_LIST));
    }
    // Lists holding each other and a map.
    V l1 = Call("ds_list_create"), l2 = Call("ds_list_create");
    V m = Call("ds_map_create");
    // These are plain numbers until the marks below turn positions 0 and 1 into children.
    Call("ds_list_add", {l1, l2.Index(), m.Index()});
    Call("ds_list_mark_as_list", {l1, V(0)});
    Call("ds_list_mark_as_map", {l1, V(1)});
    Call("ds_list_add", {l2, l1.Index()});
    Call("ds_list_mark_as_list", {l2, V(0)});
    // Clearing l2 destroys its child l1, which in turn destroys m. The mark in l1 that leads back
    // to l2 must not destroy the list being cleared.
    Call("ds_list_clear", {l2});
    EXPECT_FALSE(Exists(l1, DS_TYPE_LIST));
    EXPECT_FALSE(Exists(m, DS_TYPE_MAP));
    EXPECT_TRUE(Exists(l2, DS_TYPE_LIST));  // cleared, not destroyed
    EXPECT_EQ(Call("ds_list_size", {l2}).Num(), 0);
}

// A mark stores an index, not the identity of a structure. Destroying the child leaves the mark in
// place, so a new list that takes the same slot becomes the map's child and goes when the map is
// cleared.
TEST_F(DsPoolTest, AMarkNamesWhateverHoldsTheIndexAtClearTime)
{
    V map = Call("ds_map_create");
    V old = Call("ds_list_create");
    Call("ds_map_add_list", {map, V("l"), old});
    Call("ds_list_destroy", {old});
    V reused = Call("ds_list_create");
    // The rest proves nothing unless the new list really got the old slot.
    ASSERT_EQ(reused.Index(), old.Index());
    Call("ds_map_clear", {map});
    EXPECT_FALSE(Exists(reused, DS_TYPE_LIST));
}

TEST_F(DsPoolTest, FreeAllEmptiesEveryPoolAndAsyncLoad)
{
    std::vector<std::pair<Kind, V>> made;
    for (const Kind& k : AllKinds())
        for (int i = 0; i < 3; ++i) made.emplace_back(k, Create(k));
    // Any value other than -1 would do here; the check below needs to see it reset.
    g_AsyncLoadMapIndex = 1;
    DS_FreeAll();
    for (auto& [k, h] : made) EXPECT_FALSE(Exists(h, k.dsType)) << k.prefix;
    EXPECT_EQ(g_AsyncLoadMapIndex, -1);
    int32_t last = 0, used = 0;
    EXPECT_EQ(DsMap_CountInUse(&last, &used), 0);
    // With no live slot there is no highest index, and -1 says so.
    EXPECT_EQ(last, -1);
    EXPECT_GE(used, 3);  // used counts stay
    EXPECT_EQ(DsGrid_CountInUse(&last, &used), 0);
}

// The queues take 0, 1 and 2. Destroying 2 and then 0 leaves one live slot at index 1, so the
// highest live index drops to 1, while used still counts the emptied slots.
TEST_F(DsPoolTest, CountInUseGivesLiveSlotsHighestIndexAndUsed)
{
    V a = Call("ds_queue_create"), b = Call("ds_queue_create"), c = Call("ds_queue_create");
    Call("ds_queue_destroy", {c});
    Call("ds_queue_destroy", {a});
    int32_t last = 0, used = 0;
    EXPECT_EQ(DsQueue_CountInUse(&last, &used), 1);
    EXPECT_EQ(last, 1);
    EXPECT_GE(used, 3);
}

TEST_F(DsPoolTest, PrecisionIsStoredAsItsMagnitude)
{
    Call("ds_set_precision", {V(-0.5)});
    EXPECT_DOUBLE_EQ(g_DsPrecision, 0.5);
}

TEST_F(DsPoolTest, ProxyAppearsWithTheFirstCollectedValueAndMarksWhatIsHeld)
{
    V list = Call("ds_list_create");
    // The raw pointer stays valid to the end of the test because the list is cleared but not
    // destroyed.
    CDS_List* l = g_DsListPool.slots[list.Index()];
    Call("ds_list_add", {list, V(1), V("text")});
    // Numbers and texts are not collected objects, so a list of them needs no proxy.
    EXPECT_EQ(l->m_proxy, nullptr);

    V array;
    RValue_InitArray(&array.v);
    V object;
    JS_NewObject(&object.v);
    Call("ds_list_add", {list, array, object});
    DS_GCProxy* proxy = l->m_proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_dsKind, DS_TYPE_LIST);
    // The proxy must be registered in the collector's table, and its slot number must lead back to
    // it.
    ASSERT_GE(proxy->m_tableSlot, 0);
    EXPECT_EQ(g_GCObjectTable.objects[proxy->m_tableSlot], proxy);

    // A new stamp sets this marking apart from earlier ones: a value bearing it was reached by the
    // Mark call below.
    g_GCCollectionStamp++;
    proxy->Mark(nullptr, 0);
    EXPECT_EQ(array.v.pRefArray->thing->m_markStamp, g_GCCollectionStamp);
    EXPECT_EQ(object.v.pObj->m_markStamp, g_GCCollectionStamp);

    // A copy takes a proxy of its own; a clear detaches it.
    V copy = Call("ds_list_create");
    Call("ds_list_copy", {copy, list});
    EXPECT_NE(g_DsListPool.slots[copy.Index()]->m_proxy, nullptr);
    Call("ds_list_clear", {list});
    EXPECT_EQ(l->m_proxy, nullptr);
    // The detached proxy is still read through the old pointer, so a clear must cut it loose from
    // the list without freeing it at once.
    EXPECT_EQ(proxy->m_dsKind, -1);
    EXPECT_EQ(proxy->m_structure, nullptr);
}

// The list has its own test above; the other five kinds share one array here.
TEST_F(DsPoolTest, EveryKindMakesItsProxyForArraysAndStructs)
{
    V array;
    RValue_InitArray(&array.v);
    V map = Call("ds_map_create"), grid = Call("ds_grid_create", {V(2), V(2)});
    V stack = Call("ds_stack_create"), queue = Call("ds_queue_create"), pq = Call("ds_priority_create");
    Call("ds_map_add", {map, V("k"), array});
    Call("ds_grid_set", {grid, V(1), V(1), array});
    Call("ds_stack_push", {stack, array});
    Call("ds_queue_enqueue", {queue, array});
    // The array goes in as the priority, not as the value, so marking has to cover priorities as
    // well.
    Call("ds_priority_add", {pq, V("v"), array});
    DS_GCProxy* proxies[] = {
        g_DsMapPool.slots[map.Index()]->m_proxy,     g_DsGridPool.slots[grid.Index()]->m_proxy,
        g_DsStackPool.slots[stack.Index()]->m_proxy, g_DsQueuePool.slots[queue.Index()]->m_proxy,
        g_DsPriorityPool.slots[pq.Index()]->m_proxy,
    };
    for (DS_GCProxy* p : proxies) {
        ASSERT_NE(p, nullptr);
        // Raised for each proxy, otherwise the mark left by the previous one would satisfy the
        // check.
        g_GCCollectionStamp++;
        p->Mark(nullptr, 0);
        EXPECT_EQ(array.v.pRefArray->thing->m_markStamp, g_GCCollectionStamp) << p->m_dsKind;
    }
}

TEST_F(DsPoolTest, EntryPointsOfOtherSubsystems)
{
    // After the count come groups of key, number and text. A null text stores the number, any
    // other text is stored instead of it. The third group repeats a key, so three groups give two
    // entries.
    int32_t m = DsMap_CreateWithPairs(3, "status", 200.0, (const char*)nullptr, "url", 0.0, "http://x",
                                      "status", 404.0, (const char*)nullptr);
    V handle = V::Ref(REFTYPE_DS_MAP, m);
    EXPECT_EQ(Call("ds_map_size", {handle}).Num(), 2);
    EXPECT_EQ(Call("ds_map_find_value", {handle, V("status")}).Num(), 200);  // the first value stays
    EXPECT_EQ(Call("ds_map_find_value", {handle, V("url")}).Text(), "http://x");

    EXPECT_TRUE(DsMap_AddReal(m, "a", 1.0));
    EXPECT_TRUE(DsMap_AddReal(m, "a", 2.0));  // present: still true
    // For a key already present the locked form answers false where the plain form answers true,
    // so the two results cannot be read the same way.
    EXPECT_FALSE(DsMap_AddRealLocked(m, "a", 3.0));
    EXPECT_TRUE(DsMap_AddStringLocked(m, "s", "t"));
    // 2 to the power 40 does not fit in 32 bits, so it has to be kept as an int64.
    EXPECT_TRUE(DsMap_AddInt64Locked(m, "i", int64_t(1) << 40));
    EXPECT_TRUE(DsMap_AddBool(m, "b", true));
    EXPECT_EQ(Call("ds_map_find_value", {handle, V("i")}).Kind(), VALUE_INT64);
    EXPECT_EQ(Call("ds_map_find_value", {handle, V("b")}).Kind(), VALUE_BOOL);
    // Bad indices and keys are refused, never followed.
    for (int32_t bad : {-1, 99, 1 << 30}) {
        // -1 lies below the range, 99 names no live slot and 1 << 30 is far past the pool's end.
        // The calls without a result pass by returning.
        EXPECT_FALSE(DsMap_AddReal(bad, "a", 1.0));
        EXPECT_FALSE(DsMap_AddStringLocked(bad, "a", "b"));
        EXPECT_EQ(DsMap_Get(bad), nullptr);
        DsMap_ClearLocked(bad);
        DsMap_Free(bad);
        DsList_AddInt64(bad, 1);
        DsList_ClearLocked(bad);
    }
    EXPECT_FALSE(DsMap_AddReal(m, nullptr, 1.0));
    EXPECT_EQ(DsMap_Get(m), g_DsMapPool.slots[m]);

    int32_t l = DsList_CreateIndex();
    int32_t child = DsMap_CreateWithPairs(0);
    DsList_AddInt64(l, 5);
    DsList_AddMarkedMapLocked(l, child);
    V lh = V::Ref(REFTYPE_DS_LIST, l);
    EXPECT_TRUE(Call("ds_list_is_map", {lh, V(1)}).Num());
    // This completes a chain in which m holds l and l holds child, so clearing m below has to free
    // both while m itself stays until DsMap_Free.
    DsMap_AddMarkedListLocked(m, "list", l);
    EXPECT_TRUE(Call("ds_map_is_list", {handle, V("list")}).Num());
    EXPECT_EQ(ReportOf([&] { DsMap_AddMarkedListLocked(m, "x", 77); }),
              "DsMap_AddMarkedListLocked argument 3 invalid reference to (ds_list)");
    DsMap_ClearLocked(m);
    EXPECT_EQ(DsMap_Get(child), nullptr);  // via the list
    EXPECT_EQ(ReportOf([&] { DsList_GetOrError(l); }), "Data structure with index does not exist.");
    DsMap_Free(m);
    EXPECT_EQ(DsMap_Get(m), nullptr);
}

TEST_F(DsPoolTest, MapsBuiltOnOtherThreadsWhileTheMainThreadReads)
{
    std::vector<int32_t> made[2];
    std::thread producers[2];
    for (int t = 0; t < 2; ++t) {
        // Each thread appends to its own vector, so the map pool is the state they share. t is
        // captured by value because the loop changes it.
        producers[t] = std::thread([&made, t] {
            for (int i = 0; i < 200; ++i) {
                int32_t m = DsMap_CreateWithPairs(1, "id", static_cast<double>(i), (const char*)nullptr);
                DsMap_AddRealLocked(m, "thread", t);
                made[t].push_back(m);
            }
        });
    }
    // The counts change while the producers run, so none is checked; the loop is there to read the
    // pool during the inserts.
    for (int i = 0; i < 200; ++i) {
        int32_t last = 0, used = 0;
        DsMap_CountInUse(&last, &used);
    }
    // The vectors may be read only after both threads have ended.
    for (auto& p : producers) p.join();
    std::set<int32_t> all(made[0].begin(), made[0].end());
    all.insert(made[1].begin(), made[1].end());
    // Two threads given the same slot would make the set smaller than 400.
    EXPECT_EQ(all.size(), 400u);
    for (int t = 0; t < 2; ++t)
        for (size_t i = 0; i < made[t].size(); ++i) {
            // Position i in made[t] is the map built in round i by thread t, so both stored values
            // can be checked against the loop counters.
            V h = V::Ref(REFTYPE_DS_MAP, made[t][i]);
            EXPECT_EQ(Call("ds_map_find_value", {h, V("id")}).Num(), static_cast<double>(i));
            EXPECT_EQ(Call("ds_map_find_value", {h, V("thread")}).Num(), t);
        }
}
