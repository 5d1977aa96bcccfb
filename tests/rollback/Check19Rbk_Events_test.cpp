// Session events the listener gets while game code has set the game speed to
// numbers near the edges.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "platform/Timing.h"
#include "runner/Run_Frame.h"

using namespace rollcheck;
using testval::Num;

namespace {

struct Check19RbkEvents : GameTest {
    double speed19 = 60;
    void SetUp() override
    {
        GameTest::SetUp();
        RValue r = CallBuiltin("game_get_speed", {Num(0)});
        speed19 = r.val;
        RValue_Release(&r);
    }
    void TearDown() override
    {
        Call("game_set_speed", {Num(speed19), Num(0)});
        GameTest::TearDown();
    }
    static void TimeSync19(int32_t framesAhead)
    {
        int32_t event[2] = {ROLLBACK_EVENT_TIME_SYNC, framesAhead};
        Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(event), sizeof event);
    }
};

// The wait a time-sync event asks for, in frames ahead at the game speed.
// At a speed near 0 the wait was past the clock's range: converted
// unchecked, the program stopped at the conversion.
TEST_F(Check19RbkEvents, ATimeSyncAtAGameSpeedNearZeroWaitsWithoutAFault)
{
    Run_InstallRollbackSteps();
    struct Case {
        double speed;
        int32_t framesAhead;
        bool waits, forever;
    };
    const Case cases[] = {
        {60, 6, true, false},         {1e-300, 3, true, true}, {1e-300, INT32_MAX, true, true},
        {1e-300, -5, false, false},   {1e-300, INT32_MIN, false, false}, {60, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.framesAhead);
        Call("game_set_speed", {Num(c.speed), Num(0)});
        g_Rollback.waitUntil = 0;
        const int64_t before = Timing_Time();
        TimeSync19(c.framesAhead);
        EXPECT_EQ(g_Rollback.waitUntil > before, c.waits);
        EXPECT_EQ(g_Rollback.waitUntil == INT64_MAX, c.forever);
        if (c.speed == 60 && c.waits) {
            EXPECT_LE(g_Rollback.waitUntil, Timing_Time() + 100001);
        }
    }
    g_Rollback.waitUntil = 0;
}

}  // namespace
