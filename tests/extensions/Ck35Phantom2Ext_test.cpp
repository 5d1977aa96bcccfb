// The record's struct-member read as a native library calls it on a game's
// struct: a member the struct lacks reads as none and stays absent from what
// the game lists of the struct.
#include <gtest/gtest.h>

#include <string>

#include "../library/DsTestUtil.h"
#include "../services/ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "runner/Run_Extensions.h"

using namespace services_test;

namespace {

using Ck35Phantom2StructFind = RValue* (*)(RValue*, const char*);

struct Ck35Phantom2ExtStructs : ServicesTest {};

}  // namespace

TEST_F(Ck35Phantom2ExtStructs, AMissingMemberReadsAsNoneAndIsNotMade)
{
    const auto find = reinterpret_cast<Ck35Phantom2StructFind>(Run_ExtensionInterface().entries[91]);
    ds_test::V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    RValue_SetReal(o->FindOrAllocValue("ck35phantom2_speed"), 2.5);
    // A name the game knows (another struct has it) that this one lacks.
    Code_Variable_Lookup("ck35phantom2_lives");

    ASSERT_NE(find(&s.v, "ck35phantom2_speed"), nullptr);
    EXPECT_DOUBLE_EQ(find(&s.v, "ck35phantom2_speed")->val, 2.5);
    EXPECT_EQ(find(&s.v, "ck35phantom2_lives"), nullptr);
    EXPECT_EQ(ds_test::Call("struct_names_count", {s}).Num(), 1);
    EXPECT_EQ(ds_test::Call("variable_struct_names_count", {s}).Num(), 1);
    EXPECT_EQ(ds_test::Call("struct_exists", {s, "ck35phantom2_lives"}).Num(), 0);
    const ds_test::V names = ds_test::Call("variable_struct_get_names", {s});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    EXPECT_EQ(names.v.pRefArray->length, 1);
}
