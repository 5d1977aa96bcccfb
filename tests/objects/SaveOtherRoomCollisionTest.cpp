// Saving the game writes the instances of every room, those of a persistent
// room the game has left too. Their boxes are brought up to date for the
// record, but they stay out of the running room's collision tree: no query
// of the running room meets an instance of another room.
#include "ObjCheck.h"
#include "SavedRoomGame.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "objects/CollisionTree.h"
#include "runner/Run_Room.h"
#include "runner/Run_SaveGame.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { ACTOR = 0, BLOCK = 1 };

// Set by the test: the block of the persistent room moves there in its Step
// and the game goes back to room 0 in the same step, so that its box is out
// of date when the room is left.
bool s_moveAndLeave = false;

void BlockStep(CInstance* self, CInstance*)
{
    if (!s_moveAndLeave || g_RunState.roomIndex != 1) return;
    s_moveAndLeave = false;
    self->SetSpriteIndex(objcheck::SPRITE_BOX);
    self->SetPosition(200, 200);
    Command_RoomGoto(0);
}

std::vector<int32_t> s_met;
void ActorMeets(CInstance*, CInstance* other) { s_met.push_back(other ? other->m_id : -1); }

struct Check23Obj_SaveOtherRoom : objcheck::SavedRoomGameTest {
    void SetUp() override
    {
        objcheck::SavedRoomGameTest::SetUp();
        s_moveAndLeave = false;
        ObjectDef actor{"actor", -1, {{EVENT_COLLISION, BLOCK, ActorMeets}}};
        ObjectDef block{"block", -1, {{EVENT_STEP, STEP_NORMAL, BlockStep}}};
        block.solid = true;
        ASSERT_NO_FATAL_FAILURE(StartRooms({actor, block}, true));
    }
    void TearDown() override
    {
        s_moveAndLeave = false;
        objcheck::SavedRoomGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check23Obj_SaveOtherRoom, InstancesOfAPersistentRoomLeftStayOutOfTheRunningRoomsCollisions)
{
    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    s_moveAndLeave = true;
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    CRoom* left = Run_RoomSlots()[1];
    ASSERT_NE(left, nullptr);
    CInstance* far = left->m_active.first;
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->m_id, 100003);
    ASSERT_TRUE(far->m_instanceFlags & INSTANCE_BBOX_DIRTY);

    // The actor stands where the block of room 1 was left: nothing there in room 0.
    CInstance* actor = Instance_FindById(100001);
    ASSERT_NE(actor, nullptr);
    actor->SetSpriteIndex(objcheck::SPRITE_BOX);
    actor->SetPosition(200, 200);
    s_met.clear();
    Run_Frame();
    EXPECT_EQ(s_met, std::vector<int32_t>{});

    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(index));
    // The record has the moved box; room 0's collisions and queries still
    // meet nothing of room 1.
    EXPECT_FALSE(far->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_EQ(far->m_bboxLeft, 192.0f);
    actor->SetPosition(201, 200);
    Run_Frame();
    EXPECT_EQ(s_met, std::vector<int32_t>{});
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(200), Num(200), Num(-3), Num(0), Num(1)}, actor), -4);

    // Back in room 1 the block is met where it was left.
    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(objcheck::Hit("collision_point", {Num(200), Num(200), Num(BLOCK), Num(0), Num(0)}, far), 100003);
}
