// The collector seen from game code: the gc_* built-ins through the table,
// steps with no time budget, the table while a collection is in progress, and
// the hand-over to the collector thread while scripts keep storing values.
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Builtins.h"
#include "GC_Support.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"

namespace gccheck {

struct GCCheck : GCTestBase, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        StartCollector(GetParam());
        ASSERT_EQ(GC_FreesOnThread(), GetParam());
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        GCTest_EnterCollectorRows();
    }
    void TearDown() override
    {
        Function_Free();
        GC_SetAutomatic(true);
        GC_SetThreadFreeRequested(true);
        GCTestBase::TearDown();
    }
    // A frame's step, and the collector thread's results taken in.
    static void Frame()
    {
        GC_CollectGenerations(-1);
        GC_WaitForThread();
        GC_ProcessDecRefList();
    }
    // Steps with no new objects until the smoothed object growth left by
    // earlier work (which sets the least work of a step) has died down.
    static void SettleGrowth()
    {
        for (int i = 0; i < 300; ++i) Frame();
    }
    static double Number(const RValue& s, const char* name)
    {
        RValue* m = s.pObj->FindValue(name);
        EXPECT_NE(m, nullptr) << name;
        return m ? RValue_AsReal(m) : -1;
    }
};

INSTANTIATE_TEST_SUITE_P(Thread, GCCheck, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "On" : "Off"; });

