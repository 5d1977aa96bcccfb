// A room change asked for during a frame of a sync test.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "core/Room_Switch.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

int32_t s_roomNow = 0;
std::vector<std::string> s_log;

void RoomUpdate()
{
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if ((i->m_instanceFlags & INSTANCE_MANAGED) && !i->IsSkipped()) i->m_x += 1;
    // The request depends on the frame number alone, so a second run of frame 3 asks for the same
    // room as the first.
    if (g_Rollback.currentFrame == 3 && s_roomNow == 0) g_RoomSwitchCode = 1;
}

bool RoomSwitch()
{
    s_log.push_back("switch to " + std::to_string(g_RoomSwitchCode) + " at " + std::to_string(g_Rollback.currentFrame));
    // The walk reads m_roomNext from an instance it has just destroyed, so destroyed instances
    // must stay linked until RemoveDestroyedInstances runs after the loop.
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (!(i->m_instanceFlags & INSTANCE_PERSISTENT)) Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
    g_RunRoom->RemoveDestroyedInstances(true);
    s_roomNow = g_RoomSwitchCode;
    // Clearing the code marks the request as served; left at 1, it would still stand in the next
    // frame.
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
    return false;
}

using T = rollback_test::RollbackGameTest;

struct RollCheckRoom : GameTest {};

// The change is synced on its frame and made in the same advance, which then
// creates the player objects of the new room and performs a start event
// whose "first_start" is false; the frames after it run on, checked again.
TEST_F(RollCheckRoom, ARoomChangeInAFrameCreatesThePlayersAndStartsAgain)
{
    ConsoleCapture out;
    Layer_CreateInRoom(room, 0, "Instances");
    s_roomNow = 0;
    s_log.clear();
    g_RollbackRunnerSteps.update = RoomUpdate;
    g_RollbackRunnerSteps.roomSwitch = RoomSwitch;
    g_RollbackRunnerSteps.roomIndex = [] { return s_roomNow; };
    Call("rollback_define_player", {testval::Num(0)});
    Call("rollback_create_game", {testval::Num(2)});
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    // Copied rather than referenced, because the next hook replaces the entries with the new
    // room's players. The three hooks so far played frames 0 to 2, so the next one plays frame 3,
    // and the switch logs frame 4 because the frame has already advanced by then.
    const std::map<int32_t, int32_t> before = g_Rollback.playerObjects;
    Rollback_FrameHook();
    EXPECT_EQ(s_log, std::vector<std::string>{"switch to 1 at 4"});
    EXPECT_TRUE(Has(out.error.Text(), "Success sync_on_frame: 3, change room to 1.\n")) << out.error.Text();
    ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
    for (const auto& [player, id] : g_Rollback.playerObjects) {
        EXPECT_NE(id, before.at(player)) << player;
        CInstance* i = Instance_FindById(id);
        ASSERT_NE(i, nullptr) << player;
        EXPECT_FALSE(i->IsSkipped()) << player;
        EXPECT_EQ(T::Member(i, "player_id")->val, player);
    }
    ASSERT_EQ(KindOf(&g_Rollback.eventParam), VALUE_STRUCT);
    EXPECT_EQ(g_Rollback.eventId, 0);
    EXPECT_EQ(RValue_ToBool(g_Rollback.eventParam.pObj->FindValue("first_start")), false);
    EXPECT_EQ(RValue_ToBool(g_Rollback.eventParam.pObj->FindValue("late_join")), false);
    for (int32_t f = 0; f < 6; ++f) Rollback_FrameHook();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("does not match"), std::string::npos) << err;
    EXPECT_EQ(g_Rollback.currentFrame, 10);
    // Six more frames, each checked by the sync test, must not repeat the switch.
    EXPECT_EQ(s_log.size(), 1u);
}

}  // namespace
