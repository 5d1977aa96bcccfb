// Script-visible objects kept or dropped through the built-ins a game calls,
// then collected: weak references to weak references, refused static cycles,
// values held by ds containers, old holders given new children (the young
// collections must keep them), cycles through arrays and methods, and the
// collector switches with odd arguments.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"

namespace {

// Drives the collector through the built-ins a script would call, once for each value of the bool
// parameter. The tests build objects with NewStruct, hang them on a rooted holder, release their
// own values, collect, and then ask a weak reference whether the target survived. Because a weak
// reference has to outlive its target to report on it, it is stored under a root. Tests that study
// partial progress call GC_CollectGenerations themselves instead of Collect, and each ends by
// unrooting, collecting and checking the object table.
struct Check25Gc_Lifetime : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH, BUILTIN_AREA_DS}); }
    // Goes from the scripted request through one step and the pending releases to a direct
    // GC_Collect, so a test need not know which of these paths drops an object.
    static void Collect()
    {
        RValue r = CallBuiltin("gc_collect", {});
        RValue_Release(&r);
        GC_CollectGenerations(-1);
        GC_ProcessDecRefList();
        GC_Collect();
    }
};

// Gives a built-in call its own counted value. Callers hand the copy to CallBuiltin and do not
// release it, but still release the original themselves.
RValue Gc25_Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}
RValue Gc25_Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}
RValue Gc25_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}
// Asks on a copy, so the caller's weak reference stays usable. The answer is read before its value
// is released.
bool Gc25_Alive(const RValue& w)
{
    RValue r = CallBuiltin("weak_ref_alive", {Gc25_Copy(w)});
    bool alive = RValue_AsReal(&r) != 0;
    RValue_Release(&r);
    return alive;
}

INSTANTIATE_TEST_SUITE_P(Check25GcThread, Check25Gc_Lifetime, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

}  // namespace

TEST_P(Check25Gc_Lifetime, WeakReferenceToAWeakReference)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    // No member or root ever holds s; the first weak reference is its sole link to the test.
    ZBObjectBase* s = NewStruct();
    RValue w1 = CallBuiltin("weak_ref_create", {GCTest_StructValue(s)});
    RValue w2 = CallBuiltin("weak_ref_create", {Gc25_Copy(w1)});
    // Just the outer weak reference is stored. Once the locals are released, w1 is reachable
    // solely as the target of w2, which must not count as holding it.
    SetMember(holder, "w2", w2);
    RValue_Release(&w1);
    RValue_Release(&w2);
    Collect();
    RValue got = CallBuiltin("struct_get", {GCTest_StructValue(holder), Gc25_Text("w2")});
    EXPECT_FALSE(Gc25_Alive(got));
    RValue arr = CallBuiltin("array_create", {Gc25_Num(3), Gc25_Copy(got)});
    // Windows that do not fit the three elements: a start before the array, negative lengths, and
    // values such as 1e12 that exceed 32 bits. The answers are not compared; the calls have to
    // return and leave the table consistent.
    for (auto [off, len] : std::vector<std::pair<double, double>>{{-5, 3}, {1, -1}, {2, -100}, {0, 1e12}, {-1e12, 5}}) {
        RValue r = CallBuiltin("weak_ref_any_alive", {Gc25_Copy(arr), Gc25_Num(off), Gc25_Num(len)});
        RValue_Release(&r);
    }
    RValue_Release(&arr);
    RValue_Release(&got);
    GC_RemoveRoot(holder);
    Collect();
    EXPECT_TRUE(TableConsistent());
}

