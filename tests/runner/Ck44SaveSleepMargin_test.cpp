// The sleep margin is an unsigned number of milliseconds held in an int
// (display_get_sleep_margin reads it so, and a precise sleep plans by it): a
// margin past the int range is a long one, never none, for the timer period
// that lowers it and for the frame wait's closing spin. Nothing is timed.
#include <gtest/gtest.h>

#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "runner/Run_FrameClock.h"

namespace Ck44Save {

using testval::Num;

void Ck44SaveCall(const char* name, std::vector<RValue> args)
{
    RValue none = CallBuiltin(name, std::move(args));
    RValue_Release(&none);
}

TEST(Ck44SaveSleepMargin, PeriodLowersAMarginPastTheIntRangeAndGivesItBack)
{
    if (Function_FindBuiltin("display_set_sleep_margin") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    if (Function_FindBuiltin("scheduler_resolution_set") < 0) EnterBuiltinArea(BUILTIN_AREA_GAME);
    const int saved = g_SleepMargin;
    Timing_SetSchedulerResolution(0);
    struct Case {
        double margin;  // display_set_sleep_margin's argument
        double reads;   // display_get_sleep_margin before the period
        double during;  // while a 2 ms period is in force
    };
    const Case cases[] = {
        {1, 1, 1},
        {2, 2, 2},
        {10, 10, 2},
        {2147483647.0, 2147483647.0, 2},
        {2147483648.0, 2147483648.0, 2},
        {-1, 4294967295.0, 2},
        {-5, 4294967291.0, 2},
    };
    for (const Case& c : cases) {
        Ck44SaveCall("display_set_sleep_margin", {Num(c.margin)});
        EXPECT_EQ(CallBuiltinResult("display_get_sleep_margin", {}), c.reads) << c.margin;
        Ck44SaveCall("scheduler_resolution_set", {Num(2)});
        EXPECT_EQ(CallBuiltinResult("scheduler_resolution_get", {}), 2) << c.margin;
        EXPECT_EQ(CallBuiltinResult("display_get_sleep_margin", {}), c.during) << c.margin;
        Ck44SaveCall("scheduler_resolution_set", {Num(0)});
        EXPECT_EQ(CallBuiltinResult("scheduler_resolution_get", {}), -1) << c.margin;
        EXPECT_EQ(CallBuiltinResult("display_get_sleep_margin", {}), c.reads) << c.margin;
    }
    g_SleepMargin = saved;
}

TEST(Ck44SaveSleepMargin, FrameWaitSpinsForEveryMarginButNone)
{
    struct Case {
        int32_t margin;
        int64_t spinUs;
    };
    const Case cases[] = {
        {0, 0},
        {1, FRAME_SPIN_US},
        {10, FRAME_SPIN_US},
        {INT32_MAX, FRAME_SPIN_US},
        {-1, FRAME_SPIN_US},
        {INT32_MIN, FRAME_SPIN_US},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameClock_EndSpin(c.margin), c.spinUs) << c.margin;
}

}  // namespace Ck44Save
