// The pause event through the frame loop: a request is seen by os_is_paused
// in the next frame only, with its two console lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "core/Builtin_Names.h"
#include "input/IO_PauseEvent.h"
#include "runner/Run_Frame.h"

namespace {

struct PauseEventTest : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        PauseEvent_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        Function_Free();
        PauseEvent_Reset();
        roomtest::TwoRoomGameTest::TearDown();
    }
    static double Paused()
    {
        RValue r = CallBuiltin("os_is_paused", {});
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
};

TEST_F(PauseEventTest, RequestIsActiveForExactlyOneFrame)
{
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, a}));
    Run_Start();
    ConsoleCapture consoles;
    Run_Frame();
    EXPECT_EQ(Paused(), 0);
    PauseEvent_Register();
    EXPECT_EQ(Paused(), 0);  // seen from the next input step on
    std::vector<double> seen;
    for (int f = 0; f < 3; ++f) {
        Run_Frame();
        seen.push_back(Paused());
    }
    EXPECT_EQ(seen, (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(std::string(consoles.error.Text()),
              "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

}  // namespace
