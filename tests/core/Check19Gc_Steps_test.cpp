// The collector in steps across frames, driven as game code would: between two
// steps of one collection a struct is moved by a built-in from a holder not yet
// looked at into one already looked at, and the holder lets it go; weak
// references are made to structs then kept or dropped. What is reachable
// survives with its members, what is not is freed.
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"

namespace {

// Checks a collection that is left half done while built-ins change who holds what. The three
// tests share a shape: hang a target at the end of a 600-struct chain below a rooted holder, set
// the target frame time to 0, and run one step that must leave the collection unfinished. They
// then give the target a new hold, or none, remove it from the chain's end and step on until the
// collection ends. Liveness is judged by pointer and table slot, or through weak references.
// SettleGrowth has to run before the chain is built, and each test ends with full collections and
// a check of the object table.
struct Check19GcSteps : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    // The parameter is the thread setting named by the suite below, so both ways of collecting go
    // through the same tests.
    void SetUp() override { StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH, BUILTIN_AREA_DS, BUILTIN_AREA_TIME}); }
    // Steps with no new objects until the object growth seen by earlier work
    // (which sets the least work of a step) has died down, so that a step
    // with no time budget stops early.
    static void SettleGrowth()
    {
        // Leaves a target of 100 behind, so a test has to set 0 after this call, not before it, to
        // get a step that stops early.
        GC_SetTargetFrameTime(100);
        for (int i = 0; i < 300; ++i) GC_CollectGenerations(-1);
        GC_ProcessDecRefList();
    }
};

RValue Check19GcSteps_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

RValue Check19GcSteps_Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

// Gives a second value made from v, for calls whose caller goes on using v afterwards.
RValue Check19GcSteps_Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// Makes a chain of plain structs below first; the last one is returned.
ZBObjectBase* Check19GcSteps_Chain(ZBObjectBase* first, int n)
{
    // With n of 0 the loop does not run and first itself is returned. With 600, the returned
    // struct is reached from first over 600 "next" links.
    ZBObjectBase* at = first;
    for (int i = 0; i < n; ++i) {
        ZBObjectBase* next = NewStruct();
        // Linked before the next one is made, so a rooted first reaches the whole chain built so
        // far.
        SetMember(at, "next", GCTest_StructValue(next));
        at = next;
    }
    return at;
}

// Each TEST_P runs twice, once per bool, and the name generator puts the setting in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Check19GcThread, Check19GcSteps, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

// Gives back the result untouched. The test only asks whether the method wrapping it survives, not
// what a call would yield.
RValue* Check19GcSteps_Callback(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

}  // namespace

