// variable_clone of a struct whose method is bound to it: the method's copy
// carries what the method holds, and reading it leaves the method as it was.
#include <gtest/gtest.h>

#include "ServicesTestUtil.h"
#include "core/Code_Call.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

RValue* Ck35Phantom2Body(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

struct Ck35Phantom2Clone : ServicesTest {};

}  // namespace

// A method without a "length" of its own: neither it nor its copy in the
// clone gets one.
TEST_F(Ck35Phantom2Clone, AMethodWithoutALengthGetsNoneFromTheClone)
{
    Code_Variable_Lookup("length");
    V source;
    RValue_SetNewStruct(&source.v);
    V method;
    Method_Create(&method.v, Ck35Phantom2Body, source.v.pObj);
    Call("struct_set", {source, V("step"), method});
    const double before = Call("struct_names_count", {method}).Num();
    ASSERT_EQ(Call("struct_exists", {method, V("length")}).Num(), 0);

    const V clone = Call("variable_clone", {source});
    ASSERT_EQ(clone.Kind(), VALUE_STRUCT);
    EXPECT_EQ(Call("struct_exists", {method, V("length")}).Num(), 0);
    EXPECT_EQ(Call("struct_names_count", {method}).Num(), before);
    const V copy = Member(clone, "step");
    ASSERT_EQ(copy.Kind(), VALUE_STRUCT);
    ASSERT_NE(copy.v.pObj, method.v.pObj);
    EXPECT_EQ(Call("struct_exists", {copy, V("length")}).Num(), 0);
    EXPECT_EQ(Call("struct_names_count", {copy}).Num(), before);
}

// One with a "length" of its own hands it on.
TEST_F(Ck35Phantom2Clone, AMethodsOwnLengthGoesToItsCopy)
{
    V source;
    RValue_SetNewStruct(&source.v);
    V method;
    Method_Create(&method.v, Ck35Phantom2Body, source.v.pObj);
    Call("struct_set", {method, V("length"), V(3)});
    Call("struct_set", {source, V("step"), method});
    const V clone = Call("variable_clone", {source});
    const V copy = Member(clone, "step");
    ASSERT_EQ(copy.Kind(), VALUE_STRUCT);
    EXPECT_EQ(Call("struct_get", {copy, V("length")}).Num(), 3);
}
