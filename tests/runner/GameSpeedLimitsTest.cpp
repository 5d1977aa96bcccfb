// The frame loop and the clock built-ins as game code sets the game speed to
// values at and past the limits of a rate: NaN, infinity, 0, negative, huge.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "core/Error.h"
#include "data/Header.h"

namespace {

using testval::Num;

constexpr double kSpeedInf = std::numeric_limits<double>::infinity();
constexpr double kSpeedNaN = std::numeric_limits<double>::quiet_NaN();

struct Check20GameFns_Speed : runnerroom::RunnerRoomGameTest {
    static double Read(const char* name)
    {
        RValue r;
        RValue_InitUnset(&r);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &r);
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    static bool WriteRoomSpeed(double v)
    {
        RValue value;
        RValue_InitReal(&value, v);
        return Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("room_speed"), NO_ARRAY_INDEX, &value);
    }
    static double GetSpeed(int kind)
    {
        RValue r = CallBuiltin("game_get_speed", {Num(kind)});
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    static void SetSpeed(double v, int kind)
    {
        RValue r = CallBuiltin("game_set_speed", {Num(v), Num(kind)});
        RValue_Release(&r);
    }
};

}  // namespace

// NaN passed the "not positive" checks of both setters and of game_set_speed's
// "backwards" test: the speed became NaN, the frames ran unpaced and
// game_get_speed read 0, without a word. An infinite frame length (kind 1)
// converted to 0 frames a second and ran the game flat out. Each is refused
// now and the speed stays.
TEST_F(Check20GameFns_Speed, NotASpeedIsRefusedAndTheSpeedStays)
{
    struct Case {
        const char* what;
        double value;
        int kind;  // -1: written to room_speed
    };
    const Case cases[] = {
        {"room_speed = NaN", kSpeedNaN, -1},
        {"game_set_speed(NaN, fps)", kSpeedNaN, 0},
        {"game_set_speed(NaN, microseconds)", kSpeedNaN, 1},
        {"game_set_speed(infinity, microseconds)", kSpeedInf, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSpeed(60, 0);
        Step(2);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        bool stored = true;
        if (c.kind < 0) stored = WriteRoomSpeed(c.value);
        else SetSpeed(c.value, c.kind);
        const bool reported = g_ErrorFlag;
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        EXPECT_TRUE(reported);
        if (c.kind < 0) {
            EXPECT_FALSE(stored);
        }
        const int64_t before = clock.now;
        Step(3);
        EXPECT_EQ(clock.now - before, 3 * 16666) << "the frames keep their pace";
        EXPECT_EQ(GetSpeed(0), 60.0);
        EXPECT_EQ(Read("room_speed"), 60.0);
        EXPECT_EQ(Read("delta_time"), 16666.0);
    }
}

// A kind other than fps or microseconds changes nothing, NaN or not.
TEST_F(Check20GameFns_Speed, AnOtherKindIgnoresNaNWithoutAnError)
{
    SetSpeed(60, 0);
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    SetSpeed(kSpeedNaN, 2);
    const bool reported = g_ErrorFlag;
    g_ErrorSuppress = false;
    EXPECT_FALSE(reported);
    EXPECT_EQ(GetSpeed(0), 60.0);
}

// Speeds at the ends of the range run, never wait longer than the frame
// loop's longest budget and read back without NaN.
TEST_F(Check20GameFns_Speed, SpeedsAtTheLimitsRunAndReadBack)
{
    struct Case {
        double value;
        int kind;
        double fps;            // game_get_speed(0)
        int64_t frameWait;     // microseconds each frame waits
    };
    const Case cases[] = {
        {kSpeedInf, 0, kSpeedInf, 0},  {1e300, 0, 1e300, 0},   {1e-300, 1, 1e306, 0},
        {0, 1, 0, 0},                  {1e-300, 0, 1e-300, 1000000}, {1e300, 1, 1e-294, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " kind " << c.kind);
        SetSpeed(60, 0);
        Step(2);
        SetSpeed(c.value, c.kind);
        Step(1);
        const int64_t before = clock.now;
        Step(2);
        EXPECT_EQ(clock.now - before, 2 * c.frameWait);
        EXPECT_DOUBLE_EQ(GetSpeed(0), c.fps);
        for (const char* name : {"room_speed", "fps", "fps_real", "delta_time"})
            EXPECT_FALSE(std::isnan(Read(name))) << name;
    }
}
