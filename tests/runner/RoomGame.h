// A two-room game for the runner tests: object types from the object tests'
// game, plus a second writer-built file that carries the rooms ("ROOM") and
// the game-end code ("GMEN"), read back by their own readers. Frames run on a
// virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "core/Code_Call.h"
#include "core/GC.h"
#include "data/Game_Lists.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "runner/Run_Frame.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_Startup.h"

namespace roomtest {

struct VirtualClock : FrameClock {
    int64_t now = 1000;
    std::vector<int64_t> sleeps, jobBudgets;
    int64_t jobCost = 0;
    int64_t Now() override { return now; }
    void Sleep(int64_t us) override
    {
        sleeps.push_back(us);
        now += us;
    }
    int64_t RunJobs(int64_t budget) override
    {
        jobBudgets.push_back(budget);
        int64_t used = jobCost < budget ? jobCost : budget;
        now += used;
        return budget - used;
    }
};

// Hands the chunk with this tag to its reader; false when the file has none
// or the reader refuses it.
inline bool ReadChunk(const std::vector<uint8_t>& file, const char* tag, bool (*reader)(const WadChunk&))
{
    for (uint32_t at = 8; at + 8 <= file.size();) {
        uint32_t len;
        memcpy(&len, file.data() + at + 4, 4);
        if (memcmp(file.data() + at, tag, 4) == 0) {
            const uint32_t body = at + 8;
            return reader(WadChunk{Wad_Tag(tag), body, len, file.data() + body});
        }
        at += 8 + len;
    }
    return false;
}

// The running game is made by the test: no room of the object tests' fixture,
// the collector's roots as the start-up makes them, frames on a virtual clock.
struct TwoRoomGameTest : objtest::GameTest {
    VirtualClock clock;
    CCode* roomCode = nullptr;

    void SetUp() override
    {
        objtest::GameTest::SetUp();
        delete room;  // the game makes its own rooms
        room = nullptr;
        g_RunRoom = nullptr;
        Run_SetFrameClock(&clock);
        // They outlive the test (the instance prototype is rooted in them).
        if (g_pGCRootContainer == nullptr) GC_CreateGlobalRoots(0, false);
        GC_AddRoot(Instance_GetPrototype());
        GC_SetTargetFrameTime(100);
    }
    void TearDown() override
    {
        Run_EndGame();
        // A drawn frame made the application surface; the next runner start
        // makes a fresh render record and would drop the table unfreed.
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        Room_InitAll();
        GameLists_Clear();
        delete roomCode;
        Run_SetFrameClock(nullptr);
        g_GameHeader.roomOrder.clear();
        objtest::GameTest::TearDown();
    }

    // Loads the objects and two rooms: room 0 ("room0", speed 30) holds
    // instances 100001 of object 0 at (10,20) and 100002 of object 1; room 1
    // ("room1") holds 100003 of object 1. The "GMEN" chunk lists gameEndCode.
    void LoadRooms(const std::vector<std::optional<objtest::ObjectDef>>& objects, bool room1Persistent = false,
                   const std::vector<uint32_t>& gameEndCode = {})
    {
        ASSERT_TRUE(objtest::LoadGame(objects));
        PackGame g;
        g.header.bytecodeVersion = 17;
        g.header.roomOrder = {0, 1};
        PackRoom r0;
        r0.name = "room0";
        r0.speed = 30;
        r0.instances = {{10, 20, 0, 100001}, {0, 0, 1, 100002}};
        PackRoom r1;
        r1.name = "room1";
        r1.instances = {{0, 0, 1, 100003}};
        r1.persistent = room1Persistent;
        g.rooms = {r0, r1};
        g.gameEndCode = gameEndCode;
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        g_GameHeader.version2 = false;  // pacing by room speed
        ASSERT_TRUE(ReadChunk(file, "ROOM", Room_LoadChunk));
        ASSERT_TRUE(ReadChunk(file, "GMEN", GMEN_Load));
        ASSERT_EQ(Room_Count(), 2);
        Command_SetInstanceIdCounter(100010);
    }
};

}  // namespace roomtest
