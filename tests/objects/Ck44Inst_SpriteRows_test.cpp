// sprite_index and mask_index written with no number (NaN, or a struct or
// text that converts to none): they name no sprite, as a number past the
// int32 range or a reference of another type does, instead of sprite 0.
#include <cmath>
#include <limits>

#include "BuiltinVar_Support.h"
#include "TestValues.h"
#include "objects/Instance.h"

namespace Ck44Inst {

using namespace objtest;

struct Ck44InstSpriteRows : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"ship"}}));
    }
};

TEST_F(Ck44InstSpriteRows, NoNumberNamesNoSprite)
{
    RValue holder;
    RValue_InitUndefined(&holder);
    RValue_SetNewStruct(&holder);
    std::vector<RValue> values;
    values.push_back(testval::Num(std::numeric_limits<double>::quiet_NaN()));
    values.emplace_back();
    RValue_CopyConstruct(&values.back(), &holder);  // a struct without valueOf: NaN
    values.push_back(testval::Str("12abc"));
    for (const char* row : {"sprite_index", "mask_index"}) {
        CInstance* i = Create(0);
        for (size_t k = 0; k < values.size(); ++k) {
            SCOPED_TRACE(testing::Message() << row << " " << k);
            ASSERT_TRUE(Set(row, i, 3));
            EXPECT_TRUE(SetValue(row, i, &values[k]));
            EXPECT_EQ(std::string(row) == "sprite_index" ? i->m_spriteIndex : i->m_maskIndex, -1);
        }
        // A number is read as before.
        EXPECT_TRUE(Set(row, i, 0.6));
        EXPECT_EQ(std::string(row) == "sprite_index" ? i->m_spriteIndex : i->m_maskIndex, 0);
    }
    for (RValue& v : values) RValue_Release(&v);
    RValue_Release(&holder);
}

}  // namespace Ck44Inst
