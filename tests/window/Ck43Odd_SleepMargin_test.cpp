// The sleep margin display_set_sleep_margin stores is an unsigned number of
// milliseconds: a negative argument or one past the int32 range is a margin
// longer than any wait, so a precise sleep spins the whole of it rather than
// sleeping it all on the system timer. The plan is read, nothing is timed.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "platform/Timing.h"

namespace Ck43Odd {

using testval::Num;

TEST(Ck43OddSleepMargin, HugeOrNegativeMarginSpinsTheWholePreciseWait)
{
    if (Function_FindBuiltin("display_set_sleep_margin") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    const int saved = g_SleepMargin;
    struct Case {
        double argument;
        double reads;     // display_get_sleep_margin afterwards
        int64_t timerUs;  // of a precise 16 ms sleep
    };
    const Case cases[] = {
        {4, 4, 12000},
        {0, 0, 16000},
        {-1, 4294967295.0, 0},
        {-5, 4294967291.0, 0},
        {2147483647.0, 2147483647.0, 0},
        {2147483648.0, 2147483648.0, 0},
        {4294967295.0, 4294967295.0, 0},
    };
    for (const Case& c : cases) {
        RValue none = CallBuiltin("display_set_sleep_margin", {Num(c.argument)});
        RValue_Release(&none);
        EXPECT_EQ(CallBuiltinResult("display_get_sleep_margin", {}), c.reads) << c.argument;
        const TimingSleepPlan plan = Timing_PlanSleep(16000, true, g_SleepMargin);
        EXPECT_EQ(plan.totalUs, 16000) << c.argument;
        EXPECT_EQ(plan.timerUs, c.timerUs) << c.argument;
    }
    g_SleepMargin = saved;
}

}  // namespace Ck43Odd
