// A sync test over the runner's frames in which a managed instance holds
// another one as a struct value (as "owner = self" gives) and that one is
// destroyed: the frames after its removal run the same way twice.
#include <gtest/gtest.h>

#include <string>

#include "RunnerSyncGame.h"
#include "TestValues.h"

using testval::Num;

namespace {

enum : int32_t { kHolderController, kHeldRock };

// Frame 3: the controller keeps the rock in a member, as an instance value
// and inside a struct; frame 5: the rock is destroyed.
void HolderStep(CInstance* self, CInstance*)
{
    RValue* n = self->FindValue("n");
    self->AddReal("n", (n ? n->val : 0) + 1, PROP_DEFAULT);
    CInstance* rock = Instance_FindById(100002);
    if (g_Rollback.currentFrame == 3 && rock) {
        RValue held;
        RValue_InitUndefined(&held);
        held.kind = VALUE_STRUCT;
        held.pObj = rock;
        self->AddRValue("owner", &held, PROP_DEFAULT);
        RValue box;
        RValue_InitUndefined(&box);
        RValue_SetNewStruct(&box)->AddRValue("who", &held, PROP_DEFAULT);
        self->AddRValue("box", &box, PROP_DEFAULT);
        RValue_Release(&box);
    }
    if (g_Rollback.currentFrame == 5 && rock) CallBuiltin("instance_destroy", {}, rock);
}

using Check24RbGoneInstance = rollback_test::RunnerSyncTest;

// The first run after the removal saved the member as the gone instance's id,
// the run after a load (which finds no instance under it) as undefined: the
// sync test reported every such frame.
TEST_F(Check24RbGoneInstance, AValueHoldingARemovedInstanceSavesAsTheLoadReadsIt)
{
    objtest::ObjectDef controller("obj_holder", -1, {{EVENT_STEP, 0, HolderStep}});
    objtest::ObjectDef rock("obj_held");
    ASSERT_NO_FATAL_FAILURE(LoadRooms({controller, rock}));
    ASSERT_NO_FATAL_FAILURE(StartManaged(kHolderController, kHeldRock));
    CallBuiltin("rollback_create_game", {Num(2)});
    ASSERT_NO_FATAL_FAILURE(ExpectFramesRunTheSame(12));
    EXPECT_GE(g_Rollback.currentFrame, 10);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
}

}  // namespace
