// Instance-target variable built-ins given a target number that no int32
// holds: NaN, an infinity, 2^32 + an instance id, an int64 past the range.
// Such a number names no instance; read by its low word it named object 0's
// first instance or the instance of the id's low word.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../library/DsTestUtil.h"
#include "../objects/BuiltinVar_Support.h"
#include "core/Array.h"

using namespace objtest;
using ds_test::Call;
using ds_test::V;

namespace Ck41Var {

struct Ck41VarTargets : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        if (Function_FindBuiltin("variable_instance_get") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        ASSERT_TRUE(LoadGame({ObjectDef{"walker"}}));
    }
};

TEST_F(Ck41VarTargets, ANumberNoInt32HoldsNamesNoInstance)
{
    CInstance* i = Create(0);
    UpdateActiveLists();
    Call("variable_instance_set", {V(i->m_id), V("hp"), V(5)});
    const double inf = std::numeric_limits<double>::infinity();
    const V targets[] = {V(std::nan("")), V(inf), V(-inf), V(4294967296.0 + i->m_id), V(4294967296.0),
                         V::Int64((int64_t{1} << 32) + i->m_id)};
    for (const V& target : targets) {
        SCOPED_TRACE(target.Kind() == VALUE_INT64 ? static_cast<double>(target.v.v64) : target.Num());
        EXPECT_EQ(Call("variable_instance_exists", {target, V("hp")}).v.val, 0);
        EXPECT_TRUE(Call("variable_instance_get", {target, V("hp")}).IsUndefined());
        EXPECT_EQ(Call("variable_instance_names_count", {target}).Num(), -1);
        EXPECT_EQ(Call("variable_instance_get_names", {target}).v.pRefArray->length, 0);
        const double hash = Call("variable_get_hash", {V("hp")}).Num();
        EXPECT_TRUE(Call("struct_get_from_hash", {target, V(hash)}).IsUndefined());
        EXPECT_TRUE(Call("variable_struct_set_post", {target, V("hp"), V(6)}).IsUndefined());
        Call("variable_instance_set", {target, V("hp"), V(7)});
        Call("struct_set_from_hash", {target, V(hash), V(8)});
        Call("struct_remove", {target, V("hp")});
        EXPECT_EQ(Call("variable_instance_get", {V(i->m_id), V("hp")}).Num(), 5);
    }
    // The same built-ins reach it by its own id and by its object.
    EXPECT_EQ(Call("variable_instance_get", {V(0), V("hp")}).Num(), 5);
    EXPECT_NE(Call("variable_instance_exists", {V(i->m_id), V("hp")}).v.val, 0);
}

}  // namespace Ck41Var
