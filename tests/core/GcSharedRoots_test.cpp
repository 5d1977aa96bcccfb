// An object two owners keep as a collector root stays one until both have let
// it go: the method value that method(undefined, n) hands out for the rest of
// the run is also the unhandled-exception handler a script sets with the
// function's number; replacing the handler must not leave the cached method
// to the collector.
#include <algorithm>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Exception.h"

namespace {

struct Check21Gc_SharedRoots : GCTestBase, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        // A new name table: the method values cached under the last one went
        // with an earlier test's collector.
        Code_Variable_Free();
        Code_Variable_Init(0, 0);
        StartCollector(GetParam());
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_MATH);
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        Exception_ForgetHandler();
        Function_Free();
        GCTestBase::TearDown();
    }
    static bool Registered(const ZBObjectBase* o)
    {
        ZBObjectBase** end = g_GCObjectTable.objects + g_GCObjectTable.capacity;
        return o != nullptr && std::find(g_GCObjectTable.objects, end, o) != end;
    }
    static void Collect()
    {
        for (int i = 0; i < 3; ++i) GC_Collect();
        GC_ProcessDecRefList();
    }
};

INSTANTIATE_TEST_SUITE_P(Check21Gc_Freeing, Check21Gc_SharedRoots, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Thread" : "MainThread"; });

TEST_P(Check21Gc_SharedRoots, HandlerReplacedKeepsTheCachedMethod)
{
    const double row = Function_FindBuiltin("abs");
    ASSERT_GE(row, 0);
    RValue cached = CallBuiltin("method", {testval::Undef(), testval::Num(row)});
    ASSERT_EQ(KindOf(&cached), static_cast<uint32_t>(VALUE_STRUCT));
    ZBObjectBase* m = cached.pObj;

    // Set by the function's number (it becomes the cached method), then replaced.
    RValue previous = CallBuiltin("exception_unhandled_handler", {testval::Num(row)});
    RValue_Release(&previous);
    EXPECT_EQ(g_ExceptionUnhandledHandler.pObj, m);
    previous = CallBuiltin("exception_unhandled_handler", {testval::Undef()});
    RValue_Release(&previous);
    RValue_Release(&cached);

    Collect();
    ASSERT_TRUE(Registered(m)) << "the cached method value was freed";
    RValue again = CallBuiltin("method", {testval::Undef(), testval::Num(row)});
    EXPECT_EQ(again.pObj, m);
    RValue_Release(&again);

    // And the other way round: the handler keeps it when the cache's own root goes.
    previous = CallBuiltin("exception_unhandled_handler", {testval::Num(row)});
    RValue_Release(&previous);
    GC_RemoveRoot(m);
    Collect();
    EXPECT_TRUE(Registered(m));
    GC_AddRoot(m);
}

// Owners that each add and remove their root leave nothing behind, and an
// object deleted while two owners still name it leaves the roots too.
TEST_P(Check21Gc_SharedRoots, CountedRootsGoWithTheirLastOwner)
{
    ZBObjectBase* s = NewStruct();
    GC_AddRoot(s);
    GC_AddRoot(s);
    GC_RemoveRoot(s);
    Collect();
    ASSERT_TRUE(Registered(s));
    GC_RemoveRoot(s);
    GC_RemoveRoot(s);  // one more than it was added: nothing to take
    Collect();
    EXPECT_FALSE(Registered(s));
    EXPECT_EQ(g_GCObjectTable.count, baseline);

    auto* container = new GCObjectContainer();
    GC_AddRoot(container);
    GC_AddRoot(container);
    delete container;
    EXPECT_FALSE(g_pGCRootContainer->Contains(container));
    Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

}  // namespace
