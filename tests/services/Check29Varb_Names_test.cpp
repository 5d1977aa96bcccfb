// Variable and struct built-ins given what game code passes: built-in names,
// names never used, numbers as names, instances that are gone, the global
// scope, big structs and members removed while they are listed.
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "../library/DsTestUtil.h"
#include "../objects/BuiltinVar_Support.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "services/Function_Variable.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace {

// Calls the variable, struct and static built-ins by name, as game code does, on structs, live and
// destroyed instances and the global scope. Names live in a map that tests share, so SetUp frees
// it before the base fixture starts, then loads a game with one object, from which Create(0) makes
// instances. Tests of the global scope swap g_pGlobalObject for an empty struct and put the old
// pointer back at the end. ReportOf runs a call and hands back the error text it reported, empty
// if there was none.
struct Check29Varb : BuiltinVarTest {
    void SetUp() override
    {
        // A fresh name map: one an earlier test made may hold built-in names
        // (x) as plain members, which a game's map never does.
        Code_Variable_Free();
        BuiltinVarTest::SetUp();
        // A negative index means the built-in is not entered yet; only then is its area entered,
        // so it is not entered twice.
        if (Function_FindBuiltin("variable_instance_get") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without
        // its object.
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}}));
    }
};

// Copies of the returned V refer to the same struct, so a member set through one Call is seen by
// the next.
V Check29VarbStruct()
{
    V s;
    RValue_SetNewStruct(&s.v);
    return s;
}

TEST_F(Check29Varb, GlobalBuiltInAndUnknownNames)
{
    // Only EXPECT checks may stand between this swap and the restore. A failed ASSERT would return
    // early and leave later tests with this test's global object.
    ZBObjectBase* saved = g_pGlobalObject;
    g_pGlobalObject = ZBObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    EXPECT_FALSE(Call("variable_global_exists", {V("x")}).v.val != 0);
    // x belongs to instances, so setting it as a global leaves nothing to read, while score, also
    // a built-in name, can be set and read here.
    Call("variable_global_set", {V("x"), V(5)});
    EXPECT_TRUE(Call("variable_global_get", {V("x")}).IsUndefined());
    EXPECT_TRUE(Call("variable_global_get", {V("check29varb_never_used")}).IsUndefined());
    // A second unused name, so that the get above cannot have influenced the answer.
    EXPECT_FALSE(Call("variable_global_exists", {V("check29varb_never_used2")}).v.val != 0);
    Call("variable_global_set", {V("score"), V(77)});
    EXPECT_EQ(Call("variable_global_get", {V("score")}).Num(), 77);
    g_pGlobalObject = saved;
}

TEST_F(Check29Varb, HashesOfUnknownAndBuiltInNames)
{
    V s = Check29VarbStruct();
    // The hash is asked for before any struct has the member. It must stay the same on a second
    // call, and a value set through it must be found by name.
    const double hash = Call("variable_get_hash", {V("check29varb_member")}).Num();
    EXPECT_EQ(Call("variable_get_hash", {V("check29varb_member")}).Num(), hash);
    EXPECT_TRUE(Call("struct_get_from_hash", {s, V(hash)}).IsUndefined());
    Call("struct_set_from_hash", {s, V(hash), V(3)});
    EXPECT_EQ(Call("struct_get", {s, V("check29varb_member")}).Num(), 3);
    for (double bad : {-1.0, 2147483647.0, 9999.0, 123456789.0}) {
        EXPECT_TRUE(Call("struct_get_from_hash", {s, V(bad)}).IsUndefined()) << bad;
        // For 9999 only the read is checked; a set with any of the other three must report an
        // error.
        if (bad != 9999.0) {
            EXPECT_NE(ReportOf([&] { Call("struct_set_from_hash", {s, V(bad), V(1)}); }), "") << bad;
        }
    }
    // The one member is check29varb_member, so none of the sets with a bad hash added another.
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 1);
    const double xHash = Call("variable_get_hash", {V("x")}).Num();
    CInstance* a = Create(0);
    a->m_x = 12;
    // The same call takes an instance id in place of a struct, and the hash of x reaches the
    // built-in field m_x.
    EXPECT_EQ(Call("struct_get_from_hash", {V(a->m_id), V(xHash)}).Num(), 12);
}

TEST_F(Check29Varb, NumbersAsNamesAndGoneInstances)
{
    CInstance* a = Create(0);
    // These four calls have no expected result; they only have to return.
    Call("variable_instance_set", {V(a->m_id), V(7), V(1)});
    Call("variable_instance_get", {V(a->m_id), V(7)});
    Call("variable_instance_exists", {V(a->m_id), V(7)});
    Call("struct_remove", {V(a->m_id), V("nothing")});
    // The id is copied first because the instance must not be read through its pointer once it is
    // destroyed.
    const double id = a->m_id;
    Command_Destroy(a);
    EXPECT_TRUE(Call("variable_instance_get", {V(id), V("x")}).IsUndefined());
    // -1 tells a gone instance from a live one without variables, which would count 0.
    EXPECT_EQ(Call("variable_instance_names_count", {V(id)}).Num(), -1);
    EXPECT_TRUE(Call("variable_struct_set_post", {V(id), V("hp"), V(1)}).IsUndefined());
    Call("struct_remove", {V(id), V("hp")});
    EXPECT_TRUE(Call("struct_get_from_hash", {V(id), V(0)}).IsUndefined());
}

