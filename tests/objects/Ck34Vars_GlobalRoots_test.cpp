// The global struct names the collector's root container as its member
// "ObjectContainer", which the variable built-ins list, remove and overwrite
// like any other member. Game code that clears every global by its names
// took the container away: the next collection freed every root (the shared
// prototypes, the cached methods, the instances) while they were in use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "GC_Support.h"
#include "TestValues.h"

using Ck34VarsGlobalRootsV = ds_test::V;

namespace {

struct Ck34VarsGlobalRoots : GCBuiltinsTestBase {
    void SetUp() override { StartWithAreas(false, {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH}); }
};

Ck34VarsGlobalRootsV Ck34VarsRootsCall(const char* name, std::vector<Ck34VarsGlobalRootsV> args)
{
    const int32_t row = Function_FindBuiltin(name);
    EXPECT_GE(row, 0) << name;
    std::vector<RValue*> pointers;
    for (Ck34VarsGlobalRootsV& a : args) pointers.push_back(&a.v);
    Ck34VarsGlobalRootsV result;
    if (row >= 0) Builtin_Call(nullptr, nullptr, result.v, static_cast<int32_t>(pointers.size()), row, pointers.data());
    return result;
}

// global is target -5.
constexpr double kCk34VarsGlobal = -5;

// Clears every global the way game code does it: by the names the global lists.
void Ck34VarsRemoveEveryGlobal()
{
    Ck34VarsGlobalRootsV names =
        Ck34VarsRootsCall("variable_instance_get_names", {Ck34VarsGlobalRootsV(kCk34VarsGlobal)});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    for (int32_t i = 0; i < names.v.pRefArray->length; ++i) {
        Ck34VarsGlobalRootsV name;
        RValue_CopyConstruct(&name.v, Array_ItemPtr(names.v.pRefArray, i));
        Ck34VarsRootsCall("variable_struct_remove", {Ck34VarsGlobalRootsV(kCk34VarsGlobal), name});
    }
}

TEST_F(Ck34VarsGlobalRoots, RootsOutliveTheGlobalMemberThatNamesTheirContainer)
{
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"every global removed by name", Ck34VarsRemoveEveryGlobal},
        {"the member overwritten",
         [] {
             Ck34VarsRootsCall("variable_struct_set",
                               {Ck34VarsGlobalRootsV(kCk34VarsGlobal), Ck34VarsGlobalRootsV("ObjectContainer"),
                                Ck34VarsGlobalRootsV(0)});
         }},
        {"the member set through variable_global_set",
         [] {
             Ck34VarsRootsCall("variable_global_set",
                               {Ck34VarsGlobalRootsV("ObjectContainer"), Ck34VarsGlobalRootsV("gone")});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZBObjectBase* kept = NewStruct();
        SetMember(kept, "hp", testval::Num(7));
        GC_AddRoot(kept);
        Ck34VarsGlobalRootsV keptValue;
        keptValue.v = GCTest_StructValue(kept);
        Ck34VarsGlobalRootsV weak = Ck34VarsRootsCall("weak_ref_create", {keptValue});
        // The cached method over a built-in is a root as well.
        Ck34VarsGlobalRootsV method = Ck34VarsRootsCall(
            "method", {Ck34VarsGlobalRootsV(), Ck34VarsGlobalRootsV(Function_FindBuiltin("is_real"))});
        ASSERT_EQ(method.Kind(), VALUE_STRUCT);

        c.change();
        method = Ck34VarsGlobalRootsV();
        GC_Collect();
        GC_Collect();
        GC_DeletePendingFrees();

        ASSERT_TRUE(Ck34VarsRootsCall("weak_ref_alive", {weak}).v.val != 0);
        EXPECT_EQ(Ck34VarsRootsCall("struct_get", {keptValue, Ck34VarsGlobalRootsV("hp")}).Num(), 7);
        // Making new objects writes into the root set and the prototypes.
        Ck34VarsGlobalRootsV again = Ck34VarsRootsCall(
            "method", {Ck34VarsGlobalRootsV(), Ck34VarsGlobalRootsV(Function_FindBuiltin("is_real"))});
        EXPECT_EQ(again.Kind(), VALUE_STRUCT);
        Ck34VarsGlobalRootsV s;
        s.v = GCTest_StructValue(NewStruct());
        Ck34VarsRootsCall("struct_set", {s, Ck34VarsGlobalRootsV("a"), Ck34VarsGlobalRootsV(1)});
        EXPECT_EQ(Ck34VarsRootsCall("struct_get", {s, Ck34VarsGlobalRootsV("a")}).Num(), 1);
        GC_RemoveRoot(kept);
    }
}

}  // namespace
