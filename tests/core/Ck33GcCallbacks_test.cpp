// Built-ins that run a game callback while a collection is marking: a struct
// the callback takes out of a holder the marking has not reached yet, and
// that the built-in then keeps in its result, survives the collection whole
// and goes with the next one once nothing holds it.
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"

namespace {

struct Ck33GcCallbacks : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH}); }
};

INSTANTIATE_TEST_SUITE_P(Ck33GcThread, Ck33GcCallbacks, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

RValue Ck33Gc_Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Ck33Gc_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

// The holder the callback empties.
ZBObjectBase* g_Ck33GcHolder = nullptr;

// Game callback: takes the holder's "ck33_x" away and returns it.
void Ck33Gc_TakeFromHolder(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue* x = g_Ck33GcHolder ? g_Ck33GcHolder->FindValue("ck33_x") : nullptr;
    if (x == nullptr) return;
    RValue_Release(&result);
    RValue_CopyConstruct(&result, x);
    RValue_Release(x);
    RValue_InitUndefined(x);
}

// The result of one built-in that calls cb back once.
RValue Ck33Gc_CallWith(const std::string& builtin, CScriptRef* cb)
{
    RValue one = CallBuiltin("array_create", {Ck33Gc_Num(1), Ck33Gc_Num(1)});
    if (builtin == "array_reduce") return CallBuiltin("array_reduce", {one, GCTest_StructValue(cb), Ck33Gc_Num(0)});
    if (builtin == "method_call") {
        RValue_Release(&one);
        return CallBuiltin("method_call", {GCTest_StructValue(cb), CallBuiltin("array_create", {Ck33Gc_Num(0)})});
    }
    return CallBuiltin(builtin.c_str(), {one, GCTest_StructValue(cb)});
}

}  // namespace

TEST_P(Ck33GcCallbacks, StructACallbackTakesFromAnUnmarkedHolderSurvivesTheCollection)
{
    for (const char* builtin : {"array_map", "array_reduce", "method_call"}) {
        SCOPED_TRACE(builtin);
        const int32_t before = g_GCObjectTable.count;
        ZBObjectBase* root = NewStruct();
        GC_AddRoot(root);
        // A long chain in front of the holder: a step without budget stops
        // marking long before it gets there.
        ZBObjectBase* at = root;
        for (int i = 0; i < 3000; ++i) {
            ZBObjectBase* next = NewStruct();
            SetMember(at, "ck33_next", GCTest_StructValue(next));
            at = next;
        }
        ZBObjectBase* holder = NewStruct();
        SetMember(at, "ck33_next", GCTest_StructValue(holder));
        ZBObjectBase* x = NewStruct();
        x->AddReal("ck33_v", 42, PROP_DEFAULT);
        SetMember(holder, "ck33_x", GCTest_StructValue(x));
        g_Ck33GcHolder = holder;
        CScriptRef* cb = JS_NewBuiltinFunction(Ck33Gc_TakeFromHolder, 0, false);
        SetMember(root, "ck33_cb", GCTest_StructValue(cb));

        GC_SetTargetFrameTime(0);
        GC_CollectGenerations(-1);
        ASSERT_TRUE(GC_CollectionInProgress());
        ASSERT_NE(holder->m_markStamp, g_GCCollectionStamp);
        RValue out = Ck33Gc_CallWith(builtin, cb);
        ASSERT_NE(KindOf(&out), static_cast<uint32_t>(VALUE_UNDEFINED));
        EXPECT_EQ(holder->FindValue("ck33_x")->kind & KIND_MASK, static_cast<uint32_t>(VALUE_UNDEFINED));
        RValue kept = CallBuiltin("struct_set", {GCTest_StructValue(root), Ck33Gc_Text("ck33_out"), out});
        RValue_Release(&kept);
        for (int i = 0; i < 5000 && GC_CollectionInProgress(); ++i) GC_CollectGenerations(-1);
        ASSERT_FALSE(GC_CollectionInProgress());
        GC_SetTargetFrameTime(100);
        GC_ProcessDecRefList();
        ASSERT_TRUE(IsLive(x, x->m_tableSlot));
        RValue* v = x->FindValue("ck33_v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(RValue_AsReal(v), 42);

        g_Ck33GcHolder = nullptr;
        GC_RemoveRoot(root);
        GC_Collect();
        GC_Collect();
        EXPECT_EQ(g_GCObjectTable.count, before);
        EXPECT_TRUE(TableConsistent());
    }
}