TEST_P(Check19GcSteps, StructMovedBetweenStepsIntoAScannedHolderSurvives)
{
    // One row per way of storing. The lambdas capture nothing, so they convert to plain function
    // pointers, and all they need comes in as kept and moved. The value read returns is released
    // by the test.
    struct Case {
        const char* what;
        // Stores moved (a struct) into the early holder's kept value, through the table.
        void (*store)(const RValue& kept, const RValue& moved);
        // Reads it back from there.
        RValue (*read)(const RValue& kept);
        // Makes the kept value (an array, a struct or a ds id).
        RValue (*make)();
    };
    const Case cases[] = {
        {"array_push",
         [](const RValue& k, const RValue& m) {
             // The array starts empty, so the pushed struct lands at index 0, where read looks for
             // it.
             RValue r = CallBuiltin("array_push", {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("array_get", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0)});
         },
         []() { return CallBuiltin("array_create", {Check19GcSteps_Num(0)}); }},
        {"array_insert",
         [](const RValue& k, const RValue& m) {
             // Inserting at 0 into an empty array also makes the struct element 0, but by another
             // built-in than the push.
             RValue r =
                 CallBuiltin("array_insert", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("array_get", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0)});
         },
         []() { return CallBuiltin("array_create", {Check19GcSteps_Num(0)}); }},
        {"array_set",
         [](const RValue& k, const RValue& m) {
             // The array is made with one element here, so this overwrites an existing slot
             // instead of growing the array.
             RValue r =
                 CallBuiltin("array_set", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("array_get", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0)});
         },
         []() { return CallBuiltin("array_create", {Check19GcSteps_Num(1)}); }},
        {"struct_set",
         [](const RValue& k, const RValue& m) {
             RValue r = CallBuiltin("struct_set",
                                    {Check19GcSteps_Copy(k), Check19GcSteps_Text("got"), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("struct_get", {Check19GcSteps_Copy(k), Check19GcSteps_Text("got")});
         },
         []() { return GCTest_StructValue(NewStruct()); }},
        {"variable_struct_set",
         [](const RValue& k, const RValue& m) {
             // Differs from the row above only in the built-in that writes; both are read back
             // with struct_get.
             RValue r = CallBuiltin("variable_struct_set",
                                    {Check19GcSteps_Copy(k), Check19GcSteps_Text("got"), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("struct_get", {Check19GcSteps_Copy(k), Check19GcSteps_Text("got")});
         },
         []() { return GCTest_StructValue(NewStruct()); }},
        {"array_copy",
         [](const RValue& k, const RValue& m) {
             // The struct gets to kept by way of a third array, itself made during the collection:
             // one element is copied from index 0 of from to index 0 of kept.
             RValue from = CallBuiltin("array_create", {Check19GcSteps_Num(1), Check19GcSteps_Copy(m)});
             RValue r = CallBuiltin("array_copy", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0), from,
                                                   Check19GcSteps_Num(0), Check19GcSteps_Num(1)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("array_get", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0)});
         },
         []() { return CallBuiltin("array_create", {Check19GcSteps_Num(1)}); }},
        {"static_set",
         [](const RValue& k, const RValue& m) {
             // The moved struct becomes the static struct of kept, not a named member, so it has
             // to be found by that link.
             RValue r = CallBuiltin("static_set", {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) { return CallBuiltin("static_get", {Check19GcSteps_Copy(k)}); },
         []() { return GCTest_StructValue(NewStruct()); }},
        {"ds_list_add",
         [](const RValue& k, const RValue& m) {
             // From here on kept is only a ds id. The holder's member does not refer to the moved
             // struct itself; that hold lies in the data structure.
             RValue r = CallBuiltin("ds_list_add", {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("ds_list_find_value", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0)});
         },
         []() { return CallBuiltin("ds_list_create", {}); }},
        {"ds_map_add",
         [](const RValue& k, const RValue& m) {
             RValue r = CallBuiltin("ds_map_add",
                                    {Check19GcSteps_Copy(k), Check19GcSteps_Text("got"), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("ds_map_find_value", {Check19GcSteps_Copy(k), Check19GcSteps_Text("got")});
         },
         []() { return CallBuiltin("ds_map_create", {}); }},
        {"ds_grid_set",
         [](const RValue& k, const RValue& m) {
             // The grid is 1 by 1, so cell 0, 0 is its only cell.
             RValue r = CallBuiltin("ds_grid_set", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0),
                                                    Check19GcSteps_Num(0), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) {
             return CallBuiltin("ds_grid_get", {Check19GcSteps_Copy(k), Check19GcSteps_Num(0), Check19GcSteps_Num(0)});
         },
         []() {
             return CallBuiltin("ds_grid_create", {Check19GcSteps_Num(1), Check19GcSteps_Num(1)});
         }},
        {"ds_queue_enqueue",
         [](const RValue& k, const RValue& m) {
             // The queue has this one entry, so its head is the moved struct; the stack's top
             // below works the same way.
             RValue r = CallBuiltin("ds_queue_enqueue", {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) { return CallBuiltin("ds_queue_head", {Check19GcSteps_Copy(k)}); },
         []() { return CallBuiltin("ds_queue_create", {}); }},
        {"ds_stack_push",
         [](const RValue& k, const RValue& m) {
             RValue r = CallBuiltin("ds_stack_push", {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m)});
             RValue_Release(&r);
         },
         [](const RValue& k) { return CallBuiltin("ds_stack_top", {Check19GcSteps_Copy(k)}); },
         []() { return CallBuiltin("ds_stack_create", {}); }},
        {"ds_priority_add",
         [](const RValue& k, const RValue& m) {
             // The priority of 1 has no bearing on the result: with a single entry, the maximum is
             // that entry.
             RValue r = CallBuiltin("ds_priority_add",
                                    {Check19GcSteps_Copy(k), Check19GcSteps_Copy(m), Check19GcSteps_Num(1)});
             RValue_Release(&r);
         },
         [](const RValue& k) { return CallBuiltin("ds_priority_find_max", {Check19GcSteps_Copy(k)}); },
         []() { return CallBuiltin("ds_priority_create", {}); }},
    };
    // Two ages times 13 rows gives 26 rounds for each thread setting. Each round builds its own
    // holder, chain and moved struct.
    for (const bool oldKept : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(oldKept ? "kept in an old generation" : "kept young");
            // The round before left the target at 0, so it is raised again before the full
            // collections that clear up after that round.
            GC_SetTargetFrameTime(100);
            GC_Collect();
            GC_Collect();
            SettleGrowth();
            ZBObjectBase* holder = NewStruct();
            // Rooted before anything is hung below it, since the root is what keeps the holder,
            // the chain and the kept value's member reachable.
            GC_AddRoot(holder);
            RValue kept = c.make();
            SetMember(holder, "kept", kept);
            // Full collections move the holder and what it keeps to older generations.
            if (oldKept)
                for (int i = 0; i < 3; ++i) GC_Collect();
            // The late holder sits at the end of a long chain: the first step with
            // no time budget does not reach it.
            ZBObjectBase* late = Check19GcSteps_Chain(holder, 600);
            ZBObjectBase* moved = NewStruct();
            SetMember(moved, "mark", Check19GcSteps_Num(77));
            SetMember(late, "moved", GCTest_StructValue(moved));
            // Noted while the struct is known to be live, so the later check need not read the
            // slot from memory that may have been freed.
            const int32_t movedSlot = moved->m_tableSlot;

            GC_SetTargetFrameTime(0);
            GC_CollectGenerations(-1);
            // These three checks keep the test from passing for nothing: the collection must be
            // unfinished, and neither the moved struct nor its late holder may carry the current
            // stamp, which would mean they had already been reached.
            ASSERT_TRUE(GC_CollectionInProgress());
            ASSERT_NE(moved->m_markStamp, g_GCCollectionStamp);
            ASSERT_NE(late->m_markStamp, g_GCCollectionStamp);
            // Stored first and removed from the late holder second, so the struct is reachable at
            // every moment. After the removal the only way to it from the root is through kept; a
            // collector that had finished with kept and missed this write would free it.
            c.store(kept, GCTest_StructValue(moved));
            RValue gone = CallBuiltin("struct_remove", {GCTest_StructValue(late), Check19GcSteps_Text("moved")});
            RValue_Release(&gone);
            // The bound turns a collection that never ends into a failure of the next check
            // instead of a hang.
            for (int i = 0; i < 10000 && GC_CollectionInProgress(); ++i) GC_CollectGenerations(-1);
            ASSERT_FALSE(GC_CollectionInProgress());
            GC_ProcessDecRefList();

            ASSERT_TRUE(IsLive(moved, movedSlot));
            // Young collections after it still find the moved struct through its new holder.
            for (int32_t depth = 0; depth < 3; ++depth) {
                GC_CollectGenerations(depth);
                GC_ProcessDecRefList();
                ASSERT_TRUE(IsLive(moved, moved->m_tableSlot)) << depth;
            }
            // The same pointer must come back through the built-in, and the 77 set before the
            // collection shows that the struct's members survived with it.
            RValue back = c.read(kept);
            ASSERT_EQ(back.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
            EXPECT_EQ(back.pObj, moved);
            RValue* mark = moved->FindValue("mark");
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(RValue_AsReal(mark), 77);
            RValue_Release(&back);
            RValue_Release(&kept);
            // Without the root the holder and its chain can go in the full collections that open
            // the next round or follow the loop.
            GC_RemoveRoot(holder);
        }
    GC_SetTargetFrameTime(100);
    GC_Collect();
    GC_Collect();
    EXPECT_TRUE(TableConsistent());
}

// Weak references made between the steps of one collection: the one whose
// target is dropped before the sweep reads dead (also once the memory is
// reused), the one whose target moved to a live holder reads alive.
TEST_P(Check19GcSteps, WeakRefsMadeBetweenStepsFollowTheirTargets)
{
    SettleGrowth();
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    ZBObjectBase* late = Check19GcSteps_Chain(holder, 600);
    ZBObjectBase* dropped = NewStruct();
    ZBObjectBase* kept = NewStruct();
    // Both targets hang on the end of the chain, so they start out alike; only what is done
    // between the steps sets them apart.
    SetMember(late, "dropped", GCTest_StructValue(dropped));
    SetMember(late, "kept", GCTest_StructValue(kept));

    GC_SetTargetFrameTime(0);
    GC_CollectGenerations(-1);
    ASSERT_TRUE(GC_CollectionInProgress());
    RValue weakDropped = CallBuiltin("weak_ref_create", {GCTest_StructValue(dropped)});
    RValue weakKept = CallBuiltin("weak_ref_create", {GCTest_StructValue(kept)});
    RValue list = CallBuiltin("array_create", {Check19GcSteps_Num(0)});
    // The list is put below the rooted holder, so the weak references in it are reachable
    // themselves while the collection goes on.
    SetMember(holder, "weaks", list);
    // The order matters further down: index 0 is the dropped target's reference and index 1 the
    // kept one's.
    for (const RValue* w : {&weakDropped, &weakKept}) {
        RValue r = CallBuiltin("array_push", {Check19GcSteps_Copy(list), Check19GcSteps_Copy(*w)});
        RValue_Release(&r);
    }
    // The kept target gets its new hold before the loop below takes it from the late holder. The
    // dropped one gets none, so only a weak reference is left to it.
    RValue r = CallBuiltin("struct_set",
                           {GCTest_StructValue(holder), Check19GcSteps_Text("kept"), GCTest_StructValue(kept)});
    RValue_Release(&r);
    for (const char* name : {"dropped", "kept"}) {
        r = CallBuiltin("struct_remove", {GCTest_StructValue(late), Check19GcSteps_Text(name)});
        RValue_Release(&r);
    }
    for (int i = 0; i < 10000 && GC_CollectionInProgress(); ++i) GC_CollectGenerations(-1);
    ASSERT_FALSE(GC_CollectionInProgress());
    GC_ProcessDecRefList();
    // If a new struct takes the old address, a reference that went by the address alone would read
    // alive again.
    for (int i = 0; i < 8; ++i) NewStruct();  // may take the dropped target's memory

    auto alive = [](const RValue& w) {
        RValue a = CallBuiltin("weak_ref_alive", {Check19GcSteps_Copy(w)});
        double d = RValue_AsReal(&a);
        // Released only after the number has been read out of it.
        RValue_Release(&a);
        return d;
    };
    EXPECT_EQ(alive(weakDropped), 0);
    EXPECT_EQ(alive(weakKept), 1);
    // Start 0 and length 1 cover only the dropped target's reference, so the answer is 0. The call
    // below takes the whole list, where the reference at index 1 makes it 1.
    RValue any =
        CallBuiltin("weak_ref_any_alive", {Check19GcSteps_Copy(list), Check19GcSteps_Num(0), Check19GcSteps_Num(1)});
    EXPECT_EQ(RValue_AsReal(&any), 0);
    RValue_Release(&any);
    any = CallBuiltin("weak_ref_any_alive", {Check19GcSteps_Copy(list)});
    EXPECT_EQ(RValue_AsReal(&any), 1);
    RValue_Release(&any);

    RValue_Release(&weakDropped);
    RValue_Release(&weakKept);
    RValue_Release(&list);
    GC_RemoveRoot(holder);
    GC_SetTargetFrameTime(100);
    GC_Collect();
    GC_Collect();
    EXPECT_TRUE(TableConsistent());
}

// A method made before a collection and handed to call_later between its
// steps (its other holder letting it go) is kept by the time source: the
// source's hold is a root made during the collection.
TEST_P(Check19GcSteps, CallLaterCallbackGivenBetweenStepsIsKept)
{
    SettleGrowth();
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    ZBObjectBase* late = Check19GcSteps_Chain(holder, 600);
    RValue m;
    Method_Create(&m, Check19GcSteps_Callback, nullptr);
    // A bare pointer, which does not keep the method alive; it serves to name the method in the
    // later calls and checks.
    ZBObjectBase* method = m.pObj;
    SetMember(late, "callback", m);
    const int32_t methodSlot = method->m_tableSlot;

    GC_SetTargetFrameTime(0);
    GC_CollectGenerations(-1);
    ASSERT_TRUE(GC_CollectionInProgress());
    // The time source takes hold of the method before the late holder lets go. After that no
    // struct below the root refers to it, so its survival rests on the source's hold.
    RValue handle = CallBuiltin("call_later", {Check19GcSteps_Num(1000), Check19GcSteps_Num(1),
                                               GCTest_StructValue(method), Check19GcSteps_Num(0)});
    RValue r = CallBuiltin("struct_remove", {GCTest_StructValue(late), Check19GcSteps_Text("callback")});
    RValue_Release(&r);
    for (int i = 0; i < 10000 && GC_CollectionInProgress(); ++i) GC_CollectGenerations(-1);
    ASSERT_FALSE(GC_CollectionInProgress());
    GC_ProcessDecRefList();
    ASSERT_TRUE(IsLive(method, methodSlot));
    // The slot check is backed by the kind, which shows that the object there is still a method.
    EXPECT_EQ(method->m_kind, OBJECT_KIND_METHOD);

    // Ends the time source, so that its hold on the method does not outlast the test.
    r = CallBuiltin("call_cancel", {handle});
    RValue_Release(&r);
    GC_RemoveRoot(holder);
    GC_SetTargetFrameTime(100);
    GC_Collect();
    GC_Collect();
    EXPECT_TRUE(TableConsistent());
}
