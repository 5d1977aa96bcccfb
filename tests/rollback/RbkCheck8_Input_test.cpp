// Input definitions far longer than a player's field: refused after reading
// them once, without reading each entry against all before it.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"

using namespace rollcheck;

namespace {

struct RbkCheck8Input : GameTest {};

TEST_F(RbkCheck8Input, ADefinitionFarPastTheFieldIsRefusedInOneReading)
{
    ConsoleCapture out;
    RValue jump;
    RValue_InitUndefined(&jump);
    RValue_SetNewStruct(&jump)->AddReal("jump", 32, PROP_DEFAULT);
    EXPECT_EQ(Call("rollback_define_input", {jump}), "");

    // 20,000 keys of one bit each, all different.
    constexpr int32_t kKeys = 20000;
    RValue keys, definition;
    RValue_InitArray(&keys);
    RValue_InitUndefined(&definition);
    for (int32_t i = kKeys - 1; i >= 0; --i) {
        RValue n = testval::Num(1000 + i);
        Array_SetValue(&keys, &n, nullptr, i);
    }
    RValue_SetNewStruct(&definition)->AddRValue("keys", &keys, PROP_DEFAULT);
    RValue_Release(&keys);
    EXPECT_EQ(Call("rollback_define_input", {definition}), "");
    const std::string text = out.error.Text();
    EXPECT_TRUE(Has(text,
                    "Rollback: an input definition of 20000 bits does not fit the 30 input bytes of a player; "
                    "the definition is refused.\n"));
    EXPECT_LE(Count(text, "Pushing '"), 1u + 240u) << "entries past the field are only counted";
    ASSERT_EQ(g_RollbackInputs.definition.size(), 1u);
    EXPECT_EQ(g_RollbackInputs.definition[0].label, "jump");
    EXPECT_EQ(Rollback_InputBytes(), 1);
}

}  // namespace
