// The collector and weak references as game code drives them: the gc_* and
// weak_ref_* built-ins through the table with odd numbers, targets collected
// and their memory reused, dispose methods that make new structs or store
// themselves, and collections run while a walk or a conversion holds values.
#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "GC_Support.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Error.h"

namespace {

struct GcCheck8Weak : GCTestBase {
    void SetUp() override
    {
        StartCollector(false);
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_MISC);
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        GCTest_EnterCollectorRows();
    }
    void TearDown() override
    {
        Function_Free();
        GC_SetAutomatic(true);
        GC_SetTargetFrameTime(100);
        GCTestBase::TearDown();
    }
    static void FullCollect()
    {
        GC_Collect();
        GC_Collect();
        GC_ProcessDecRefList();
    }
};

RValue GcCheck8StructOf(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

RValue GcCheck8Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// Makes a weak reference through the table; the result is rooted by the caller.
RValue GcCheck8Weak_Create(ZBObjectBase* target)
{
    return CallBuiltin("weak_ref_create", {GcCheck8StructOf(target)});
}

double GcCheck8Weak_Alive(const RValue& weak)
{
    RValue copy;
    RValue_CopyConstruct(&copy, &weak);
    RValue r = CallBuiltin("weak_ref_alive", {copy});
    double d = (r.kind & KIND_MASK) == VALUE_UNDEFINED ? -1 : RValue_AsReal(&r);
    RValue_Release(&r);
    return d;
}

}  // namespace

// Odd numbers to the settings: the budget stays a sane count, none breaks the
// next steps, and gc_get_stats is a whole struct each time.
TEST_F(GcCheck8Weak, SettingsTakeOddNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double d : {0.0, -1.0, -1e300, nan, inf, -inf, 1e300, 9.3e18, 1e9}) {
        RValue r = CallBuiltin("gc_target_frame_time", {testval::Num(d)});
        RValue_Release(&r);
        RValue t = CallBuiltin("gc_get_target_frame_time", {testval::Num(d)});
        EXPECT_GE(RValue_AsReal(&t), 0) << d;
        RValue_Release(&t);
        r = CallBuiltin("gc_enable", {testval::Num(d)});
        RValue_Release(&r);
        r = CallBuiltin("gc_collect", {});
        RValue_Release(&r);
        for (int i = 0; i < 20; ++i) NewStruct();
        GC_CollectGenerations(-1);
        RValue s = CallBuiltin("gc_get_stats", {});
        ASSERT_EQ(s.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
        RValue_Release(&s);
    }
    GC_SetAutomatic(true);
    GC_SetTargetFrameTime(100);
    FullCollect();
    EXPECT_TRUE(TableConsistent());
}

// weak_ref_alive goes false once the target is collected, and stays false
// when a new struct is made in the recycled memory of the old one.
TEST_F(GcCheck8Weak, WeakRefStaysDeadWhenMemoryIsReused)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    std::vector<ZBObjectBase*> targets;
    for (int i = 0; i < 8; ++i) {
        ZBObjectBase* t = NewStruct();
        targets.push_back(t);
        RValue w = GcCheck8Weak_Create(t);
        ASSERT_EQ(w.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
        std::string name = "w" + std::to_string(i);
        SetMember(holder, name.c_str(), w);
        RValue_Release(&w);
    }
    for (int i = 0; i < 8; ++i) {
        std::string name = "w" + std::to_string(i);
        EXPECT_EQ(GcCheck8Weak_Alive(*holder->FindValue(name.c_str())), 1);
    }
    FullCollect();
    // New structs, a good many of them in the recycled memory.
    std::vector<ZBObjectBase*> again;
    for (int i = 0; i < 64; ++i) {
        again.push_back(NewStruct());
        GC_AddRoot(again.back());
    }
    for (int i = 0; i < 8; ++i) {
        std::string name = "w" + std::to_string(i);
        EXPECT_EQ(GcCheck8Weak_Alive(*holder->FindValue(name.c_str())), 0) << i;
    }
    // Weak references to weak references, methods and the weak ref itself.
    RValue self = CallBuiltin("weak_ref_create", {GcCheck8Copy(*holder->FindValue("w0"))});
    RValue selfSelf = CallBuiltin("weak_ref_create", {GcCheck8Copy(self)});
    SetMember(holder, "ws", selfSelf);
    RValue_Release(&self);
    RValue_Release(&selfSelf);
    FullCollect();
    for (ZBObjectBase* o : again) GC_RemoveRoot(o);
    GC_RemoveRoot(holder);
    FullCollect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

namespace {

ZBObjectBase* g_gcCheck8Holder = nullptr;
int g_gcCheck8Disposed = 0;
int g_gcCheck8Made = 0;

// dispose: keeps self in the holder the first time, and makes a new struct
// holding a string each time.
void F_GcCheck8DisposeKeepsSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    ++g_gcCheck8Disposed;
    auto* me = reinterpret_cast<ZBObjectBase*>(self);
    ZBObjectBase* made = NewStruct();
    RValue text;
    RValue_InitString(&text, "made in dispose");
    SetMember(made, "text", text);
    RValue_Release(&text);
    ++g_gcCheck8Made;
    if (g_gcCheck8Disposed == 1 && g_gcCheck8Holder) {
        g_gcCheck8Holder->AddObject("kept", me, PROP_DEFAULT);
        me->AddObject("child", made, PROP_DEFAULT);
    }
}

}  // namespace

