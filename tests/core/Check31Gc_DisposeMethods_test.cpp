// A struct's "dispose" method that stores another unreachable struct away (a
// pool taking back its parts): the kept struct and what it holds survive the
// collection, its own "dispose" waits until it is really freed and then runs
// once; objects a dispose method makes while the collection runs survive it.
#include <string>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"

namespace {

struct Check31Gc_Dispose : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH});
        s_pool = nullptr;
        s_part = nullptr;
        s_partDisposed = 0;
    }
    void TearDown() override
    {
        s_pool = nullptr;
        s_part = nullptr;
        GCBuiltinsTestBase::TearDown();
    }
    // gc_collect, the next frame's step, then the full collection of a game end.
    static void Collect()
    {
        RValue r = CallBuiltin("gc_collect", {});
        RValue_Release(&r);
        GC_CollectGenerations(-1);
        GC_ProcessDecRefList();
        GC_Collect();
    }
    static ZBObjectBase* s_pool;  // rooted: what the owner's dispose keeps
    static ZBObjectBase* s_part;
    static int s_partDisposed;
};
ZBObjectBase* Check31Gc_Dispose::s_pool = nullptr;
ZBObjectBase* Check31Gc_Dispose::s_part = nullptr;
int Check31Gc_Dispose::s_partDisposed = 0;

constexpr int kCheck31GcMadeInDispose = 600;  // enough to grow the object table

// The owner's "dispose": gives its part back to the pool and fills the pool
// with new structs.
void Check31Gc_OwnerDispose(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    ZBObjectBase* pool = Check31Gc_Dispose::s_pool;
    RValue* part = reinterpret_cast<ZBObjectBase*>(self)->FindValue("part");
    if (pool == nullptr || part == nullptr) return;
    pool->AddRValue("kept", part, PROP_DEFAULT);
    for (int i = 0; i < kCheck31GcMadeInDispose; ++i) {
        RValue s;
        JS_NewObject(&s);
        pool->AddRValue(("made" + std::to_string(i)).c_str(), &s, PROP_DEFAULT);
    }
}

void Check31Gc_PartDispose(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    if (reinterpret_cast<ZBObjectBase*>(self) == Check31Gc_Dispose::s_part) Check31Gc_Dispose::s_partDisposed++;
}

bool Check31Gc_Registered(const RValue* v)
{
    return v && (v->kind & KIND_MASK) == VALUE_STRUCT && v->pObj && IsLive(v->pObj, v->pObj->m_tableSlot);
}

INSTANTIATE_TEST_SUITE_P(Check31GcFreeing, Check31Gc_Dispose, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Thread" : "MainThread"; });

}  // namespace

TEST_P(Check31Gc_Dispose, PartKeptByItsOwnersDisposeIsNotDisposed)
{
    s_pool = NewStruct();
    GC_AddRoot(s_pool);
    RValue ownerFn = GCTest_StructValue(JS_NewBuiltinFunction(Check31Gc_OwnerDispose, 0, false));
    RValue partFn = GCTest_StructValue(JS_NewBuiltinFunction(Check31Gc_PartDispose, 0, false));
    SetMember(s_pool, "ownerFn", ownerFn);
    SetMember(s_pool, "partFn", partFn);

    // The part is made after its owner, so the collector meets it later.
    ZBObjectBase* owner = NewStruct();
    s_part = NewStruct();
    ASSERT_GT(s_part->m_tableSlot, owner->m_tableSlot);
    SetMember(owner, "dispose", ownerFn);
    SetMember(s_part, "dispose", partFn);
    SetMember(owner, "part", GCTest_StructValue(s_part));
    SetMember(s_part, "payload", GCTest_StructValue(NewStruct()));

    Collect();
    RValue* kept = s_pool->FindValue("kept");
    ASSERT_TRUE(Check31Gc_Registered(kept));
    EXPECT_EQ(kept->pObj, s_part);
    EXPECT_EQ(s_partDisposed, 0) << "the kept part's dispose ran";
    EXPECT_TRUE(Check31Gc_Registered(s_part->FindValue("payload")));
    for (int i = 0; i < kCheck31GcMadeInDispose; ++i)
        EXPECT_TRUE(Check31Gc_Registered(s_pool->FindValue(("made" + std::to_string(i)).c_str()))) << i;
    EXPECT_TRUE(TableConsistent());

    // Let go of the part: now its dispose runs, once, and it goes.
    RValue undef;
    RValue_InitUndefined(&undef);
    SetMember(s_pool, "kept", undef);
    Collect();
    Collect();
    EXPECT_EQ(s_partDisposed, 1);
    int32_t reached = 0;
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s) reached += g_GCObjectTable.objects[s] == s_part;
    EXPECT_EQ(reached, 0);
    EXPECT_TRUE(TableConsistent());
    GC_RemoveRoot(s_pool);
}
