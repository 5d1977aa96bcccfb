// A saved game whose draw-step counter stands at the top of its range (a
// long-running or damaged save): after the load the frames go on drawing and
// the counter starts again from zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Builtins.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "runner/Run_Frame.h"
#include "scene/Graphics_Camera.h"

namespace {

using testval::Num;

struct Check26Save_StepCounter : SaveRoomGameTest {
    void SetUp() override
    {
        SaveRoomGameTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

}  // namespace

TEST_F(Check26Save_StepCounter, ALoadAtTheLastCountGoesOnFromZero)
{
    objtest::ObjectDef a("obj_a", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a}, true));
    Run_Start();
    Run_Frame();
    const double buffer = Call("buffer_create", {Num(64), Num(1), Num(1)});
    g_DrawStepCounter = std::numeric_limits<int32_t>::max();
    Call("game_save_buffer", {Num(buffer)});
    g_DrawStepCounter = 5;
    Call("game_load_buffer", {Num(buffer)});
    Run_Frame();  // the load, then the frame's draw
    EXPECT_EQ(g_DrawStepCounter, 0);
    Run_Frame();
    EXPECT_EQ(g_DrawStepCounter, 1);
    Call("buffer_delete", {Num(buffer)});
}