TEST_F(Check29Varb, ManyMembersRemovedWhileListed)
{
    V s = Check29VarbStruct();
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) Call("struct_set", {s, V(("check29varb_m" + std::to_string(i)).c_str()), V(i)});
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), kCount);
    V names = Call("struct_get_names", {s});
    ASSERT_EQ(names.v.pRefArray->length, kCount);
    // Every even member goes while the array of names taken above is still held. That leaves 150
    // of 300, and the loop below expects each odd i to keep its value.
    for (int i = 0; i < kCount; i += 2) Call("struct_remove", {s, V(("check29varb_m" + std::to_string(i)).c_str())});
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), kCount / 2);
    EXPECT_EQ(Call("struct_get_names", {s}).v.pRefArray->length, kCount / 2);
    for (int i = 0; i < kCount; ++i) {
        const std::string n = "check29varb_m" + std::to_string(i);
        EXPECT_EQ(Call("struct_exists", {s, V(n.c_str())}).v.val != 0, i % 2 == 1) << n;
        if (i % 2) {
            EXPECT_EQ(Call("struct_get", {s, V(n.c_str())}).Num(), i);
        }
    }
    V clone = Call("variable_clone", {s});
    // The clone must count the 150 members left, not the 300 once added.
    EXPECT_EQ(Call("struct_names_count", {clone}).Num(), kCount / 2);
}

TEST_F(Check29Varb, StructMembersNamedLikeBuiltIns)
{
    V s = Check29VarbStruct();
    for (const char* name : {"x", "sprite_index", "score", "room", "argument0", "id"}) {
        Call("struct_set", {s, V(name), V(31)});
        EXPECT_EQ(Call("struct_get", {s, V(name)}).Num(), 31) << name;
        EXPECT_TRUE(Call("struct_exists", {s, V(name)}).v.val != 0) << name;
    }
    V names = Call("struct_get_names", {s});
    ASSERT_EQ(names.v.pRefArray->length, 6);
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 6);
    // A set, because the order of the names is not promised. With the length already checked as 6,
    // a name listed twice would leave the set one short.
    std::set<std::string> listed;
    for (int32_t i = 0; i < names.v.pRefArray->length; ++i)
        listed.insert(RValue_GetText(Array_ItemPtr(names.v.pRefArray, i)));
    EXPECT_EQ(listed, (std::set<std::string>{"x", "sprite_index", "score", "room", "argument0", "id"}));
    Call("struct_remove", {s, V("x")});
    EXPECT_FALSE(Call("struct_exists", {s, V("x")}).v.val != 0);
}

// A built-in as the callback: every member goes into the global scope under
// its name.
TEST_F(Check29Varb, ForeachWithABuiltInCallbackOverABigStruct)
{
    ZBObjectBase* saved = g_pGlobalObject;
    g_pGlobalObject = ZBObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    V s = Check29VarbStruct();
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) Call("struct_set", {s, V(("check29varb_f" + std::to_string(i)).c_str()), V(i)});
    // The callback gets the member's name and then its value, which are just the arguments
    // variable_global_set takes.
    Call("struct_foreach", {s, V(Function_FindBuiltin("variable_global_set"))});
    // Steps of 37 sample the members 0, 37, 74, 111, 148 and 185, from both ends of the struct.
    for (int i = 0; i < kCount; i += 37)
        EXPECT_EQ(Call("variable_global_get", {V(("check29varb_f" + std::to_string(i)).c_str())}).Num(), i);
    EXPECT_NE(ReportOf([&] { Call("struct_foreach", {V(3), V(Function_FindBuiltin("variable_global_set"))}); }), "");
    EXPECT_NE(ReportOf([&] { Call("struct_foreach", {s, V("not a function")}); }), "");
    g_pGlobalObject = saved;
}

