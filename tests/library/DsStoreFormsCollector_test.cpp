// The store forms of the structures that return a value (set_pre, set_post),
// replace an item, or treat a struct as a set (the add forms), and the moves
// a structure makes by itself (shuffles, sorts, a queue's compaction), keep a
// stored struct alive through full and young collections.
#include <functional>

#include "DsTestUtil.h"
#include "core/GC.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

struct Check26Ds_StoreForms : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        // Collections need the global roots. They outlive a single test, so they are made only
        // when none exist.
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
    }
};

// Looks for the address in the table of collected objects. The pointer is only compared, never
// followed, so it may belong to a struct already freed.
bool Check26Ds_Registered(const ZBObjectBase* o)
{
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        if (g_GCObjectTable.objects[s] == o) return true;
    return false;
}

// Several full passes, then the pending frees, so that whatever the collector gave up is gone
// before the table is searched.
void Check26Ds_Full()
{
    for (int i = 0; i < 4; ++i) GC_Collect();
    GC_DeletePendingFrees();
}

// Collects generation 0 only, the case in which a fresh struct is reachable just through a
// structure that has already lived through full collections.
void Check26Ds_Young()
{
    for (int i = 0; i < 3; ++i) GC_CollectGenerations(0);
    GC_DeletePendingFrees();
}

V Check26Ds_Grid() { return Call("ds_grid_create", {V(3), V(3)}); }

}  // namespace

TEST_F(Check26Ds_StoreForms, StructsStoredEveryOtherWaySurviveCollections)
{
    // With the collector off nothing would be freed and every case would pass without testing
    // anything.
    ASSERT_TRUE(g_GCEnabled);
    // One way of storing a struct: make gives the structure, store puts the struct in. The store
    // runs twice on the same structure, so it must also work when the first struct is still there.
    struct Case {
        const char* name;
        std::function<V()> make;
        std::function<void(V&, const V&)> store;
    };
    const Case cases[] = {
        {"ds_list_replace", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) {
             Call("ds_list_add", {d, V(0)});
             Call("ds_list_replace", {d, V(0), s});
         }},
        {"ds_list_set_pre", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) { Call("ds_list_set_pre", {d, V(2), s}); }},
        {"ds_list_set_post", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) { Call("ds_list_set_post", {d, V(4), s}); }},
        {"ds_list_shuffle", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) {
             Call("ds_list_add", {d, s, V(1), V(2)});
             Call("ds_list_shuffle", {d});
         }},
        {"ds_map_set_pre", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) { Call("ds_map_set_pre", {d, V("k"), s}); }},
        {"ds_map_set_post", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) { Call("ds_map_set_post", {d, V("k"), s}); }},
        {"ds_map_add struct key", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) { Call("ds_map_add", {d, s, V(1)}); }},
        {"ds_grid_set_pre", Check26Ds_Grid, [](V& d, const V& s) { Call("ds_grid_set_pre", {d, V(0), V(0), s}); }},
        {"ds_grid_set_post", Check26Ds_Grid, [](V& d, const V& s) { Call("ds_grid_set_post", {d, V(0), V(1), s}); }},
        {"ds_grid_add_region", Check26Ds_Grid,
         [](V& d, const V& s) { Call("ds_grid_add_region", {d, V(0), V(0), V(1), V(1), s}); }},
        {"ds_grid_add_disk", Check26Ds_Grid,
         [](V& d, const V& s) { Call("ds_grid_add_disk", {d, V(1), V(1), V(1), s}); }},
        {"ds_grid_add_grid_region", Check26Ds_Grid,
         [](V& d, const V& s) {
             V other = Check26Ds_Grid();
             Call("ds_grid_set", {other, V(0), V(0), s});
             Call("ds_grid_add_grid_region", {d, other, V(0), V(0), V(0), V(0), V(2), V(2)});
             // The source grid goes away at once, leaving the target's cell as the struct's only
             // holder.
             Call("ds_grid_destroy", {other});
         }},
        {"ds_grid_shuffle", Check26Ds_Grid,
         [](V& d, const V& s) {
             Call("ds_grid_set", {d, V(2), V(0), s});
             Call("ds_grid_shuffle", {d});
         }},
        {"ds_grid_sort", Check26Ds_Grid,
         [](V& d, const V& s) {
             Call("ds_grid_set", {d, V(1), V(0), s});
             // The 9 sorts behind the zeros in the other rows, so row 0, with the struct in column
             // 1, has to move.
             Call("ds_grid_set", {d, V(0), V(0), V(9)});
             Call("ds_grid_sort", {d, V(0), V(true)});
         }},
        {"ds_priority_add as priority", [] { return Call("ds_priority_create"); },
         [](V& d, const V& s) { Call("ds_priority_add", {d, V(3), s}); }},
        {"ds_priority_delete_min moves the last entry", [] { return Call("ds_priority_create"); },
         [](V& d, const V& s) {
             // The number has the lower priority and is deleted, so the struct, added last, moves
             // into its place.
             Call("ds_priority_add", {d, V(0), V(0)});
             Call("ds_priority_add", {d, s, V(5)});
             Call("ds_priority_delete_min", {d});
         }},
        {"ds_queue compaction", [] { return Call("ds_queue_create"); },
         [](V& d, const V& s) {
             // The struct sits at index 20 with the tail at 21. The 17th dequeue takes the head
             // past sixteen and past half the tail, so the four entries left move to the front and
             // the struct lands at index 3.
             for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {d, V(i)});
             Call("ds_queue_enqueue", {d, s});
             while (Call("ds_queue_size", {d}).Num() > 1) Call("ds_queue_dequeue", {d});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V ds = c.make();
        ZBObjectBase* first = nullptr;
        {
            // The block ends the test's own hold on the struct, so only the structure keeps it
            // alive. What remains in first is a bare address for the search.
            V s;
            first = RValue_SetNewStruct(&s.v);
            c.store(ds, s);
        }
        Check26Ds_Full();
        EXPECT_TRUE(Check26Ds_Registered(first)) << "after full collections";
        ZBObjectBase* second = nullptr;
        {
            // Stored after the full collections, so the young passes meet a new struct inside an
            // older structure. The full passes that follow check it once more.
            V s;
            second = RValue_SetNewStruct(&s.v);
            c.store(ds, s);
        }
        Check26Ds_Young();
        EXPECT_TRUE(Check26Ds_Registered(second)) << "after young collections";
        Check26Ds_Full();
        EXPECT_TRUE(Check26Ds_Registered(second)) << "after full collections";
    }
}
