// A saved game holds no physics world (a save is refused while a room has
// one): a world the game made after saving does not outlive the load. The
// rooms read back are as the save left them, their instances moved by their
// speeds again, the running room as well as a persistent room left behind.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "physics/Physics_World.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

double CallAt(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args), nullptr, nullptr);
    const double d = (r.kind & KIND_MASK) == VALUE_REF ? double(r.v32) : r.val;
    RValue_Release(&r);
    return d;
}

struct Check27Phys_LoadedWorld : runnerroom::RunnerRoomGameTest {
    Check27Phys_LoadedWorld()
    {
        PackObjectType mover;
        mover.name = "obj_mover27";
        objects = {mover};
    }
    void AdjustGame(PackGame& g) override
    {
        PackRoom second;
        second.name = "room_kept27";
        second.width = runnerroom::kRoomW;
        second.height = runnerroom::kRoomH;
        second.persistent = true;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    static void GoTo(int32_t room)
    {
        CallAt("room_goto", {testval::Num(room)});
        Step(2);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    // An instance moving right at 2 pixels a step; its id.
    static int32_t MakeMover()
    {
        const int32_t id = int32_t(CallAt("instance_create_depth", {testval::Num(50), testval::Num(50), testval::Num(0), testval::Num(0)}));
        CInstance* i = Instance_FindById(id);
        EXPECT_NE(i, nullptr);
        if (i) i->m_hspeed = 2;
        return id;
    }
    void Save(const char* file)
    {
        CallAt("game_save", {testval::Str(file)});
        ASSERT_EQ(std::string(consoles.error.Text()).find("could not be saved"), std::string::npos);
    }
    static void Load(const char* file)
    {
        CallAt("game_load", {testval::Str(file)});
        Step(1);
    }
    // How far the instance moves in three steps.
    static float Moved(int32_t id)
    {
        CInstance* i = Instance_FindById(id);
        if (i == nullptr) return -1;
        const float from = i->m_x;
        Step(3);
        i = Instance_FindById(id);
        return i ? i->m_x - from : -1;
    }
};

}  // namespace

TEST_F(Check27Phys_LoadedWorld, AWorldMadeAfterTheSaveGoesWithTheLoad)
{
    Step(1);
    const int32_t id = MakeMover();
    ASSERT_NO_FATAL_FAILURE(Save("before27.sav"));
    CallAt("physics_world_create", {testval::Num(0.1)});
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    EXPECT_EQ(Moved(id), 0) << "the world's step moves the instance, not its speed";

    Load("before27.sav");
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    EXPECT_FLOAT_EQ(Moved(id), 6);
    // The game can make a world again.
    CallAt("physics_world_create", {testval::Num(0.1)});
    EXPECT_NE(Physics_CurrentWorld(), nullptr);
}

TEST_F(Check27Phys_LoadedWorld, AKeptRoomsWorldMadeAfterTheSaveGoesWithTheLoad)
{
    Step(1);
    GoTo(1);
    const int32_t id = MakeMover();
    GoTo(0);
    ASSERT_NO_FATAL_FAILURE(Save("kept27.sav"));
    GoTo(1);
    CallAt("physics_world_create", {testval::Num(0.1)});
    ASSERT_NE(Physics_CurrentWorld(), nullptr);
    GoTo(0);

    Load("kept27.sav");
    ASSERT_NE(Run_GetRoom(1), nullptr);
    EXPECT_EQ(Run_GetRoom(1)->m_physicsWorld, nullptr);
    GoTo(1);
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    EXPECT_FLOAT_EQ(Moved(id), 6);
}