// A dispose method that stores its struct in a rooted holder keeps it, and
// what it holds, alive and whole; the structs it makes are collected later.
TEST_F(GcCheck8Weak, DisposeThatKeepsItselfAndMakesStructs)
{
  for (bool thread : {false, true}) {
    SCOPED_TRACE(thread);
    GCTest_UseThread(thread);
    g_gcCheck8Holder = NewStruct();
    GC_AddRoot(g_gcCheck8Holder);
    g_gcCheck8Disposed = 0;
    ZBObjectBase* s = NewStruct();
    TestStruct_PutNative(s, "dispose", F_GcCheck8DisposeKeepsSelf);
    RValue text;
    RValue_InitString(&text, "own member");
    SetMember(s, "own", text);
    RValue_Release(&text);
    RValue weak = GcCheck8Weak_Create(s);
    SetMember(g_gcCheck8Holder, "weak", weak);
    RValue_Release(&weak);
    FullCollect();
    EXPECT_GE(g_gcCheck8Disposed, 1);
    RValue* kept = g_gcCheck8Holder->FindValue("kept");
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(kept->pObj, s);
    EXPECT_TRUE(IsLive(s, s->m_tableSlot));
    RValue* own = s->FindValue("own");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(RValue_GetText(own), "own member");
    RValue* child = s->FindValue("child");
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(IsLive(child->pObj, child->pObj->m_tableSlot));
    EXPECT_STREQ(RValue_GetText(child->pObj->FindValue("text")), "made in dispose");
    EXPECT_EQ(GcCheck8Weak_Alive(*g_gcCheck8Holder->FindValue("weak")), 1);
    for (int i = 0; i < 4; ++i) FullCollect();
    EXPECT_TRUE(IsLive(s, s->m_tableSlot));
    // Let go: disposed again, collected, the weak reference goes dead.
    RValue undef;
    RValue_InitUndefined(&undef);
    SetMember(g_gcCheck8Holder, "kept", undef);
    for (int i = 0; i < 4; ++i) FullCollect();
    EXPECT_EQ(GcCheck8Weak_Alive(*g_gcCheck8Holder->FindValue("weak")), 0);
    GC_RemoveRoot(g_gcCheck8Holder);
    g_gcCheck8Holder = nullptr;
    for (int i = 0; i < 4; ++i) FullCollect();
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
    EXPECT_TRUE(TableConsistent());
  }
}

namespace {

int g_gcCheck8Chain = 0;

// dispose: makes another struct with this same dispose member.
void F_GcCheck8DisposeMakesNext(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    ++g_gcCheck8Chain;
    ZBObjectBase* next = NewStruct();
    TestStruct_PutNative(next, "dispose", F_GcCheck8DisposeMakesNext);
}

}  // namespace

// Garbage whose dispose makes new disposable garbage: every collection
// disposes what the one before made and ends; nothing piles up.
TEST_F(GcCheck8Weak, DisposeThatMakesDisposableGarbageEnds)
{
    g_gcCheck8Chain = 0;
    for (int i = 0; i < 50; ++i) {
        ZBObjectBase* s = NewStruct();
        TestStruct_PutNative(s, "dispose", F_GcCheck8DisposeMakesNext);
    }
    GC_SetTargetFrameTime(0);
    for (int i = 0; i < 20; ++i) {
        GC_CollectGenerations(-1);
        GC_CollectGenerations(0);
    }
    GC_SetTargetFrameTime(100);
    FullCollect();
    EXPECT_GE(g_gcCheck8Chain, 50);
    EXPECT_LE(g_GCObjectTable.count, baseline + 50 * 2);
    EXPECT_TRUE(TableConsistent());
}

