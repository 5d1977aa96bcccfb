// Struct built-ins whose reads run game code (a property's getter) that
// removes the very member the built-in goes on to write.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct VarCheck8Struct : ServicesTest {};

V* g_varCheck8Target = nullptr;

// The getter of the property "guarded": removes the member it is read through.
RValue* VarCheck8RemovingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    if (g_varCheck8Target) Call("struct_remove", {*g_varCheck8Target, V("guarded")});
    RValue_Release(result);
    RValue_InitReal(result, 41);
    return result;
}

// A setter (or getter) that leaves everything as it is.
RValue* VarCheck8Setter(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

// set_post reads the old value through the getter, which removed the member:
// the write went into the freed member record (the records' free list), and
// the next records made were taken from a corrupted list.
TEST_F(VarCheck8Struct, SetPostWritesAMemberItsGetterRemovedAfresh)
{
    V s;
    RValue_SetNewStruct(&s.v);
    V property;
    property.v.pObj = Property_Create(s.v.pObj, VarCheck8RemovingGetter, VarCheck8Setter);
    property.v.flags = 0;
    property.v.kind = VALUE_STRUCT;
    RValue_Assign(s.v.pObj->LookupOwnSlot(Code_Variable_Lookup("guarded")), &property.v);

    g_varCheck8Target = &s;
    V old = Call("variable_struct_set_post", {s, V("guarded"), V(7)});
    g_varCheck8Target = nullptr;
    EXPECT_EQ(old.Num(), 41);
    EXPECT_EQ(Call("struct_get", {s, V("guarded")}).Num(), 7);
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 1);
    // Records made afterwards come from a sound free list.
    V other;
    RValue_SetNewStruct(&other.v);
    for (int i = 0; i < 4; ++i) {
        std::string name = "fresh" + std::to_string(i);
        Call("struct_set", {other, V(name.c_str()), V(i)});
    }
    EXPECT_EQ(Call("struct_names_count", {other}).Num(), 4);
    EXPECT_EQ(Call("struct_get", {s, V("guarded")}).Num(), 7);
}

}  // namespace

namespace {

// The setter of an accessor on the prototype: game code that clones a value
// of its own while the outer clone runs.
RValue* VarCheck8CloningSetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    V inner;
    RValue_SetNewStruct(&inner.v);
    Call("variable_clone", {inner});
    return result;
}

// The clone writes each member into the new struct, and a member whose name
// an accessor of the prototype holds runs that accessor's setter. A clone
// made by that setter ended the outer clone's record of what it had cloned:
// the members after it no longer led back to the clone.
TEST_F(VarCheck8Struct, ACloneInsideACloneKeepsTheOuterClonesCycles)
{
    V prototype;
    RValue_SetNewStruct(&prototype.v);
    V property;
    property.v.pObj = Property_Create(nullptr, VarCheck8Setter, VarCheck8CloningSetter);
    property.v.flags = 0;
    property.v.kind = VALUE_STRUCT;
    const int32_t accessorId = Code_Variable_Lookup("cloned_through_setter");
    RValue_Assign(prototype.v.pObj->LookupOwnSlot(accessorId), &property.v);

    V s;
    RValue_SetNewStruct(&s.v);
    s.v.pObj->m_prototype = prototype.v.pObj;
    RValue_InitReal(s.v.pObj->LookupOwnSlot(accessorId), 1);
    for (int i = 0; i < 8; ++i) {
        std::string name = "back_to_self" + std::to_string(i);
        RValue_Assign(s.v.pObj->LookupOwnSlot(Code_Variable_Lookup(name.c_str())), &s.v);
    }

    V c = Call("variable_clone", {s});
    ASSERT_EQ(c.Kind(), VALUE_STRUCT);
    EXPECT_NE(c.v.pObj, s.v.pObj);
    for (int i = 0; i < 8; ++i) {
        std::string name = "back_to_self" + std::to_string(i);
        EXPECT_EQ(Member(c, name.c_str()).v.pObj, c.v.pObj) << name;
    }
    s.v.pObj->m_prototype = nullptr;
}

}  // namespace

namespace {

RValue* g_varCheck8Emptied = nullptr;

// The setter of an accessor on the prototype: empties the array being cloned.
RValue* VarCheck8EmptyingSetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    if (g_varCheck8Emptied) Array_Resize(g_varCheck8Emptied->pRefArray, 0);
    return result;
}

