// instance_find and instance_id_get given a position that is no number (NaN,
// or a struct or text that converts to none): it names no position, as one
// past the int32 range does, instead of the first instance.
#include <cmath>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"

namespace Ck44Inst {

using namespace objtest;
using testval::I64;
using testval::Num;
using testval::Str;

// The built-in's result: an instance reference's id, a number as it is, NaN else.
double Ck44InstPositionResult(RValue r)
{
    const uint32_t kind = r.kind & KIND_MASK;
    double v = std::nan("");
    if (kind == VALUE_REF && static_cast<uint32_t>(r.v64 >> 32) == REFTYPE_INSTANCE) v = static_cast<int32_t>(r.bits);
    else if (kind == VALUE_NUMBER) v = r.val;
    RValue_Release(&r);
    return v;
}

struct Ck44InstPositions : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

TEST_F(Ck44InstPositions, APositionOfNoNumberFindsNoInstance)
{
    CInstance* first = Create(0);
    Create(0);
    const double noone = TARGET_NOONE;
    RValue holder;
    RValue_InitUndefined(&holder);
    RValue_SetNewStruct(&holder);
    std::vector<RValue> positions;
    positions.push_back(Num(std::numeric_limits<double>::quiet_NaN()));
    positions.push_back(Num(-std::numeric_limits<double>::quiet_NaN()));
    positions.emplace_back();
    RValue_CopyConstruct(&positions.back(), &holder);  // a struct without valueOf: NaN
    positions.push_back(Str("12abc"));
    positions.push_back(I64(int64_t{1} << 32));
    for (size_t k = 0; k < positions.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<RValue> find(2);
        RValue_InitReal(&find[0], 0);
        RValue_CopyConstruct(&find[1], &positions[k]);
        EXPECT_EQ(Ck44InstPositionResult(CallBuiltin("instance_find", std::move(find), first, first)), noone);
        std::vector<RValue> idGet(1);
        RValue_CopyConstruct(&idGet[0], &positions[k]);
        EXPECT_EQ(Ck44InstPositionResult(CallBuiltin("instance_id_get", std::move(idGet), first, first)), noone);
    }
    for (RValue& v : positions) RValue_Release(&v);
    // Positions that are numbers find what they did.
    EXPECT_EQ(Ck44InstPositionResult(CallBuiltinOnNumbers("instance_find", {0, 0.9}, first)), double(first->m_id));
    EXPECT_EQ(Ck44InstPositionResult(CallBuiltinOnNumbers("instance_id_get", {0}, first)), double(first->m_id));
    RValue_Release(&holder);
}

}  // namespace Ck44Inst