// Structs and arrays in cycles through ds maps and lists marked inside each
// other, and through method values bound to them: held while the maps live,
// collected (on the collector thread, in small steps) once the outer map is
// destroyed, and the memory then reused, with weak references telling which.
TEST_F(GcCheck8Weak, CyclesThroughDsAndBoundMethodsGoWithTheOuterMap)
{
    EnterBuiltinArea(BUILTIN_AREA_DS);
    GCTest_UseThread(true);
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    RValue text;
    RValue_InitString(&text, "cycle text");
    for (int round = 0; round < 6; ++round) {
        RValue map = CallBuiltin("ds_map_create", {});
        RValue list = CallBuiltin("ds_list_create", {});
        std::vector<RValue> weaks;
        for (int i = 0; i < 20; ++i) {
            ZBObjectBase* s = NewStruct();
            SetMember(s, "text", text);
            RValue arr;
            RefArray* a = RValue_InitArray(&arr);
            Array_Resize(a, 3);
            a->items[0] = GcCheck8StructOf(s);
            GC_WriteBarrier(a->thing, s);
            SetMember(s, "arr", arr);  // s -> arr -> s
            RValue bound = CallBuiltin("method", {GcCheck8StructOf(s), GcCheck8StructOf(JS_NewBuiltinFunction(nullptr, 0, false))});
            SetMember(s, "fn", bound);  // s -> method -> s
            RValue_Release(&bound);
            weaks.push_back(GcCheck8Weak_Create(s));
            SetMember(holder, ("w" + std::to_string(i)).c_str(), weaks.back());
            RValue r = CallBuiltin("ds_list_add", {GcCheck8Copy(list), GcCheck8StructOf(s)});
            RValue_Release(&r);
            r = CallBuiltin("ds_map_add", {GcCheck8Copy(map), testval::Num(i), arr});
            RValue_Release(&r);
            GC_SetTargetFrameTime(0);
            GC_CollectGenerations(-1);
        }
        RValue r = CallBuiltin("ds_list_mark_as_map", {GcCheck8Copy(list), testval::Num(0)});
        RValue_Release(&r);
        r = CallBuiltin("ds_map_add_list", {GcCheck8Copy(map), testval::Str("list"), GcCheck8Copy(list)});
        RValue_Release(&r);
        for (int i = 0; i < 3; ++i) FullCollect();
        for (RValue& w : weaks) EXPECT_EQ(GcCheck8Weak_Alive(w), 1) << round;
        r = CallBuiltin("ds_map_destroy", {GcCheck8Copy(map)});
        RValue_Release(&r);
        for (int i = 0; i < 200 && GC_CollectionInProgress(); ++i) GC_CollectGenerations(-1);
        for (int i = 0; i < 4; ++i) FullCollect();
        GC_WaitForThread();
        GC_ProcessDecRefList();
        for (RValue& w : weaks) {
            EXPECT_EQ(GcCheck8Weak_Alive(w), 0) << round;
            RValue_Release(&w);
        }
        RValue_Release(&map);
        RValue_Release(&list);
        for (int i = 0; i < 30; ++i) NewStruct();
    }
    GC_SetTargetFrameTime(100);
    GC_RemoveRoot(holder);
    for (int i = 0; i < 4; ++i) FullCollect();
    GC_WaitForThread();
    GC_ProcessDecRefList();
    EXPECT_EQ(text.pRefString->count.load(), 1);
    RValue_Release(&text);
    EXPECT_TRUE(TableConsistent());
}

namespace {

// dispose: throws its own struct.
void F_GcCheck8DisposeThrowsSelf(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue me = GcCheck8StructOf(reinterpret_cast<ZBObjectBase*>(self));
    throw ZBTXSException(&me);
}

}  // namespace

