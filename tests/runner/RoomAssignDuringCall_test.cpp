// room_assign run by game code in the middle of another built-in (a struct
// argument's valueOf): the built-in may hold the room the assignment
// replaces, as the layer built-ins hold their target room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "NativeMember.h"
#include "RoomGame.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"

namespace {

using AssignV = ds_test::V;

AssignV Check20Assets_Call(const char* name, std::vector<AssignV> args = {})
{
    return ds_test::Call(name, std::move(args));
}

// valueOf: room 1 becomes a copy of room 0, then the value 0.
void Check20Assets_AssignValueOf(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Check20Assets_Call("room_assign", {AssignV(1), AssignV(0)});
    RValue_SetReal(&result, 0);
}

AssignV Check20Assets_AssigningStruct()
{
    AssignV v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    TestStruct_PutNative(o, "valueOf", Check20Assets_AssignValueOf);
    return v;
}

struct Check20Assets_RoomAssign : roomtest::TwoRoomGameTest {
    void Load()
    {
        objtest::ObjectDef a("obj_a", -1, {}), b("obj_b", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}));
    }
    static std::vector<int32_t> RunningIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = g_RunRoom ? g_RunRoom->m_active.first : nullptr; i; i = i->m_roomNext) ids.push_back(i->m_id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// Each layer built-in finds the target room (a room's definition, not yet
// visited) and then converts its argument, whose valueOf assigns over that
// very room: the built-in goes on with the room it found, which must still
// be there. The assignment itself stands.
TEST_F(Check20Assets_RoomAssign, ALayerBuiltinWhoseArgumentAssignsOverItsTargetRoomGoesOn)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    const char* calls[] = {"layer_sprite_destroy", "layer_background_destroy", "layer_tile_destroy",
                           "layer_get_id_at_depth"};
    for (const char* name : calls) {
        SCOPED_TRACE(name);
        Check20Assets_Call("layer_set_target_room", {AssignV(1)});
        Check20Assets_Call(name, {Check20Assets_AssigningStruct()});
        Check20Assets_Call("layer_reset_target_room");
        EXPECT_STREQ(Room_GetName(1), "room1");
        ASSERT_NE(Room_Get(1), nullptr);
        EXPECT_EQ(Room_Get(1)->m_definition.size(), 2u);
    }
    // The room now starts as room 0 over again.
    Check20Assets_Call("room_goto", {AssignV(1)});
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(RunningIds(), (std::vector<int32_t>{100001, 100002}));
    // Assigned again between frames and restarted: still sound.
    Check20Assets_Call("room_assign", {AssignV(1), AssignV(0)});
    Check20Assets_Call("room_restart");
    Run_Frame();
    EXPECT_EQ(RunningIds(), (std::vector<int32_t>{100001, 100002}));
    EXPECT_EQ(consoles.error.m_text.find("Room instance"), std::string::npos) << consoles.error.m_text;
}

}  // namespace
