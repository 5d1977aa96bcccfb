// Debug mode turns on the reports of what Box2D would stop on: a particle
// group of a polygon without points is reported in a game whose options.ini
// asks for debug mode and refused silently in one without it. (The -debug
// switch sets the same mode; it counts only without a data.win beside the
// runner, which this game has.)
#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "physics/Physics_World.h"

namespace {

using testval::Num;

// Whether making a group of an empty polygon raised a (suppressed) report.
bool EmptyPolygonGroupReports()
{
    RValue r = CallBuiltin("physics_world_create", {Num(0.1)});
    RValue_Release(&r);
    EXPECT_NE(Physics_CurrentWorld(), nullptr);
    std::vector<RValue> begin;
    for (int k = 0; k < 12; ++k) begin.push_back(Num(k == 10 ? 1 : 0));
    r = CallBuiltin("physics_particle_group_begin", std::move(begin));
    RValue_Release(&r);
    r = CallBuiltin("physics_particle_group_polygon", {Num(0)});
    RValue_Release(&r);
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    r = CallBuiltin("physics_particle_group_end", {});
    RValue_Release(&r);
    const bool reported = g_ErrorFlag;
    g_ErrorSuppress = suppress;
    g_ErrorFlag = false;
    return reported;
}

struct DebugSwitchOn : runnerroom::RunnerRoomGameTest {
    DebugSwitchOn()
    {
        projectName = "PhysicsDebug";
        optionsIni = "[DEFAULT]\nDebug=1\n";
    }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        Physics_RemoveAssertHandler();
    }
};

struct DebugSwitchOff : runnerroom::RunnerRoomGameTest {
    DebugSwitchOff() { projectName = "PhysicsPlain"; }
};

TEST_F(DebugSwitchOn, BoxAssertsAreReported) { EXPECT_TRUE(EmptyPolygonGroupReports()); }

TEST_F(DebugSwitchOff, BoxAssertsAreRefusedSilently) { EXPECT_FALSE(EmptyPolygonGroupReports()); }

}  // namespace