TEST_F(Check29Varb, CloneDepthsAndStaticLookupsOfOddNumbers)
{
    V s = Check29VarbStruct();
    V inner = Check29VarbStruct();
    Call("struct_set", {s, V("inner"), inner});
    // A depth of zero or less, or NaN, copies nothing: the result is the very same struct.
    for (double depth : {-1.0, 0.0, std::nan(""), -1e300}) {
        V same = Call("variable_clone", {s, V(depth)});
        EXPECT_EQ(same.v.pObj, s.v.pObj) << depth;
    }
    // Depths beyond any integer must act as very deep and not wrap to a negative one, so the inner
    // struct is copied as well, as it is with 2.
    for (double depth : {1e300, std::numeric_limits<double>::infinity(), 2.0}) {
        V deep = Call("variable_clone", {s, V(depth)});
        EXPECT_NE(deep.v.pObj, s.v.pObj) << depth;
        EXPECT_NE(Call("struct_get", {deep, V("inner")}).v.pObj, inner.v.pObj) << depth;
    }
    // No id here has a static struct. 4e9 does not fit a signed 32-bit integer, and NaN is no
    // number at all.
    for (double id : {-1.0, 0.0, 99999.0, 100000.0, 123456789.0, 4e9, std::nan("")})
        EXPECT_TRUE(Call("static_get", {V(id)}).IsUndefined()) << id;
    EXPECT_EQ(Call("variable_get_hash", {V("")}).Num(), Call("variable_get_hash", {V("")}).Num());
}

TEST_F(Check29Varb, InstanceMembersRemovedAndNumbersAsStructNames)
{
    // No instance exists yet, so even the built-in x is not found through TARGET_ALL.
    EXPECT_FALSE(Call("variable_instance_exists", {V(TARGET_ALL), V("x")}).v.val != 0);
    CInstance* a = Create(0);
    Call("variable_instance_set", {V(a->m_id), V("check29varb_hp"), V(4)});
    Call("variable_instance_set", {V(a->m_id), V("check29varb_mp"), V(5)});
    Call("variable_struct_remove", {V(a->m_id), V("check29varb_hp")});
    // Built-in variables such as x are not counted: of the two names set, one was removed and one
    // is left.
    EXPECT_EQ(Call("variable_instance_names_count", {V(a->m_id)}).Num(), 1);
    V names = Call("variable_instance_get_names", {V(a->m_id)});
    ASSERT_EQ(names.v.pRefArray->length, 1);
    EXPECT_STREQ(RValue_GetText(Array_ItemPtr(names.v.pRefArray, 0)), "check29varb_mp");
    EXPECT_FALSE(Call("variable_instance_exists", {V(a->m_id), V("check29varb_hp")}).v.val != 0);
    EXPECT_TRUE(Call("variable_instance_exists", {V(TARGET_ALL), V("check29varb_mp")}).v.val != 0);

    V s = Check29VarbStruct();
    // The number 5 serves as a name, and the same number finds the member again.
    Call("struct_set", {s, V(5), V(1)});
    EXPECT_EQ(Call("struct_get", {s, V(5)}).Num(), 1);
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 1);
}

// Names that are no text at all: reported or read as text, never a crash, and
// the struct keeps what it had.
TEST_F(Check29Varb, NamesOfOtherKinds)
{
    V s = Check29VarbStruct();
    Call("struct_set", {s, V("check29varb_kept"), V(8)});
    V array;
    RValue_InitArray(&array.v);
    V undefinedName;
    for (const char* row :
         {"struct_get", "struct_exists", "struct_remove", "variable_global_get", "variable_get_hash"}) {
        // The last name is the struct itself, so it is both the target and the name in the struct
        // calls.
        for (V* name : {&array, &undefinedName, &s}) {
            // The built-ins that begin with "variable_" take the name alone; the others take the
            // struct before it.
            const bool global = strncmp(row, "variable_", 9) == 0;
            // The report is dropped on purpose, as either an error or a plain return will do. What
            // counts is that the call comes back and that check29varb_kept still reads 8 at the
            // end.
            ReportOf([&] { global ? Call(row, {*name}) : Call(row, {s, *name}); });
        }
    }
    for (V* name : {&array, &undefinedName}) ReportOf([&] { Call("struct_set", {s, *name, V(1)}); });
    EXPECT_EQ(Call("struct_get", {s, V("check29varb_kept")}).Num(), 8);
}

TEST_F(Check29Varb, GlobalTargetListsItsNamedVariables)
{
    ZBObjectBase* saved = g_pGlobalObject;
    g_pGlobalObject = ZBObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    Call("variable_global_set", {V("check29varb_g1"), V(1)});
    Call("variable_global_set", {V("check29varb_g2"), V(2)});
    // The new global object starts empty, so the count is exactly the two names set above.
    EXPECT_EQ(Call("variable_instance_names_count", {V(TARGET_GLOBAL)}).Num(), 2);
    EXPECT_EQ(Call("variable_instance_get_names", {V(TARGET_GLOBAL)}).v.pRefArray->length, 2);
    Call("struct_remove", {V(TARGET_GLOBAL), V("check29varb_g1")});
    EXPECT_FALSE(Call("variable_global_exists", {V("check29varb_g1")}).v.val != 0);
    EXPECT_EQ(Call("variable_global_get", {V("check29varb_g2")}).Num(), 2);
    g_pGlobalObject = saved;
}

}  // namespace
