// The GPU state stack across game_restart in a game run by the runner: a
// game that popped more sets than it pushed still restarts from the render
// states the game was prepared with, as the gpu_get_* built-ins read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "render/Graphics_RenderState.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

void GpuStackRestart_Event(CInstance*, CInstance*) {}

constexpr EventRowKind kGpuStackEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kGpuStackObjects[] = {"obj_gpustack"};

std::vector<std::string>& GpuStackRestart_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kGpuStackObjects, kGpuStackEvents);
    return names;
}

// One 320 x 240 room of version-2 data holding one instance.
struct Check28Vtx_StackRestart : RunnerEventGameTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MakeFolder("gpustack"));
        PackGame g = EventGame_Make("GpuStack", 320, 240, 1, GpuStackRestart_RowNames());
        EventGame_AddObjects(g, kGpuStackObjects, kGpuStackEvents, nullptr);
        g.rooms = {EventGame_Room("gpustack_room", 320, 240, {{10, 20, 0, 100001}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<GpuStackRestart_RowNames, GpuStackRestart_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    static double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
};

// Pops past the bottom (one more than the game pushed, and one more again),
// then states of the ending game's own: the restarted run has none of them,
// and its stack has the bottom set under what it pushes.
TEST_F(Check28Vtx_StackRestart, ARestartAfterPoppingPastTheBottomStartsFromThePreparedStates)
{
    ASSERT_TRUE(Run_Step());
    const double blend = Real("gpu_get_blendenable"), zwrite = Real("gpu_get_zwriteenable");
    const double cull = Real("gpu_get_cullmode"), mode = Real("gpu_get_blendmode");
    const int32_t bottom = g_RenderStateManager.stackDepth;
    ASSERT_GE(bottom, 1);
    for (int32_t extraPops : {1, 2}) {
        SCOPED_TRACE(extraPops);
        for (int32_t i = 0; i < bottom - 1 + extraPops; ++i) Real("gpu_pop_state");
        Real("gpu_set_blendenable", {Num(blend == 0.0)});
        Real("gpu_set_zwriteenable", {Num(zwrite == 0.0)});
        Real("gpu_set_cullmode", {Num(2)});
        Real("gpu_set_blendmode", {Num(1)});
        Real("game_restart");
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Real("gpu_get_blendenable"), blend);
        EXPECT_EQ(Real("gpu_get_zwriteenable"), zwrite);
        EXPECT_EQ(Real("gpu_get_cullmode"), cull);
        EXPECT_EQ(Real("gpu_get_blendmode"), mode);
        EXPECT_EQ(g_RenderStateManager.stackDepth, bottom);
        // The restarted run pushes its own states and never pops them: the
        // next restart does not start from them either.
        Real("gpu_set_blendenable", {Num(blend == 0.0)});
        Real("gpu_set_cullmode", {Num(2)});
        Real("gpu_set_blendmode", {Num(1)});
        Real("gpu_push_state");
        Real("game_restart");
        ASSERT_TRUE(Run_Step());
        EXPECT_EQ(Real("gpu_get_blendenable"), blend);
        EXPECT_EQ(Real("gpu_get_cullmode"), cull);
        EXPECT_EQ(Real("gpu_get_blendmode"), mode);
        EXPECT_EQ(g_RenderStateManager.stackDepth, bottom);
    }
}

}  // namespace
