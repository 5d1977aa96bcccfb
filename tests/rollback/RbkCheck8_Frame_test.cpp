// A room change (or a game restart) that a draw event of a running sync test
// asks for is made by the runner after the frame: the session syncs on it as
// on one a frame makes, so no state of the room before is loaded into the
// new one, and the next frame creates the player objects of the new room.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "core/Room_Switch.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

int32_t s_rbk8Room = 0;
int32_t s_rbk8Asked = ROOM_SWITCH_NONE;

struct RbkCheck8Frame : GameTest {
    static int32_t Managed()
    {
        int32_t n = 0;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_instanceFlags & INSTANCE_MANAGED) ++n;
        return n;
    }
    // What the runner does after the frame: the room's instances go, the
    // next room (or the restarted game's first) has none yet.
    static void RunnerSwitchesRoom()
    {
        ASSERT_EQ(g_RoomSwitchCode, s_rbk8Asked);
        EmptyRoom();
        s_rbk8Room = s_rbk8Asked == ROOM_SWITCH_RESTART ? 0 : s_rbk8Asked;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    static void EmptyRoom()
    {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        g_RunRoom->RemoveDestroyedInstances(true);
    }
};

TEST_F(RbkCheck8Frame, ARoomChangeAskedForInADrawIsSyncedAndGetsItsPlayers)
{
    using namespace testval;
    for (const int32_t code : {1, ROOM_SWITCH_RESTART}) {
        SCOPED_TRACE(code);
        rollback_test::ResetRollback();
        EmptyRoom();
        ConsoleCapture out;
        Layer_CreateInRoom(room, 0, "Instances");
        s_rbk8Room = 3;
        s_rbk8Asked = code;
        g_RollbackRunnerSteps.roomIndex = [] { return s_rbk8Room; };
        g_RollbackRunnerSteps.update = [] {
            for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
                if ((i->m_instanceFlags & INSTANCE_MANAGED) && !i->IsSkipped()) i->m_x += 1;
        };
        Call("rollback_define_player", {Num(0)});
        Call("rollback_create_game", {Num(2)});
        Create(1);  // a rock of the first room
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < 5; ++f) Rollback_FrameHook();
        ASSERT_EQ(Managed(), 3);
        g_RollbackRunnerSteps.draw = [] { g_RoomSwitchCode = s_rbk8Asked; };
        Rollback_FrameHook();
        g_RollbackRunnerSteps.draw = nullptr;
        EXPECT_TRUE(Has(out.error.Text(), "Success sync_on_frame: 6, change room to " + std::to_string(code) + ".\n"))
            << out.error.Text();
        RunnerSwitchesRoom();
        for (int32_t f = 0; f < 6; ++f) Rollback_FrameHook();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(Has(err, "does not match")) << err;
        EXPECT_EQ(Managed(), 2) << "the player objects of the new room, no rock of the room before";
        ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
        for (const auto& [player, id] : g_Rollback.playerObjects) EXPECT_NE(Instance_FindById(id), nullptr) << player;
        ASSERT_EQ(KindOf(&g_Rollback.eventParam), VALUE_STRUCT);
        EXPECT_FALSE(RValue_ToBool(g_Rollback.eventParam.pObj->FindValue("first_start")));
        EXPECT_EQ(g_Rollback.currentFrame, 12);
    }
}

}  // namespace