TEST_P(Check25Gc_Lifetime, StaticCycleAndMapValuesAreFreed)
{
    const int32_t before = g_GCObjectTable.count;
    {
        ZBObjectBase* a = NewStruct();
        ZBObjectBase* b = NewStruct();
        // Makes b the static struct of a. The reverse call below would close a loop between the
        // two and must be refused with a script error.
        RValue r = CallBuiltin("static_set", {GCTest_StructValue(a), GCTest_StructValue(b)});
        RValue_Release(&r);
        std::string err = ReportedScriptError([&] {
            RValue x = CallBuiltin("static_set", {GCTest_StructValue(b), GCTest_StructValue(a)});
            RValue_Release(&x);
        });
        EXPECT_NE(err.find("its own static struct"), std::string::npos) << err;
        RValue m = CallBuiltin("ds_map_create", {});
        // From here the map is what keeps a, and a keeps b through its static link. The raw
        // pointer b is used again after the next collection, so that chain has to hold.
        RValue rr = CallBuiltin("ds_map_add", {Gc25_Copy(m), Gc25_Text("a"), GCTest_StructValue(a)});
        RValue_Release(&rr);
        Collect();
        RValue weak = CallBuiltin("weak_ref_create", {GCTest_StructValue(b)});
        ZBObjectBase* holder = NewStruct();
        GC_AddRoot(holder);
        SetMember(holder, "w", weak);
        RValue_Release(&weak);
        Collect();
        RValue got = CallBuiltin("struct_get", {GCTest_StructValue(holder), Gc25_Text("w")});
        EXPECT_TRUE(Gc25_Alive(got));
        // Destroying the map removes the last owner of a, and with it the path to b.
        rr = CallBuiltin("ds_map_destroy", {Gc25_Copy(m)});
        RValue_Release(&rr);
        RValue_Release(&m);
        Collect();
        Collect();
        EXPECT_FALSE(Gc25_Alive(got));
        RValue stats = CallBuiltin("gc_get_stats", {});
        RValue_Release(&stats);
        RValue_Release(&got);
        GC_RemoveRoot(holder);
        Collect();
    }
    Collect();
    // Leaves room for two extra objects: from 40 before, 42 passes and 43 fails.
    EXPECT_LE(g_GCObjectTable.count, before + 2);
    EXPECT_TRUE(TableConsistent());
}

