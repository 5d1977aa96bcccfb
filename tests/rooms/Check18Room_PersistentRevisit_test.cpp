// A persistent room left and entered again, run by the runner on the
// off-screen driver: what its layers do on the second visit is what they did
// on the first.
#include <gtest/gtest.h>

#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "runner/Run_State.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

int32_t s_check18RevisitScriptRuns = 0;

void Check18Revisit_CountRun(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    ++s_check18RevisitScriptRuns;
    RValue_SetReal(&r, 0);
}

struct Check18RoomPersistentRevisit : RunnerRoomGameTest {
    Check18RoomPersistentRevisit() { projectName = "Revisit18"; }
    void AdjustGame(PackGame& g) override
    {
        g.rooms[0]->persistent = true;
        PackRoom second;
        second.name = "room_revisit_two";
        second.width = kRoomW;
        second.height = kRoomH;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    static void Check18Revisit_Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // How often the layer script runs in one step.
    static int32_t Check18Revisit_RunsInAStep()
    {
        s_check18RevisitScriptRuns = 0;
        Step(1);
        return s_check18RevisitScriptRuns;
    }
};

}  // namespace

// A layer's begin script runs in every draw pass of a step (the Pre-Draw,
// Post-Draw and GUI passes too, where game code checks event_number). The
// instance layer scripts run on went at the first room end and nothing made
// it again when the room came back: with no instance drawing in those
// passes, their walk over the layers was skipped and the script ran only in
// the Draw pass.
TEST_F(Check18RoomPersistentRevisit, ALayerScriptRunsInTheSameDrawPassesAfterTheRoomComesBack)
{
    Step(2);
    RValue method;
    method.kind = VALUE_STRUCT;
    method.flags = 0;
    method.pObj = JS_NewBuiltinFunction(Check18Revisit_CountRun, 0, false);
    Check18Revisit_Call("layer_create", {Num(0), Str("Scripted")});
    Check18Revisit_Call("layer_script_begin", {Str("Scripted"), method});
    const int32_t first = Check18Revisit_RunsInAStep();
    ASSERT_GT(first, 1) << "the script runs in more passes than the Draw pass";

    Check18Revisit_Call("room_goto", {Num(1)});
    Step(2);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    Check18Revisit_Call("room_goto", {Num(0)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Check18Revisit_RunsInAStep(), first);
}
