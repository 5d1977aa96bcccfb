// sleep takes its milliseconds held inside the int32 range: a request below
// it is negative and returns at once, where its low word (-(2^32) + 1000 is
// 1000) slept for a second, and one above it is a long request (at most the
// three seconds of any long sleep), not the nothing or the moment of its low
// word.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Builtins.h"
#include "core/Variable_Names.h"

namespace Ck39WrpSleep {

// Milliseconds a sleep through the built-in table took.
double Ck39WrpSleptMs(RValue ms)
{
    const auto start = std::chrono::steady_clock::now();
    RValue r = CallBuiltin("sleep", {ms});
    RValue_Release(&r);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Ck39WrpSleepTest : testing::Test {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sleep") < 0) EnterBuiltinArea(BUILTIN_AREA_GAME);
    }
};

TEST_F(Ck39WrpSleepTest, ARequestBelowTheRangeReturnsAtOnce)
{
    // An ordinary request does sleep, so the measure can tell.
    RValue shortSleep;
    RValue_InitReal(&shortSleep, 20);
    EXPECT_GE(Ck39WrpSleptMs(shortSleep), 20.0);

    const double two32 = 4294967296.0;
    RValue asNumber, asInt64, far;
    RValue_InitReal(&asNumber, -two32 + 1000);
    RValue_InitInt64(&asInt64, -(int64_t{1} << 32) + 1000);
    RValue_InitReal(&far, -1e12);  // its low word is 727379968: three seconds
    for (RValue ms : {asNumber, asInt64, far}) EXPECT_LT(Ck39WrpSleptMs(ms), 500.0);
}

}  // namespace Ck39WrpSleep