TEST_P(Check25Gc_Lifetime, OldHoldersKeepNewChildrenThroughYoungCollections)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    RValue arr = CallBuiltin("array_create", {Gc25_Num(0)});
    SetMember(holder, "arr", arr);
    ZBObjectBase* inner = NewStruct();
    SetMember(holder, "inner", GCTest_StructValue(inner));
    // The list, map and grid are not members of holder, so children put into them depend on the
    // containers alone.
    RValue m = CallBuiltin("ds_list_create", {});
    RValue map = CallBuiltin("ds_map_create", {});
    RValue grid = CallBuiltin("ds_grid_create", {Gc25_Num(2), Gc25_Num(2)});
    ZBObjectBase* statics = NewStruct();
    SetMember(holder, "statics", GCTest_StructValue(statics));
    // Gives the array an element 0, which the array_set case later overwrites.
    RValue r0 = CallBuiltin("array_push", {Gc25_Copy(arr), Gc25_Num(0)});
    RValue_Release(&r0);
    // Deep collections promote the holders.
    for (int i = 0; i < 6; ++i) GC_CollectGenerations(3);
    GC_ProcessDecRefList();
    // Precondition for the whole test: if holder were still young, a young collection would visit
    // it anyway and say nothing about old holders with new children.
    ASSERT_GE(holder->m_generation, 2);
    // The order matters twice: weaks is filled in step with this list, so an index names the same
    // case in both, and array_insert comes last so that its child ends up at index 0.
    const char* ways[] = {"array_push",  "struct_set", "ds_list_add",    "variable_struct_set", "array_set",
                          "ds_map_add",  "static_set", "ds_map_replace", "ds_grid_set",         "array_insert"};
    // The weak references stay reachable from a root of their own.
    ZBObjectBase* keeper = NewStruct();
    // A second root, kept after holder loses its own, so the weak references can still be asked
    // once their targets should be gone.
    GC_AddRoot(keeper);
    std::vector<RValue> weaks;
    for (const char* way : ways) {
        ZBObjectBase* child = NewStruct();
        RValue text = Gc25_Text(way);
        // Each child carries the name of the call that stored it, which lets the test tell later
        // which child it read back.
        SetMember(child, "payload", text);
        RValue_Release(&text);
        weaks.push_back(CallBuiltin("weak_ref_create", {GCTest_StructValue(child)}));
        SetMember(keeper, way, weaks.back());
        std::string w = way;
        RValue r;
        // The last branch serves struct_set and variable_struct_set. Cases that take a key use
        // their own name, so ds_map_replace does not displace the ds_map_add child.
        if (w == "array_push") r = CallBuiltin("array_push", {Gc25_Copy(arr), GCTest_StructValue(child)});
        else if (w == "array_insert") r = CallBuiltin("array_insert", {Gc25_Copy(arr), Gc25_Num(0), GCTest_StructValue(child)});
        else if (w == "ds_list_add") r = CallBuiltin("ds_list_add", {Gc25_Copy(m), GCTest_StructValue(child)});
        else if (w == "array_set") r = CallBuiltin("array_set", {Gc25_Copy(arr), Gc25_Num(0), GCTest_StructValue(child)});
        else if (w == "ds_map_add" || w == "ds_map_replace")
            r = CallBuiltin(way, {Gc25_Copy(map), Gc25_Text(way), GCTest_StructValue(child)});
        else if (w == "ds_grid_set")
            r = CallBuiltin(way, {Gc25_Copy(grid), Gc25_Num(1), Gc25_Num(1), GCTest_StructValue(child)});
        else if (w == "static_set") r = CallBuiltin(way, {GCTest_StructValue(statics), GCTest_StructValue(child)});
        else r = CallBuiltin(way, {GCTest_StructValue(inner), Gc25_Text(way), GCTest_StructValue(child)});
        RValue_Release(&r);
    }
    // The explicit requests alternate between generations 0 and 1, both below the generation 2
    // that holder has reached.
    for (int i = 0; i < 50; ++i) {
        GC_CollectGenerations(i % 2);
        GC_CollectGenerations(-1);
    }
    GC_ProcessDecRefList();
    for (size_t i = 0; i < weaks.size(); ++i) EXPECT_TRUE(Gc25_Alive(weaks[i])) << ways[i];
    // The array went from [0] to [0, pushed], then [set, pushed], then [inserted, set, pushed], so
    // index 0 must hold the array_insert child.
    RValue first = CallBuiltin("array_get", {Gc25_Copy(arr), Gc25_Num(0)});
    RValue payload = CallBuiltin("struct_get", {Gc25_Copy(first), Gc25_Text("payload")});
    // Checked fatally because the next line reads the string pointer, which is valid for this kind
    // alone.
    ASSERT_EQ(KindOf(&payload), VALUE_STRING);
    EXPECT_STREQ(payload.pRefString->text, "array_insert");
    RValue_Release(&payload);
    RValue_Release(&first);
    // The containers go before the root does, since each one would otherwise keep its child alive
    // and fail the checks below.
    RValue d = CallBuiltin("ds_list_destroy", {Gc25_Copy(m)});
    RValue_Release(&d);
    d = CallBuiltin("ds_map_destroy", {Gc25_Copy(map)});
    RValue_Release(&d);
    d = CallBuiltin("ds_grid_destroy", {Gc25_Copy(grid)});
    RValue_Release(&d);
    RValue_Release(&map);
    RValue_Release(&grid);
    RValue_Release(&m);
    RValue_Release(&arr);
    GC_RemoveRoot(holder);
    Collect();
    for (size_t i = 0; i < weaks.size(); ++i) EXPECT_FALSE(Gc25_Alive(weaks[i])) << ways[i];
    for (RValue& w : weaks) RValue_Release(&w);
    GC_RemoveRoot(keeper);
    Collect();
    EXPECT_TRUE(TableConsistent());
}