RValue Real(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

RValue StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

RValue Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// gc_collect through the table: the next step is one whole depth-3 collection
// even with no time budget and marking that takes many steps otherwise, and
// gc_get_stats then reports it, the per-generation counts adding up to the
// registered objects.
TEST_P(GCCheck, RequestedCollectionIsOneWholeStepAndItsStatsReadBack)
{
    SettleGrowth();
    std::vector<ZBObjectBase*> roots;
    for (int i = 0; i < 5000; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    for (int i = 0; i < 40; ++i) NewStruct();
    RValue r = CallBuiltin("gc_target_frame_time", {Real(0)});
    RValue_Release(&r);
    RValue before = CallBuiltin("gc_get_stats", {});
    const double frame = Number(before, "gc_frame");
    RValue_Release(&before);
    r = CallBuiltin("gc_collect", {});
    RValue_Release(&r);
    Frame();
    EXPECT_FALSE(GC_CollectionInProgress());
    RValue stats = CallBuiltin("gc_get_stats", {});
    ASSERT_EQ(stats.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(Number(stats, "gc_frame"), frame + 1);
    EXPECT_EQ(Number(stats, "generation_collected"), 3);
    // The 40, and the struct and array of the first gc_get_stats.
    EXPECT_EQ(Number(stats, "objects_collected"), 42);
    EXPECT_GE(Number(stats, "objects_touched"), 5000);
    EXPECT_GE(Number(stats, "traversal_time"), 0);
    EXPECT_EQ(Number(stats, "num_generations"), 5);
    RValue* gens = stats.pObj->FindValue("num_objects_in_generation");
    ASSERT_NE(gens, nullptr);
    ASSERT_EQ(gens->kind & KIND_MASK, static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(gens->pRefArray->length, 5);
    double sum = 0;
    for (int g = 0; g < 5; ++g) sum += RValue_AsReal(&gens->pRefArray->items[g]);
    // Counted before the stats struct and its array were made.
    EXPECT_EQ(sum, g_GCObjectTable.count - 2);
    RValue_Release(&stats);
    // The next automatic step starts an incremental collection again: while it
    // is in progress the figures of a completed one are not valid.
    for (int i = 0; i < 30000; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    GC_CollectGenerations(-1);
    ASSERT_TRUE(GC_CollectionInProgress());
    stats = CallBuiltin("gc_get_stats", {});
    EXPECT_EQ(Number(stats, "objects_touched"), 0);
    EXPECT_EQ(Number(stats, "objects_collected"), 0);
    RValue_Release(&stats);
    GC_SetTargetFrameTime(100);
    for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
}

// gc_enable(false): no step runs, gc_is_enabled reads false, and gc_collect
// still makes the next step collect.
TEST_P(GCCheck, EnableSwitchThroughTheTable)
{
    RValue r = CallBuiltin("gc_enable", {Real(0)});
    RValue_Release(&r);
    RValue on = CallBuiltin("gc_is_enabled", {});
    EXPECT_EQ(RValue_AsReal(&on), 0);
    ZBObjectBase* o = NewStruct();
    int32_t slot = o->m_tableSlot;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(IsLive(o, slot));
    r = CallBuiltin("gc_collect", {});
    RValue_Release(&r);
    Frame();
    EXPECT_FALSE(IsLive(o, slot));
    r = CallBuiltin("gc_enable", {Real(1)});
    RValue_Release(&r);
    on = CallBuiltin("gc_is_enabled", {});
    EXPECT_EQ(RValue_AsReal(&on), 1);
}

// gc_target_frame_time(0): a step still marks as many objects as the smoothed
// object growth asks before it looks at the clock.
TEST_P(GCCheck, NoBudgetStepStillDoesTheMinimumWork)
{
    RValue r = CallBuiltin("gc_target_frame_time", {Real(0)});
    RValue_Release(&r);
    // Steps to the end of a collection: the object count is known from here on.
    do Frame();
    while (GC_CollectionInProgress());
    std::vector<ZBObjectBase*> roots;
    for (int i = 0; i < 20000; ++i) {
        roots.push_back(NewStruct());
        GC_AddRoot(roots.back());
    }
    GC_CollectGenerations(-1);
    // Growth 20000: the smoothed growth is at least 20000 * 3 * 0.02.
    EXPECT_GE(g_GCMarkedCount, 1200);
    while (GC_CollectionInProgress()) GC_CollectGenerations(-1);
    GC_WaitForThread();
    GC_ProcessDecRefList();
    for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
    GC_SetTargetFrameTime(100);
}

// Objects made by the hundred at every step of a collection land outside the
// range it sweeps, also when the table grows meanwhile (the range takes most
// of it): none is swept by that collection, referenced or not, and the table
// stays consistent.
TEST_P(GCCheck, ObjectsMadeWhileTheTableGrowsMidCollectionSurviveIt)
{
    SettleGrowth();
    // Fill the table (it keeps its size from earlier tests) nearly to the top.
    std::vector<ZBObjectBase*> roots;
    for (int i = 0; i < 60000 || g_GCObjectTable.count < g_GCObjectTable.capacity / 10 * 9; ++i) {
        ZBObjectBase* o = NewStruct();
        if (i % 2 == 0) {
            roots.push_back(o);
            GC_AddRoot(o);
        }
    }
    GC_SetTargetFrameTime(0);
    GC_CollectGenerations(-1);
    ASSERT_TRUE(GC_CollectionInProgress());
    const int32_t capacityBefore = g_GCObjectTable.capacity;
    std::vector<std::pair<ZBObjectBase*, int32_t>> made;
    size_t next = 0;
    while (GC_CollectionInProgress()) {
        for (int i = 0; i < 500; ++i) {
            ZBObjectBase* o = NewStruct();
            made.push_back({o, o->m_tableSlot});
            // Every other one referenced, the one before it let go.
            if (i % 2 == 0) roots[next++ % roots.size()]->AddObject("gcc_m", o, PROP_DEFAULT);
        }
        GC_CollectGenerations(-1);
        ASSERT_LT(made.size(), 5000000u);
    }
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_GT(g_GCObjectTable.capacity, capacityBefore);
    EXPECT_TRUE(TableConsistent());
    for (auto& [o, slot] : made) ASSERT_TRUE(IsLive(o, slot));
    GC_SetTargetFrameTime(100);
    for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
    GC_Collect();
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    EXPECT_TRUE(TableConsistent());
}

// debug_event switches the freeing between the threads at the end of the
// next marking; what was swept either way is freed once.
TEST_P(GCCheck, SwitchingTheThreadMidRunFreesEverythingOnce)
{
    GC_StartThread();
    RValue text = Text("held");
    for (int round = 0; round < 12; ++round) {
        const char* event = round % 2 ? "MultithreadGCOn" : "MultithreadGCOff";
        RValue r = CallBuiltin("debug_event", {Text(event), Real(1)});
        RValue_Release(&r);
        for (int i = 0; i < 300; ++i) {
            ZBObjectBase* a = NewStruct();
            SetMember(a, "gcc_t", text);
            ZBObjectBase* b = NewStruct();
            a->AddObject("gcc_b", b, PROP_DEFAULT);
            b->AddObject("gcc_a", a, PROP_DEFAULT);
        }
        GC_CollectGenerations(round % 4);
        GC_CollectGenerations(-1);
    }
    GC_Collect();
    GC_Collect();
    EXPECT_EQ(text.pRefString->count.load(), 1);
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    RValue_Release(&text);
}

// Method values, weak references and arrays of strings go through the thread
// while the main thread keeps storing and allocating between the steps.
TEST_P(GCCheck, MixedGarbageWithIncrementalSteps)
{
    RValue text = Text("element");
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    GC_SetTargetFrameTime(0);
    for (int round = 0; round < 200; ++round) {
        ZBObjectBase* target = NewStruct();
        auto* weak = new CWeakRef();
        weak->SetTarget(target);
        target->AddWeakRef(weak);
        RValue arr;
        RefArray* a = RValue_InitArray(&arr);
        Array_Resize(a, 3);
        RValue_CopyConstruct(&a->items[0], &text);
        a->items[1].pObj = target;
        a->items[1].flags = 0;
        a->items[1].kind = VALUE_STRUCT;
        GC_WriteBarrier(a->thing, target);
        ZBObjectBase* owner = NewStruct();
        SetMember(owner, "gcc_arr", arr);
        owner->AddObject("gcc_weak", weak, PROP_DEFAULT);
        owner->AddObject("gcc_fn", JS_NewBuiltinFunction(nullptr, 0, false), PROP_DEFAULT);
        if (round % 3 == 0) holder->AddObject("gcc_last", owner, PROP_DEFAULT);
        GC_CollectGenerations(-1);
        if (round % 17 == 0) GC_ProcessDecRefList();
    }
    GC_SetTargetFrameTime(100);
    GC_RemoveRoot(holder);
    GC_Collect();
    GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    EXPECT_EQ(text.pRefString->count.load(), 1);
    RValue_Release(&text);
}

// A model of the object graph: the objects reachable from the roots (the root
// container and members of the global struct) must stay registered with their
// members whole, whatever the stores between incremental steps, the depths and
// the freeing thread.
TEST_P(GCCheck, RandomGraphKeepsEverythingReachable)
{
    std::mt19937 rng(GetParam() ? 7 : 11);
    struct Node {
        int id;
        ZBObjectBase* edges[4] = {};
    };
    std::map<ZBObjectBase*, Node> model;
    std::set<ZBObjectBase*> roots;
    std::map<int, ZBObjectBase*> globals;
    int nextId = 0;
    auto make = [&] {
        ZBObjectBase* o = NewStruct();
        o->AddReal("gcc_id", nextId, PROP_DEFAULT);
        model[o] = Node{nextId++};
        return o;
    };
    auto pick = [&]() -> ZBObjectBase* {
        if (model.empty()) return nullptr;
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        return it->first;
    };
    auto prune = [&] {
        std::set<ZBObjectBase*> seen;
        std::vector<ZBObjectBase*> todo(roots.begin(), roots.end());
        for (auto& [n, o] : globals) todo.push_back(o);
        while (!todo.empty()) {
            ZBObjectBase* o = todo.back();
            todo.pop_back();
            if (!seen.insert(o).second) continue;
            for (ZBObjectBase* e : model[o].edges)
                if (e) todo.push_back(e);
        }
        for (auto it = model.begin(); it != model.end();) it = seen.count(it->first) ? std::next(it) : model.erase(it);
    };
    const char* names[4] = {"gcc_e0", "gcc_e1", "gcc_e2", "gcc_e3"};
    for (int i = 0; i < 50; ++i) {
        ZBObjectBase* o = make();
        GC_AddRoot(o);
        roots.insert(o);
    }
    for (int round = 0; round < 800; ++round) {
        GC_SetTargetFrameTime(rng() % 3 == 0 ? 0 : 20);
        for (int op = 0; op < 20; ++op) {
            int what = static_cast<int>(rng() % 10);
            ZBObjectBase* a = pick();
            if (a == nullptr) break;
            int slot = static_cast<int>(rng() % 4);
            if (what < 4 && model.size() < 1500) {  // a new object stored into a reachable one
                ZBObjectBase* o = make();
                a->AddObject(names[slot], o, PROP_DEFAULT);
                model[a].edges[slot] = o;
            } else if (what < 6) {  // an edge between two objects
                ZBObjectBase* b = pick();
                a->AddObject(names[slot], b, PROP_DEFAULT);
                model[a].edges[slot] = b;
            } else if (what < 8) {  // an edge dropped
                a->AddReal(names[slot], 0, PROP_DEFAULT);
                model[a].edges[slot] = nullptr;
            } else if (what == 8) {  // a root added or removed
                if (roots.count(a)) {
                    GC_RemoveRoot(a);
                    roots.erase(a);
                } else {
                    GC_AddRoot(a);
                    roots.insert(a);
                }
            } else {  // a global set or cleared
                int g = static_cast<int>(rng() % 8);
                std::string name = "gcc_g" + std::to_string(g);
                if (globals.count(g) && rng() % 2) {
                    g_pGlobalObject->AddReal(name.c_str(), 0, PROP_DEFAULT);
                    globals.erase(g);
                } else {
                    g_pGlobalObject->AddObject(name.c_str(), a, PROP_DEFAULT);
                    globals[g] = a;
                }
            }
            if (roots.empty() && globals.empty()) {
                ZBObjectBase* o = make();
                GC_AddRoot(o);
                roots.insert(o);
            }
        }
        // Within a round the objects let go are still there (no step ran):
        // storing them again is what a script does with a local.
        prune();
        if (rng() % 50 == 0) GC_CollectGenerations(static_cast<int32_t>(rng() % 5));
        else GC_CollectGenerations(-1);
        if (rng() % 10 == 0) GC_ProcessDecRefList();
        if (rng() % 200 == 0) GC_SetThreadFreeRequested(rng() % 2 == 0);
        for (auto& [o, n] : model) {
            ASSERT_TRUE(IsLive(o, o->m_tableSlot)) << "round " << round << " id " << n.id;
            RValue* id = o->FindValue("gcc_id");
            ASSERT_TRUE(id && RValue_AsReal(id) == n.id) << "round " << round;
        }
    }
    ASSERT_TRUE(TableConsistent());
    for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
    for (auto& [g, o] : globals) g_pGlobalObject->AddReal(("gcc_g" + std::to_string(g)).c_str(), 0, PROP_DEFAULT);
    GC_SetTargetFrameTime(100);
    GC_SetThreadFreeRequested(true);
    for (int i = 0; i < 3; ++i) GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

// A struct the script holds only in hand (made before the collection, so in
// its range, and not yet marked) stored during marking into a container that
// is already marked: each store path of game code keeps it.
TEST_P(GCCheck, StoresIntoMarkedContainersThroughTheBuiltins)
{
    Function_AddArea(BUILTIN_AREA_MATH);
    struct Case {
        const char* name;
        std::function<void(const RValue& c, const RValue& a, const RValue& l)> store;
    };
    const Case cases[] = {
        {"variable_struct_set", [](auto& c, auto&, auto& l) { RValue r = CallBuiltin("variable_struct_set", {Copy(c), Text("gcc_x"), Copy(l)}); RValue_Release(&r); }},
        {"struct_set", [](auto& c, auto&, auto& l) { RValue r = CallBuiltin("struct_set", {Copy(c), Text("gcc_x"), Copy(l)}); RValue_Release(&r); }},
        {"array_set", [](auto&, auto& a, auto& l) { RValue r = CallBuiltin("array_set", {Copy(a), Real(0), Copy(l)}); RValue_Release(&r); }},
        {"array_push", [](auto&, auto& a, auto& l) { RValue r = CallBuiltin("array_push", {Copy(a), Copy(l)}); RValue_Release(&r); }},
        {"array_insert", [](auto&, auto& a, auto& l) { RValue r = CallBuiltin("array_insert", {Copy(a), Real(0), Copy(l)}); RValue_Release(&r); }},
        {"method", [](auto& c, auto&, auto& l) {
             RValue m = CallBuiltin("method", {Copy(l), Real(Function_FindBuiltin("gc_is_enabled"))});
             RValue r = CallBuiltin("struct_set", {Copy(c), Text("gcc_m"), m});
             RValue_Release(&r);
         }},
    };
    for (const Case& c : cases) {
        SettleGrowth();
        std::vector<ZBObjectBase*> roots;
        for (int i = 0; i < 3000; ++i) {
            ZBObjectBase* o = NewStruct();
            RValue arr;
            RefArray* a = RValue_InitArray(&arr);
            Array_Resize(a, 1);
            SetMember(o, "gcc_arr", arr);
            RValue_Release(&arr);
            roots.push_back(o);
            GC_AddRoot(o);
        }
        ZBObjectBase* loose = NewStruct();
        loose->AddReal("gcc_id", 42, PROP_DEFAULT);
        GC_SetTargetFrameTime(0);
        ZBObjectBase* container = nullptr;
        do {
            GC_CollectGenerations(-1);
            for (ZBObjectBase* r : roots) {
                RefArray* a = r->FindValue("gcc_arr")->pRefArray;
                if (r->m_markStamp == g_GCCollectionStamp && a->thing->m_markStamp == g_GCCollectionStamp) {
                    container = r;
                    break;
                }
            }
        } while (GC_CollectionInProgress() && container == nullptr);
        ASSERT_TRUE(GC_CollectionInProgress()) << c.name;
        ASSERT_NE(container, nullptr);
        ASSERT_NE(loose->m_markStamp, g_GCCollectionStamp);
        RValue cv = StructValue(container);
        RValue lv = StructValue(loose);
        c.store(cv, *container->FindValue("gcc_arr"), lv);
        while (GC_CollectionInProgress()) GC_CollectGenerations(-1);
        GC_WaitForThread();
        GC_ProcessDecRefList();
        ASSERT_TRUE(IsLive(loose, loose->m_tableSlot)) << c.name;
        RValue* id = loose->FindValue("gcc_id");
        EXPECT_TRUE(id && RValue_AsReal(id) == 42) << c.name;
        GC_SetTargetFrameTime(100);
        for (ZBObjectBase* r : roots) GC_RemoveRoot(r);
        GC_Collect();
        GC_Collect();
    }
}


// A struct held only by an object not yet marked is copied by a built-in into
// a new object, which goes into a container already marked; the first holder
// then lets it go. The new object is outside the collection's range (it is
// never traced), so only the barrier of the copy keeps the struct.
TEST_P(GCCheck, CopiesIntoNewObjectsDuringMarkingKeepWhatTheyHold)
{
    Function_AddArea(BUILTIN_AREA_MATH);
    Function_AddArea(BUILTIN_AREA_DS);
    struct Case {
        const char* name;
        // Makes the new object from the holder u (its "gcc_arr" member holds the
        // struct at 0); returns its value.
        std::function<RValue(const RValue& u, const RValue& arr, const RValue& l)> derive;
    };
    const Case cases[] = {
        {"array_concat", [](auto&, auto& arr, auto&) {
             RValue empty;
             RValue_InitArray(&empty);
             return CallBuiltin("array_concat", {Copy(arr), empty});
         }},
        {"array_copy", [](auto&, auto& arr, auto&) {
             RValue dest;
             RValue_InitArray(&dest);
             RValue r = CallBuiltin("array_copy", {Copy(dest), Real(0), Copy(arr), Real(0), Real(1)});
             RValue_Release(&r);
             return dest;
         }},
        {"array_create", [](auto&, auto&, auto& l) { return CallBuiltin("array_create", {Real(3), Copy(l)}); }},
        // Depth 1: the members of the copy are the holder's own values.
        {"variable_clone", [](auto& u, auto&, auto&) { return CallBuiltin("variable_clone", {Copy(u), Real(1)}); }},
        {"array_reverse", [](auto&, auto& arr, auto&) { return CallBuiltin("array_reverse", {Copy(arr)}); }},
        {"array_unique", [](auto&, auto& arr, auto&) { return CallBuiltin("array_unique", {Copy(arr)}); }},
    };
    for (const Case& c : cases) {
        SettleGrowth();
        std::vector<ZBObjectBase*> roots;
        for (int i = 0; i < 3000; ++i) {
            ZBObjectBase* o = NewStruct();
            RValue arr;
            RefArray* a = RValue_InitArray(&arr);
            Array_Resize(a, 1);
            SetMember(o, "gcc_arr", arr);
            RValue_Release(&arr);
            roots.push_back(o);
            GC_AddRoot(o);
        }
        ZBObjectBase* loose = NewStruct();  // in the range, held by nothing yet
        loose->AddReal("gcc_id", 7, PROP_DEFAULT);
        GC_SetTargetFrameTime(0);
        ZBObjectBase* container = nullptr;
        ZBObjectBase* holder = nullptr;
        do {
            GC_CollectGenerations(-1);
            container = holder = nullptr;
            for (ZBObjectBase* r : roots) {
                if (r->m_markStamp == g_GCCollectionStamp) container = r;
                else if (r->FindValue("gcc_arr")->pRefArray->thing->m_markStamp != g_GCCollectionStamp) holder = r;
            }
        } while (GC_CollectionInProgress() && container == nullptr);
        ASSERT_TRUE(GC_CollectionInProgress()) << c.name;
        ASSERT_NE(holder, nullptr) << c.name;
        // Given to a holder not marked yet: nothing is queued for it.
        holder->AddObject("gcc_l", loose, PROP_DEFAULT);
        RefArray* held = holder->FindValue("gcc_arr")->pRefArray;
        held->items[0] = StructValue(loose);
        GC_WriteBarrier(held->thing, loose);
        ASSERT_FALSE(loose->m_flags & OBJECT_FLAG_QUEUED) << c.name;
        RValue u = StructValue(holder);
        RValue made;
        RValue_InitUndefined(&made);
        std::string error = ReportedScriptError([&] { made = c.derive(u, *holder->FindValue("gcc_arr"), StructValue(loose)); });
        ASSERT_EQ(error, "") << c.name;
        ASSERT_TRUE(KindOf(&made) == VALUE_ARRAY || KindOf(&made) == VALUE_STRUCT) << c.name;
        // The copy holds the struct itself (not a copy of it).
        ZBObjectBase* first = KindOf(&made) == VALUE_ARRAY ? made.pRefArray->items[0].pObj : made.pObj->FindValue("gcc_l")->pObj;
        ASSERT_EQ(first, loose) << c.name;
        RValue r = CallBuiltin("struct_set", {StructValue(container), Text("gcc_made"), made});
        RValue_Release(&r);
        holder->AddReal("gcc_l", 0, PROP_DEFAULT);
        holder->FindValue("gcc_arr")->pRefArray->items[0] = Real(0);
        while (GC_CollectionInProgress()) GC_CollectGenerations(-1);
        GC_WaitForThread();
        GC_ProcessDecRefList();
        ASSERT_TRUE(IsLive(loose, loose->m_tableSlot)) << c.name;
        EXPECT_EQ(RValue_AsReal(loose->FindValue("gcc_id")), 7) << c.name;
        GC_SetTargetFrameTime(100);
        for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
        GC_Collect();
        GC_Collect();
    }
}

}  // namespace gccheck

