// The room speed of older data (no global game speed): what a script assigns
// to room_speed paces the frames of the running room.
#include "../objects/BuiltinVar_Support.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "data/Header.h"
#include "runner/Run_FrameClock.h"

using namespace objtest;

namespace {

struct StartCheckRoomSpeed : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"plain", -1, {}}}));
        Variable_GlobalReset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        g_GameHeader.version2 = false;
    }
    void TearDown() override
    {
        Function_Free();
        Variable_GlobalFree();
        g_ErrorSuppress = false;
        BuiltinVarTest::TearDown();
    }
};

// A speed past the room speeds an int32 holds is kept as the largest one, so
// the room runs flat out; truncation of the ordinary ones is kept.
TEST_F(StartCheckRoomSpeed, SpeedsPastTheRangeHoldAtTheLargest)
{
    struct Case {
        double value;
        int32_t speed;
    } cases[] = {{1e10, INT32_MAX}, {1e300, INT32_MAX}, {INFINITY, INT32_MAX}, {2147483647.5, INT32_MAX},
                 {59.9, 59}, {1.2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        room->m_speed = 30;
        EXPECT_TRUE(Set("room_speed", nullptr, c.value));
        EXPECT_EQ(room->m_speed, c.speed);
        EXPECT_EQ(Run_CurrentRate(), c.speed);
    }
}

}  // namespace
