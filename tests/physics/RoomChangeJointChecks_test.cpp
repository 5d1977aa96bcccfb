// Joints of a running game across room changes: a persistent instance joined
// to the room's own instances (and a gear over those joints) leaves for a room
// without a world and comes back, with the first room kept or made anew. The
// joints whose bodies go are gone by id, the others stay, and the bodies the
// game binds again step in their new rooms; a restart ends them all.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_Object.h"
#include "physics/Physics_World.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

double CallNumber(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self, self);
    // An instance comes back as a reference holding its id.
    const double d = (r.kind & KIND_MASK) == VALUE_REF ? double(r.v32) : r.val;
    RValue_Release(&r);
    return d;
}

struct Check23Phys_RoomChange : runnerroom::RunnerRoomGameTest {
    bool keptRoom = false;  // the first room persistent

    Check23Phys_RoomChange()
    {
        PackObjectType keep;
        keep.name = "obj_keep23";
        keep.persistent = true;
        PackObjectType stay;
        stay.name = "obj_stay23";
        objects = {keep, stay};
    }
    void AdjustGame(PackGame& g) override
    {
        g.rooms[0]->persistent = keptRoom;
        PackRoom second;
        second.name = "room_second23";
        second.width = runnerroom::kRoomW;
        second.height = runnerroom::kRoomH;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    static CInstance* Make(int32_t object, double x, double y)
    {
        return Instance_FindById(int32_t(CallNumber("instance_create_depth", {Num(x), Num(y), Num(0), Num(object)})));
    }
    // A dynamic 8 x 8 box bound to the instance; the fixture id.
    static double Bind(CInstance* i)
    {
        const double f = CallNumber("physics_fixture_create", {});
        CallNumber("physics_fixture_set_box_shape", {Num(f), Num(4), Num(4)});
        CallNumber("physics_fixture_set_density", {Num(f), Num(1)});
        const double id = CallNumber("physics_fixture_bind", {Num(f), Num(i->m_id)}, i);
        CallNumber("physics_fixture_delete", {Num(f)});
        return id;
    }
    static int32_t Hinge(CInstance* a, CInstance* b)
    {
        return int32_t(CallNumber("physics_joint_revolute_create",
                                  {Num(a->m_id), Num(b->m_id), Num(b->m_x), Num(b->m_y), Num(0), Num(0), Num(0),
                                   Num(0), Num(0), Num(0), Num(0)}));
    }
    static void GoTo(int32_t room)
    {
        CallNumber("room_goto", {Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }

    void Play()
    {
        Step(1);
        CallNumber("physics_world_create", {Num(0.1)});
        ASSERT_NE(Physics_CurrentWorld(), nullptr);
        CInstance* keep = Make(0, 100, 100);
        CInstance* stay = Make(1, 140, 100);
        CInstance* stay2 = Make(1, 180, 100);
        ASSERT_TRUE(keep && stay && stay2);
        const int32_t keepId = keep->m_id;
        for (CInstance* i : {keep, stay, stay2}) ASSERT_EQ(Bind(i), 0);
        const int32_t toKeep = Hinge(keep, stay), between = Hinge(stay, stay2);
        const int32_t gear = int32_t(
            CallNumber("physics_joint_gear_create", {Num(keep->m_id), Num(stay2->m_id), Num(toKeep), Num(between), Num(1)}));
        ASSERT_GT(toKeep, 0);
        ASSERT_GT(between, 0);
        ASSERT_GT(gear, 0);
        Step(3);

        // A room without a world: the carried instance has no body; its joint
        // and the gear over it are gone, the first room's own joint stays while
        // that room is kept.
        GoTo(1);
        keep = Instance_FindById(keepId);
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(Physics_ObjectOf(keep), nullptr);
        EXPECT_EQ(PhysicsJoint_Find(toKeep), nullptr);
        EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
        EXPECT_EQ(PhysicsJoint_Find(between) != nullptr, keptRoom);
        EXPECT_EQ(ReportedScriptError([&] { CallNumber("physics_joint_get_value", {Num(toKeep), Num(0)}); }),
                  "A joint does not exist");

        // A world made here: the carried instance joined to one of this room.
        CallNumber("physics_world_create", {Num(0.1)});
        CInstance* here = Make(1, 60, 60);
        ASSERT_EQ(Bind(keep), 0);
        ASSERT_EQ(Bind(here), 0);
        const int32_t second = Hinge(keep, here);
        EXPECT_GT(second, gear);
        Step(3);

        // Back: the carried instance's body of the second room goes with it.
        GoTo(0);
        keep = Instance_FindById(keepId);
        ASSERT_NE(keep, nullptr);
        EXPECT_EQ(PhysicsJoint_Find(second), nullptr);
        if (keptRoom) {
            ASSERT_NE(Physics_CurrentWorld(), nullptr);
        } else {
            EXPECT_EQ(Physics_CurrentWorld(), nullptr);
            CallNumber("physics_world_create", {Num(0.1)});
        }
        ASSERT_EQ(Physics_ObjectOf(keep), nullptr);
        ASSERT_EQ(Bind(keep), 0);
        CInstance* other = Make(1, 100, 140);
        ASSERT_EQ(Bind(other), 0);
        const int32_t third = Hinge(keep, other);
        EXPECT_GT(third, second);
        Step(3);
        GoTo(1);
        Step(2);

        // A restart ends every room with its world: the joints go, and the
        // restarted game's numbers go on from the ended game's.
        CallNumber("game_restart", {});
        Step(3);
        ASSERT_EQ(g_RunState.roomIndex, 0);
        EXPECT_EQ(PhysicsJoint_Find(third), nullptr);
        EXPECT_EQ(PhysicsJoint_Find(between), nullptr);
        CallNumber("physics_world_create", {Num(0.1)});
        CInstance* a = Make(1, 40, 40);
        CInstance* b = Make(1, 80, 40);
        ASSERT_EQ(Bind(a), 0);
        ASSERT_EQ(Bind(b), 0);
        EXPECT_GT(Hinge(a, b), third);
        Step(3);
    }
};

struct Check23Phys_RoomChangeKept : Check23Phys_RoomChange {
    Check23Phys_RoomChangeKept() { keptRoom = true; }
};

}  // namespace

TEST_F(Check23Phys_RoomChange, JointsOfARoomMadeAnewGoWithItsBodies) { Play(); }

TEST_F(Check23Phys_RoomChangeKept, JointsOfAKeptRoomStayWhileTheirBodiesDo) { Play(); }
