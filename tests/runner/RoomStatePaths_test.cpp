// Rooms that go and come, through the frame loop: the instances a room
// still holds when it is destroyed get their CleanUp event (version-2 data),
// with that room as the running room, and persistent rooms keep theirs until
// the game ends; a room start clears the ready-made effects, and the first
// room of a run the keyboard and mouse state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RoomGame.h"
#include "data/Header.h"
#include "input/IO_State.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "particles/Function_Particle.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Main.h"
#include "rooms/Layer.h"
#include "render/Graphics_Surface.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"

namespace {

using objtest::Log;

// "<id>" for each CleanUp, "<id> elsewhere" when the running room did not
// hold the instance then.
void CleanUpMark(CInstance* self, CInstance*)
{
    const bool here = g_RunRoom && (g_RunRoom->m_active.Contains(self) || g_RunRoom->m_inactive.Contains(self));
    Log().push_back(std::to_string(self->m_id) + (here ? "" : " elsewhere"));
}

struct RoomCleanUp : roomtest::TwoRoomGameTest {
    void TearDown() override
    {
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
        Surface_FreeAll();  // the application surface that the frames' draw made
    }
    // Object 0 "obj_keeper" is persistent; both have a CleanUp event. Room 0
    // holds 100001 (keeper) and 100002 (plain); the persistent room 1 holds
    // 100003 (plain).
    void Load(bool version2)
    {
        objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_CLEANUP, 0, CleanUpMark}});
        keeper.persistent = true;
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CLEANUP, 0, CleanUpMark}});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}, true));
        g_GameHeader.version2 = version2;
    }
    static void Frame(int32_t roomGoto = -1)
    {
        if (roomGoto >= 0) Command_RoomGoto(roomGoto);
        Run_Frame();
    }
};

}  // namespace

TEST_F(RoomCleanUp, InstancesOfARoomThatGoesAreCleanedUp)
{
    ASSERT_NO_FATAL_FAILURE(Load(true));
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    CInstance* asleep = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    CInstance* gone = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    const std::string asleepId = std::to_string(asleep->m_id), goneId = std::to_string(gone->m_id);
    asleep->Deactivate();
    Command_Destroy(gone);  // cleaned up here, once
    Frame();
    EXPECT_EQ(Log(), (std::vector<std::string>{goneId}));

    // Room 0 is not persistent: its active, then its deactivated instances;
    // the keeper travels on.
    Log().clear();
    Frame(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"100002", asleepId}));

    // Leaving the persistent room 1 cleans up nothing.
    Log().clear();
    Frame(0);
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_TRUE(Log().empty());

    // At the game's end the running room's instances (the persistent keeper
    // by the room end), then those of room 1, in their own room.
    Run_GameEndBuiltin(0);
    Frame();
    ASSERT_EQ(g_RunState.running, 0);
    Run_EndGame();
    EXPECT_EQ(Log(), (std::vector<std::string>{"100001", "100002", "100003"}));
}

TEST_F(RoomCleanUp, OlderDataHasNoCleanUpForARoomThatGoes)
{
    ASSERT_NO_FATAL_FAILURE(Load(false));
    Run_Start();
    Frame(1);
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_TRUE(Log().empty());
}

namespace {

// Version-2 data: the effects' particle systems live on layers.
struct RoomStartClears : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        TwoRoomGameTest::SetUp();
        Room_InstallHooks();
    }
    void TearDown() override
    {
        TwoRoomGameTest::TearDown();
        g_GameHeader.version2 = false;
        Surface_FreeAll();
        Particle_ResetAll();
        IO_Clear();
    }
};

}  // namespace

TEST_F(RoomStartClears, EffectsAtEveryRoomStartInputAtTheFirstRoomOfARun)
{
    ASSERT_NO_FATAL_FAILURE(LoadRooms({objtest::ObjectDef{"obj_a"}, objtest::ObjectDef{"obj_b"}}));
    g_GameHeader.version2 = true;
    Run_Start();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    Effect_Init();
    Effect_Create(g_EffectsAbove, EFFECT_SMOKE, 10, 10, 2, 0xFF);
    Effect_Create(g_EffectsBelow, EFFECT_SMOKE, 10, 10, 2, 0xFF);
    Run_Frame();
    ASSERT_GT(ParticleSystem_CountParticles(g_EffectsAbove), 0);
    ASSERT_GT(ParticleSystem_CountParticles(g_EffectsBelow), 0);
    Command_RoomGoto(1);
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsAbove), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(g_EffectsBelow), 0);

    // A key held through a room change stays held; through a restart it does not.
    IO_ResetKeyMap();
    IO_OnKeyDown(65, 0, false);
    Run_Frame();
    ASSERT_TRUE(IO_KeyDown(65));
    Command_RoomGoto(0);
    Run_Frame();
    EXPECT_TRUE(IO_KeyDown(65));
    Command_GameRestart();
    Run_Frame();
    ASSERT_EQ(g_RunState.roomIndex, 0);
    EXPECT_FALSE(IO_KeyDown(65));
    Run_Frame();
    EXPECT_FALSE(IO_KeyDown(65));
}