// The array's elements are cloned from the last down, each read where the
// array holds it then: a member write of one element's clone that emptied the
// array left the next element read out of freed storage.
TEST_F(VarCheck8Struct, ACloneOfAnArrayTheCloneEmptiesStopsAtItsEnd)
{
    V prototype;
    RValue_SetNewStruct(&prototype.v);
    V property;
    property.v.pObj = Property_Create(nullptr, VarCheck8Setter, VarCheck8EmptyingSetter);
    property.v.flags = 0;
    property.v.kind = VALUE_STRUCT;
    const int32_t accessorId = Code_Variable_Lookup("empties_the_array");
    RValue_Assign(prototype.v.pObj->LookupOwnSlot(accessorId), &property.v);
    V last;
    RValue_SetNewStruct(&last.v);
    last.v.pObj->m_prototype = prototype.v.pObj;
    RValue_InitReal(last.v.pObj->LookupOwnSlot(accessorId), 1);

    V list;
    RValue_InitArray(&list.v);
    Array_Resize(list.v.pRefArray, 4);
    for (int32_t i = 0; i < 3; ++i) RValue_InitReal(Array_ItemPtr(list.v.pRefArray, i), i);
    RValue_Assign(Array_ItemPtr(list.v.pRefArray, 3), &last.v);

    g_varCheck8Emptied = &list.v;
    V c = Call("variable_clone", {list});
    g_varCheck8Emptied = nullptr;
    ASSERT_EQ(c.Kind(), VALUE_ARRAY);
    ASSERT_EQ(c.v.pRefArray->length, 4);
    EXPECT_EQ(KindOf(Array_ItemPtr(c.v.pRefArray, 3)), VALUE_STRUCT);
    EXPECT_EQ(list.v.pRefArray->length, 0);
    last.v.pObj->m_prototype = nullptr;
}

}  // namespace

namespace {

V* g_varCheck8Source = nullptr;
V* g_varCheck8Elsewhere = nullptr;

// The setter of an accessor on the prototype: removes the source's other
// members and makes members of another struct, which take their records.
RValue* VarCheck8RemovingSetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    if (g_varCheck8Source == nullptr) return result;
    for (int i = 0; i < 8; ++i) Call("struct_remove", {*g_varCheck8Source, V(("kept" + std::to_string(i)).c_str())});
    for (int i = 0; i < 16; ++i)
        Call("struct_set", {*g_varCheck8Elsewhere, V(("foreign" + std::to_string(i)).c_str()), V(99)});
    g_varCheck8Source = nullptr;
    return result;
}

// A struct's clone takes the members the source had when the clone began:
// the members read after a setter removed them were read out of records by
// then another struct's.
TEST_F(VarCheck8Struct, AStructCloneTakesTheMembersItBeganWith)
{
    V prototype;
    RValue_SetNewStruct(&prototype.v);
    V property;
    property.v.pObj = Property_Create(nullptr, VarCheck8Setter, VarCheck8RemovingSetter);
    property.v.flags = 0;
    property.v.kind = VALUE_STRUCT;
    const int32_t accessorId = Code_Variable_Lookup("removes_the_others");
    RValue_Assign(prototype.v.pObj->LookupOwnSlot(accessorId), &property.v);

    V s, elsewhere;
    RValue_SetNewStruct(&s.v);
    RValue_SetNewStruct(&elsewhere.v);
    s.v.pObj->m_prototype = prototype.v.pObj;
    RValue_InitReal(s.v.pObj->LookupOwnSlot(accessorId), 1);
    for (int i = 0; i < 8; ++i)
        RValue_InitReal(s.v.pObj->LookupOwnSlot(Code_Variable_Lookup(("kept" + std::to_string(i)).c_str())), i);

    g_varCheck8Source = &s;
    g_varCheck8Elsewhere = &elsewhere;
    V c = Call("variable_clone", {s});
    g_varCheck8Source = nullptr;
    g_varCheck8Elsewhere = nullptr;
    ASSERT_EQ(c.Kind(), VALUE_STRUCT);
    for (int i = 0; i < 8; ++i) {
        V member = Member(c, ("kept" + std::to_string(i)).c_str());
        EXPECT_EQ(member.Kind(), VALUE_NUMBER) << i;
        EXPECT_EQ(member.Num(), i) << i;
    }
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 1);
    s.v.pObj->m_prototype = nullptr;
}

}  // namespace