TEST_P(Check25Gc_Lifetime, SwitchesTakeOddArgumentsAndStatsReadMidCollection)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Expected clamping: NaN and negatives become 0, infinity and 1e300 saturate at INT64_MAX, and
    // 250 is kept as given.
    const struct {
        double given;
        int64_t kept;
    } budgets[] = {{std::nan(""), 0}, {inf, INT64_MAX}, {-inf, 0}, {1e300, INT64_MAX}, {-1.0, 0}, {250.0, 250}};
    for (const auto& b : budgets) {
        RValue r = CallBuiltin("gc_target_frame_time", {Gc25_Num(b.given)});
        RValue_Release(&r);
        RValue got = CallBuiltin("gc_get_target_frame_time", {});
        // Compares the 64-bit field directly, as INT64_MAX has no exact double and would round up
        // to 2^63.
        EXPECT_EQ(got.v64, b.kept) << b.given;
        RValue_Release(&got);
        for (int i = 0; i < 3; ++i) GC_CollectGenerations(-1);
    }
    std::string e1 = ReportedScriptError([] {
        RValue r = CallBuiltin("gc_target_frame_time", {Gc25_Text("abc")});
        RValue_Release(&r);
    });
    std::string e2 = ReportedScriptError([] {
        RValue r = CallBuiltin("gc_enable", {Gc25_Text("abc")});
        RValue_Release(&r);
    });
    EXPECT_NE(e1.find("gc_target_frame_time"), std::string::npos) << e1;
    EXPECT_NE(e2.find("gc_enable"), std::string::npos) << e2;
    // A collection in progress: many objects and no budget.
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    // The names m0 to m2999 are distinct, so no struct replaces another and all 3000 stay
    // reachable.
    for (int i = 0; i < 3000; ++i) SetMember(holder, ("m" + std::to_string(i)).c_str(), GCTest_StructValue(NewStruct()));
    RValue r = CallBuiltin("gc_target_frame_time", {Gc25_Num(0)});
    RValue_Release(&r);
    GC_CollectGenerations(-1);
    RValue stats = CallBuiltin("gc_get_stats", {});
    RValue n = CallBuiltin("struct_get", {Gc25_Copy(stats), Gc25_Text("num_objects_in_generation")});
    RValue g0 = CallBuiltin("array_get", {Gc25_Copy(n), Gc25_Num(0)});
    // Asserted after the statistics were read, which shows that the read happened during a
    // collection and did not finish it.
    EXPECT_TRUE(GC_CollectionInProgress());
    EXPECT_GE(RValue_AsReal(&g0), 3000.0);
    RValue_Release(&g0);
    RValue_Release(&n);
    RValue_Release(&stats);
    // With the collector switched off, five more steps must leave the unfinished collection where
    // it was.
    r = CallBuiltin("gc_enable", {Gc25_Num(0)});
    RValue_Release(&r);
    for (int i = 0; i < 5; ++i) GC_CollectGenerations(-1);
    EXPECT_TRUE(GC_CollectionInProgress());
    r = CallBuiltin("gc_enable", {Gc25_Num(1)});
    RValue_Release(&r);
    GC_RemoveRoot(holder);
    Collect();
    EXPECT_TRUE(TableConsistent());
}

namespace {
// Gives the method values a body. The test binds it without calling it, so handing back the result
// slot is enough.
RValue* Gc25_Callback(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
}  // namespace

TEST_P(Check25Gc_Lifetime, CyclesThroughArraysAndMethodsAreFreed)
{
    ZBObjectBase* keeper = NewStruct();
    GC_AddRoot(keeper);
    const int32_t before = g_GCObjectTable.count;
    // Repeating makes a leak add up: one object lost per round gives 3, above the allowance of 2
    // at the end.
    for (int round = 0; round < 3; ++round) {
        ZBObjectBase* s = NewStruct();
        RValue fn;
        Method_Create(&fn, Gc25_Callback, nullptr);
        RValue bound = CallBuiltin("method", {GCTest_StructValue(s), Gc25_Copy(fn)});
        RValue rebound = CallBuiltin("method", {Gc25_Copy(bound), Gc25_Copy(bound)});
        RValue arr = CallBuiltin("array_create", {Gc25_Num(2), Gc25_Copy(rebound)});
        RValue r = CallBuiltin("array_push", {Gc25_Copy(arr), Gc25_Copy(arr)});
        RValue_Release(&r);
        // Closes the loop from s through the array and the bound methods back to s, beside the
        // array's reference to itself. Reference counts alone cannot reach zero here.
        SetMember(s, "arr", arr);
        RValue self = CallBuiltin("method_get_self", {Gc25_Copy(rebound)});
        EXPECT_EQ(KindOf(&self), VALUE_STRUCT);
        RValue_Release(&self);
        RValue weak = CallBuiltin("weak_ref_create", {Gc25_Copy(rebound)});
        SetMember(keeper, "w", weak);
        RValue_Release(&weak);
        // After these releases the loop is held by nothing but itself; keeper has just the weak
        // reference.
        RValue_Release(&arr);
        RValue_Release(&rebound);
        RValue_Release(&bound);
        RValue_Release(&fn);
        for (int i = 0; i < 40; ++i) GC_CollectGenerations(-1);
        Collect();
        RValue w = CallBuiltin("struct_get", {GCTest_StructValue(keeper), Gc25_Text("w")});
        EXPECT_FALSE(Gc25_Alive(w));
        RValue_Release(&w);
    }
    Collect();
    EXPECT_LE(g_GCObjectTable.count, before + 2);
    GC_RemoveRoot(keeper);
    Collect();
    EXPECT_TRUE(TableConsistent());
}
