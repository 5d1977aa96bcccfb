// Values the structures hold stay alive through collections: every way a
// struct or array gets into a list, map, grid, stack, queue or priority queue
// (stores, copies, moves within it, text reads) keeps it reachable through the
// structure's collector proxy, also when the proxy is old and only the young
// generation is collected (the store's write barrier names the proxy).
#include <functional>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/GC.h"
#include "core/Struct.h"

using namespace ds_test;

namespace {

struct Check19DsCollector : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        // The roots hang from a global pointer, so a test that finds them already made goes on
        // using them.
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
    }
};

// Compares addresses only and never reads through o, so it may be asked about an object that has
// been freed. Ask before anything new is allocated: a new object at the same address would answer
// true for the dead one.
bool Check19DsCollector_Registered(const ZBObjectBase* o)
{
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        if (g_GCObjectTable.objects[s] == o) return true;
    return false;
}

// The returned V holds the struct, while the pointer put in out is for the later look-up by
// address. A caller that wants the structure to be the only holder must let the V go before it
// collects.
V Check19DsCollector_Struct(ZBObjectBase** out)
{
    V v;
    *out = RValue_SetNewStruct(&v.v);
    return v;
}

// Full collections until everything alive is old.
void Check19DsCollector_Age()
{
    for (int i = 0; i < 4; ++i) GC_Collect();
    // What the collections found dead is freed here, before the caller looks in the object table.
    GC_DeletePendingFrees();
}

// Collects the young generation alone. A proxy that Check19DsCollector_Age made old is not traced
// afresh here, so a young struct that only this proxy reaches survives only if the store told the
// collector about it.
void Check19DsCollector_Young()
{
    for (int i = 0; i < 3; ++i) GC_CollectGenerations(0);
    GC_DeletePendingFrees();
}

// Three by three cells, so the cell (2, 2) used below is the last one.
V Check19DsCollector_Grid() { return Call("ds_grid_create", {V(3), V(3)}); }

}  // namespace