// A dispose method or hook that throws its struct: the error reaches the caller of
// the collection with the struct whole (it was swept, its members released,
// while the thrown value still held it).
TEST_F(GcCheck8Weak, ValueThrownFromDisposeOutlivesTheSweep)
{
    // The dispose method, and the engine's own dispose hook.
    for (const char* member : {"dispose", "@@Dispose@@"})
    for (bool thread : {false, true}) {
        SCOPED_TRACE(std::string(member) + (thread ? " thread" : ""));
        GCTest_UseThread(thread);
        ZBObjectBase* s = NewStruct();
        TestStruct_PutNative(s, member, F_GcCheck8DisposeThrowsSelf);
        RValue text;
        RValue_InitString(&text, "still here");
        SetMember(s, "text", text);
        RValue_Release(&text);
        bool thrown = false;
        try {
            GC_Collect();
        } catch (const ZBTXSException& e) {
            thrown = true;
            ASSERT_EQ(e.m_value.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
            EXPECT_EQ(e.m_value.pObj, s);
            EXPECT_TRUE(IsLive(s, s->m_tableSlot));
            RValue* kept = s->FindValue("text");
            ASSERT_NE(kept, nullptr);
            EXPECT_STREQ(RValue_GetText(kept), "still here");
            // No more throwing: both go at a later collection.
            RValue undef;
            RValue_InitUndefined(&undef);
            if (IsLive(s, s->m_tableSlot)) SetMember(s, member, undef);
        }
        EXPECT_TRUE(thrown);
        GC_WaitForThread();
        GC_ProcessDecRefList();
        EXPECT_TRUE(TableConsistent());
        for (int i = 0; i < 4; ++i) FullCollect();
        EXPECT_EQ(g_GCObjectTable.count, baseline);
    }
}

// weak_ref_any_alive over arrays with holes, nested arrays and values that
// are no weak references, with ranges negative, huge and NaN: undefined
// unless every visited element is a weak reference, else whether one lives.
TEST_F(GcCheck8Weak, AnyAliveOverOddArraysAndRanges)
{
    ZBObjectBase* holder = NewStruct();
    GC_AddRoot(holder);
    ZBObjectBase* live = NewStruct();
    SetMember(holder, "live", GcCheck8StructOf(live));
    RValue liveWeak = GcCheck8Weak_Create(live);
    RValue deadWeak = GcCheck8Weak_Create(NewStruct());
    SetMember(holder, "lw", liveWeak);
    SetMember(holder, "dw", deadWeak);
    FullCollect();
    // [dead, live, hole, nested array]
    RValue arr;
    RefArray* a = RValue_InitArray(&arr);
    Array_Resize(a, 4);
    RValue_CopyConstruct(&a->items[0], &deadWeak);
    RValue_CopyConstruct(&a->items[1], &liveWeak);
    RValue nested;
    RefArray* n = RValue_InitArray(&nested);
    Array_Resize(n, 1);
    RValue_CopyConstruct(&n->items[0], &liveWeak);
    RValue_CopyConstruct(&a->items[3], &nested);
    RValue_Release(&nested);
    SetMember(holder, "arr", arr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double offset, count;
        double expected;  // -1: undefined
    } cases[] = {
        {0, 1, 0},     {0, 2, 1},     {1, 1, 1},      {0, 3, -1},    {0, 4, -1},     {2, 5, -1},
        {-1, 2, 0},    {-1, 3, 1},    {-5, 1e9, -1},  {1e10, 1, -1}, {-1e10, 3, -1}, {0, -1e10, -1},
        {nan, 2, 1},   {0, nan, -1},  {3, 1, -1},     {4, 1, -1},    {1, 2147483647, -1},
        {-2147483648.0, 2147483647, -1},
    };
    for (const Case& c : cases) {
        RValue r = CallBuiltin("weak_ref_any_alive", {GcCheck8Copy(arr), testval::Num(c.offset), testval::Num(c.count)});
        double got = (r.kind & KIND_MASK) == VALUE_UNDEFINED ? -1 : RValue_AsReal(&r);
        EXPECT_EQ(got, c.expected) << c.offset << " " << c.count;
        RValue_Release(&r);
    }
    RValue_Release(&arr);
    RValue_Release(&liveWeak);
    RValue_Release(&deadWeak);
    GC_RemoveRoot(holder);
    FullCollect();
}

namespace {

ZBObjectBase* g_gcCheck8Keeper = nullptr;

// valueOf: makes structs, keeps its struct in the keeper, turns collection
// off and asks for one; the number is NaN.
void F_GcCheck8BusyValueOf(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    for (int i = 0; i < 40; ++i) NewStruct();
    if (g_gcCheck8Keeper) g_gcCheck8Keeper->AddObject("converted", reinterpret_cast<ZBObjectBase*>(self), PROP_DEFAULT);
    RValue r = CallBuiltin("gc_enable", {testval::Num(0)});
    RValue_Release(&r);
    r = CallBuiltin("gc_collect", {});
    RValue_Release(&r);
    RValue_SetReal(&result, std::numeric_limits<double>::quiet_NaN());
}

// dispose: hands its own struct to gc_target_frame_time, so that its valueOf
// runs in the middle of the collection.
void F_GcCheck8DisposeConverts(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("gc_target_frame_time", {GcCheck8StructOf(reinterpret_cast<ZBObjectBase*>(self))});
    RValue_Release(&r);
}

}  // namespace

// A struct converted while the collector runs (its dispose hands it to a
// built-in whose number its valueOf makes): what valueOf keeps survives
// whole, the settings it makes hold, and the table stays sound.
TEST_F(GcCheck8Weak, ConversionRunningInsideACollection)
{
    g_gcCheck8Keeper = NewStruct();
    GC_AddRoot(g_gcCheck8Keeper);
    GC_SetTargetFrameTime(0);
    ZBObjectBase* s = NewStruct();
    TestStruct_PutNative(s, "valueOf", F_GcCheck8BusyValueOf);
    TestStruct_PutNative(s, "dispose", F_GcCheck8DisposeConverts);
    RValue text;
    RValue_InitString(&text, "converted text");
    SetMember(s, "text", text);
    RValue_Release(&text);
    // As a frame's step after gc_collect runs it.
    GC_RequestCollection();
    GC_CollectGenerations(-1);
    GC_ProcessDecRefList();
    EXPECT_FALSE(GC_CollectionInProgress());
    EXPECT_FALSE(GC_IsAutomatic());
    EXPECT_GE(GC_GetTargetFrameTime(), 0);
    RValue* kept = g_gcCheck8Keeper->FindValue("converted");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pObj, s);
    EXPECT_TRUE(IsLive(s, s->m_tableSlot));
    EXPECT_STREQ(RValue_GetText(s->FindValue("text")), "converted text");
    EXPECT_TRUE(TableConsistent());
    GC_SetAutomatic(true);
    GC_SetTargetFrameTime(100);
    RValue undef;
    RValue_InitUndefined(&undef);
    SetMember(s, "dispose", undef);
    GC_RemoveRoot(g_gcCheck8Keeper);
    g_gcCheck8Keeper = nullptr;
    for (int i = 0; i < 4; ++i) FullCollect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

namespace {

// dispose: asks for a collection, as a struct letting go of much may.
void F_GcCheck8DisposeAsksCollection(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue r = CallBuiltin("gc_collect", {});
    RValue_Release(&r);
}

}  // namespace

// gc_collect called while a collection runs (from a dispose method): the next
// step is still the complete depth-3 collection asked for (the depth chosen
// at the end of the running one replaced it).
TEST_F(GcCheck8Weak, CollectAskedDuringACollectionIsDeep)
{
    for (int depth = 0; depth < 3; ++depth) {
        SCOPED_TRACE(depth);
        ZBObjectBase* s = NewStruct();
        TestStruct_PutNative(s, "dispose", F_GcCheck8DisposeAsksCollection);
        GC_CollectGenerations(depth);
        GC_CollectGenerations(-1);
        RValue stats = CallBuiltin("gc_get_stats", {});
        ASSERT_EQ(stats.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
        RValue* g = stats.pObj->FindValue("generation_collected");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(RValue_AsReal(g), 3);
        RValue_Release(&stats);
        EXPECT_FALSE(GC_CollectionInProgress());
    }
}

namespace {

// dispose: leaves a weak reference to its struct in the holder.
void F_GcCheck8DisposeLeavesWeak(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue w = GcCheck8Weak_Create(reinterpret_cast<ZBObjectBase*>(self));
    if (g_gcCheck8Holder) SetMember(g_gcCheck8Holder, "late", w);
    RValue_Release(&w);
}

}  // namespace

// A weak reference made by a dispose method to its own struct outlives it and
// reads dead once the struct is swept, on either thread.
TEST_F(GcCheck8Weak, WeakRefMadeInDisposeReadsDead)
{
    for (bool thread : {false, true}) {
        SCOPED_TRACE(thread);
        GCTest_UseThread(thread);
        g_gcCheck8Holder = NewStruct();
        GC_AddRoot(g_gcCheck8Holder);
        ZBObjectBase* s = NewStruct();
        TestStruct_PutNative(s, "dispose", F_GcCheck8DisposeLeavesWeak);
        FullCollect();
        GC_WaitForThread();
        GC_ProcessDecRefList();
        // New structs in the recycled memory.
        std::vector<ZBObjectBase*> made;
        for (int i = 0; i < 16; ++i) {
            made.push_back(NewStruct());
            GC_AddRoot(made.back());
        }
        RValue* late = g_gcCheck8Holder->FindValue("late");
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(GcCheck8Weak_Alive(*late), 0);
        for (ZBObjectBase* o : made) GC_RemoveRoot(o);
        GC_RemoveRoot(g_gcCheck8Holder);
        g_gcCheck8Holder = nullptr;
        FullCollect();
        EXPECT_EQ(g_GCObjectTable.count, baseline);
        EXPECT_TRUE(TableConsistent());
    }
}
