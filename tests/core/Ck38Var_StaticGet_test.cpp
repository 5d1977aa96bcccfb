// static_get of a number past the int32 range: it names no function, so it
// gives undefined. Wrapped round, a script's id + 2^32 gave that script's
// static struct.
#include <cstdint>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Script.h"

using namespace testgame;

namespace Ck38Var {

struct Ck38VarStaticGet : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
    }
    // The struct static_get gives for the argument, null when it is not one.
    static ZBObjectBase* StaticsOf(RValue arg)
    {
        RValue* args[1] = {&arg};
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, 1, Function_FindBuiltin("static_get"), args);
        ZBObjectBase* found = KindOf(&result) == VALUE_STRUCT ? result.pObj : nullptr;
        RValue_Release(&result);
        RValue_Release(&arg);
        return found;
    }
    static RValue Whole(int64_t v)
    {
        RValue r;
        RValue_InitInt64(&r, v);
        return r;
    }
};

TEST_F(Ck38VarStaticGet, ANumberPastTheRangeNamesNoFunction)
{
    const int64_t id = FUNCTION_ID_SCRIPT_BASE + SLOT_ADD;
    ASSERT_NE(StaticsOf(testval::Num(static_cast<double>(id))), nullptr);
    for (int64_t past : {id + (1LL << 32), id - (1LL << 32), id + (1LL << 36)}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(StaticsOf(testval::Num(static_cast<double>(past))), nullptr);
        EXPECT_EQ(StaticsOf(Whole(past)), nullptr);
    }
}

}  // namespace Ck38Var