TEST_F(Check19DsCollector, StoredStructsSurviveCollections)
{
    // The survival checks say something only while the collector is at work, so the test stops
    // here if it is off.
    ASSERT_TRUE(g_GCEnabled);
    struct Case {
        const char* name;
        std::function<V()> make;
        std::function<void(V&, const V&)> store;  // stores a fresh struct, the only other holder the caller's
    };
    // Each store into the ds_map_add row needs a key of its own. The store runs twice on one map,
    // with keys 1 and 2; under a repeated key the add would keep the first value and the second
    // struct would have no holder.
    int key = 0;
    // Each row makes an empty structure and a way to get one struct into it. The loop below calls
    // store twice on the same structure, so a store must also work on what its first run left
    // behind.
    const Case cases[] = {
        {"ds_list_add", [] { return Call("ds_list_create"); }, [](V& d, const V& s) { Call("ds_list_add", {d, s}); }},
        {"ds_list_insert", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) { Call("ds_list_insert", {d, V(0), s}); }},
        {"ds_list_set", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) { Call("ds_list_set", {d, V(3), s}); }},
        {"ds_list_copy", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) {
             V other = Call("ds_list_create");
             Call("ds_list_add", {other, s});
             Call("ds_list_copy", {d, other});
             // With the source list gone, only the copy in d can keep the struct alive. The other
             // copy rows destroy their source for the same reason.
             Call("ds_list_destroy", {other});
         }},
        {"ds_list_sort", [] { return Call("ds_list_create"); },
         [](V& d, const V& s) {
             Call("ds_list_add", {d, s});
             // On the first run the list has one item and nothing can move; on the second it holds
             // two structs, which the sort and the shuffle may exchange.
             Call("ds_list_sort", {d, V(true)});
             Call("ds_list_shuffle", {d});
         }},
        {"ds_map_add", [] { return Call("ds_map_create"); },
         [&key](V& d, const V& s) { Call("ds_map_add", {d, V(++key), s}); }},
        {"ds_map_set key", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) { Call("ds_map_set", {d, s, V(1)}); }},
        {"ds_map_replace", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) { Call("ds_map_replace", {d, V("k"), s}); }},
        {"ds_map_copy", [] { return Call("ds_map_create"); },
         [](V& d, const V& s) {
             V other = Call("ds_map_create");
             Call("ds_map_add", {other, V("z"), s});
             Call("ds_map_copy", {d, other});
             Call("ds_map_destroy", {other});
         }},
        {"ds_grid_set", Check19DsCollector_Grid,
         [](V& d, const V& s) { Call("ds_grid_set", {d, V(1), V(1), s}); }},
        {"ds_grid_add", Check19DsCollector_Grid,
         [](V& d, const V& s) { Call("ds_grid_add", {d, V(2), V(2), s}); }},
        {"ds_grid_clear", Check19DsCollector_Grid, [](V& d, const V& s) { Call("ds_grid_clear", {d, s}); }},
        {"ds_grid_set_region", Check19DsCollector_Grid,
         [](V& d, const V& s) { Call("ds_grid_set_region", {d, V(0), V(0), V(1), V(1), s}); }},
        {"ds_grid_set_disk", Check19DsCollector_Grid,
         [](V& d, const V& s) { Call("ds_grid_set_disk", {d, V(1), V(1), V(1), s}); }},
        {"ds_grid_set_grid_region", Check19DsCollector_Grid,
         [](V& d, const V& s) {
             V other = Call("ds_grid_create", {V(2), V(2)});
             Call("ds_grid_set", {other, V(0), V(0), s});
             // Copies the cells (0, 0) to (1, 1) of the source to the place starting at (1, 1), so
             // the struct lands in the middle cell of d and the region just fits the 3 by 3 grid.
             Call("ds_grid_set_grid_region", {d, other, V(0), V(0), V(1), V(1), V(1), V(1)});
             Call("ds_grid_destroy", {other});
         }},
        {"ds_grid_copy", Check19DsCollector_Grid,
         [](V& d, const V& s) {
             V other = Call("ds_grid_create", {V(2), V(2)});
             Call("ds_grid_set", {other, V(0), V(0), s});
             Call("ds_grid_copy", {d, other});
             Call("ds_grid_destroy", {other});
         }},
        {"ds_grid_resize", Check19DsCollector_Grid,
         [](V& d, const V& s) {
             Call("ds_grid_set", {d, V(0), V(0), s});
             // The first run changes the grid from 3 by 3 to 5 by 4 with the struct already in it.
             // The sort then moves it within column 0, and the shuffle to whichever cell it likes.
             Call("ds_grid_resize", {d, V(5), V(4)});
             Call("ds_grid_sort", {d, V(0), V(true)});
             Call("ds_grid_shuffle", {d});
         }},
        {"ds_stack_push", [] { return Call("ds_stack_create"); },
         [](V& d, const V& s) { Call("ds_stack_push", {d, s}); }},
        {"ds_stack_copy", [] { return Call("ds_stack_create"); },
         [](V& d, const V& s) {
             V other = Call("ds_stack_create");
             Call("ds_stack_push", {other, s});
             Call("ds_stack_copy", {d, other});
             Call("ds_stack_destroy", {other});
         }},
        {"ds_queue_enqueue", [] { return Call("ds_queue_create"); },
         [](V& d, const V& s) {
             // The dequeues move the live window back to the start.
             for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {d, V(i)});
             // On the first run the struct stands behind 20 numbers, and 20 dequeues leave it at
             // the head. On the second the earlier struct is still in front, so the dequeues take
             // it and the numbers 0 to 18, leaving 19 and the new struct.
             Call("ds_queue_enqueue", {d, s});
             for (int i = 0; i < 20; ++i) Call("ds_queue_dequeue", {d});
         }},
        {"ds_queue_copy", [] { return Call("ds_queue_create"); },
         [](V& d, const V& s) {
             V other = Call("ds_queue_create");
             Call("ds_queue_enqueue", {other, s});
             Call("ds_queue_copy", {d, other});
             Call("ds_queue_destroy", {other});
         }},
        {"ds_priority_add", [] { return Call("ds_priority_create"); },
         [](V& d, const V& s) { Call("ds_priority_add", {d, s, V(1)}); }},
        {"ds_priority_change_priority", [] { return Call("ds_priority_create"); },
         [](V& d, const V& s) {
             // The struct serves as a priority here, not as a value: 7 goes in first so that there
             // is an entry whose priority can be changed to it.
             Call("ds_priority_add", {d, V(7), V(1)});
             Call("ds_priority_change_priority", {d, V(7), s});
         }},
        {"ds_priority_copy", [] { return Call("ds_priority_create"); },
         [](V& d, const V& s) {
             V other = Call("ds_priority_create");
             Call("ds_priority_add", {other, s, V(2)});
             Call("ds_priority_copy", {d, other});
             Call("ds_priority_destroy", {other});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        V ds = c.make();
        ZBObjectBase* first = nullptr;
        // The struct is passed as a temporary, which dies at the end of this statement. Kept in a
        // named V it would stay alive whatever the structure did, and the check would prove
        // nothing.
        c.store(ds, Check19DsCollector_Struct(&first));
        Check19DsCollector_Age();
        EXPECT_TRUE(Check19DsCollector_Registered(first)) << "after full collections";
        // The proxy is old now: a struct stored into it is seen through the barrier.
        ZBObjectBase* second = nullptr;
        // From here only the second struct is checked, because many stores overwrite the first,
        // such as the one to cell (1, 1) or to key "k".
        c.store(ds, Check19DsCollector_Struct(&second));
        Check19DsCollector_Young();
        EXPECT_TRUE(Check19DsCollector_Registered(second)) << "after young collections";
        // A full collection finds the struct by tracing the structure's contents, not by what the
        // barrier noted, so both ways are tried on the same object.
        Check19DsCollector_Age();
        EXPECT_TRUE(Check19DsCollector_Registered(second)) << "after full collections";
    }
}

// Arrays a text read makes are new objects stored into a structure whose proxy
// is old: they come back whole after young collections.
TEST_F(Check19DsCollector, ArraysReadFromTextSurviveYoungCollections)
{
    ASSERT_TRUE(g_GCEnabled);
    V array;
    RefArray* a = RValue_InitArray(&array.v);
    // The items may be written only once the array has room for them, hence the stop on failure.
    ASSERT_TRUE(Array_Resize(a, 2));
    RValue_InitReal(Array_ItemPtr(a, 0), 5);
    RValue_InitString(Array_ItemPtr(a, 1), "x");
    // The map and the grid leave add empty, since they need a key or a cell as well as a value;
    // put handles them by name. Each get must look where put stores: key "a", cell (1, 1), or the
    // first or top item.
    const struct {
        const char* create;
        const char* add;
        const char* write;
        const char* read;
        std::function<V(const V&)> get;
    } kinds[] = {
        {"ds_list_create", "ds_list_add", "ds_list_write", "ds_list_read",
         [](const V& d) { return Call("ds_list_find_value", {d, V(0)}); }},
        {"ds_stack_create", "ds_stack_push", "ds_stack_write", "ds_stack_read",
         [](const V& d) { return Call("ds_stack_top", {d}); }},
        {"ds_queue_create", "ds_queue_enqueue", "ds_queue_write", "ds_queue_read",
         [](const V& d) { return Call("ds_queue_head", {d}); }},
        {"ds_map_create", "", "ds_map_write", "ds_map_read",
         [](const V& d) { return Call("ds_map_find_value", {d, V("a")}); }},
        {"ds_grid_create", "", "ds_grid_write", "ds_grid_read",
         [](const V& d) { return Call("ds_grid_get", {d, V(1), V(1)}); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.create);
        const bool map = std::string(k.create) == "ds_map_create";
        const bool grid = std::string(k.create) == "ds_grid_create";
        auto make = [&] { return grid ? Call(k.create, {V(2), V(2)}) : Call(k.create); };
        auto put = [&](V& d, const V& v) {
            if (map) Call("ds_map_set", {d, V("a"), v});
            else if (grid) Call("ds_grid_set", {d, V(1), V(1), v});
            else Call(k.add, {d, v});
        };
        V source = make();
        put(source, array);
        // The text carries the array's contents, so reading it back builds another array rather
        // than sharing the one in source.
        V text = Call(k.write, {source});
        V destination = make();
        ZBObjectBase* held = nullptr;
        put(destination, Check19DsCollector_Struct(&held));  // makes the proxy
        // The proxy must be old before the read. Were it still young, the young collections would
        // trace it anyway and a missed barrier would not show.
        Check19DsCollector_Age();
        // The read has to replace the struct put in above: for the list and the queue the check
        // takes the first item, which would otherwise still be that struct.
        Call(k.read, {destination, text});
        Check19DsCollector_Young();
        V got = k.get(destination);
        // The lines below follow the array pointer and index two items, so a wrong kind or length
        // must end the test here.
        ASSERT_EQ(got.Kind(), static_cast<uint32_t>(VALUE_ARRAY));
        ASSERT_EQ(Array_Length(got.v.pRefArray), 2);
        EXPECT_EQ(Array_ItemPtr(got.v.pRefArray, 0)->val, 5.0);
        EXPECT_STREQ(RValue_GetText(Array_ItemPtr(got.v.pRefArray, 1)), "x");
    }
}
