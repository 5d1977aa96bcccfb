// A two-room game run through the frame loop on a virtual clock: the event
// order of a game start, room changes with a persistent instance, restart and
// game end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "core/Code_Call.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Runner_Assets.h"
#include "ConsoleCapture.h"

namespace {

using objtest::Log;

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

int g_stepsBeforeNext = 3;
int g_stepCount = 0;
std::string g_plan;  // what the second room's step does: "restart" or "end"

void Ev(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }
void StepController(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (Run_RoomIndex == 0 && ++g_stepCount == g_stepsBeforeNext) Command_RoomGotoNext();
    if (Run_RoomIndex == 1) {
        if (g_plan == "restart") {
            g_plan = "end";
            g_stepCount = 0;
            Command_GameRestart();
        } else {
            Run_GameEndBuiltin(0);
        }
    }
}
void RoomCode(CInstance*, CInstance*) { Log().push_back("room0 creation code"); }

struct RoomGameTest : objtest::GameTest {
    VirtualClock clock;
    CompiledFunctionEntry roomRow{"txs_RoomCC_room0", reinterpret_cast<TCompiledFunction>(RoomCode), nullptr};
    CCode* roomCode = nullptr;

    void SetUp() override
    {
        objtest::GameTest::SetUp();
        delete room;  // the game makes its own rooms
        room = nullptr;
        Run_Room = nullptr;
        Run_SetFrameClock(&clock);
        g_stepCount = 0;
    }
    void TearDown() override
    {
        Run_EndGame();
        Room_InitAll();
        delete roomCode;
        Run_SetFrameClock(nullptr);
        g_GameHeader.roomOrder.clear();
        objtest::GameTest::TearDown();
    }
    void Load()
    {
        objtest::ObjectDef keeper("obj_keeper", -1,
                                  {{EVENT_PRECREATE, 0, Ev}, {EVENT_CREATE, 0, Ev}, {EVENT_OTHER, OTHER_GAME_START, Ev},
                                   {EVENT_OTHER, OTHER_ROOM_START, Ev}, {EVENT_OTHER, OTHER_ROOM_END, Ev},
                                   {EVENT_OTHER, OTHER_GAME_END, Ev}, {EVENT_STEP, 0, StepController}});
        keeper.persistent = true;
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Ev}, {EVENT_OTHER, OTHER_ROOM_START, Ev}});
        ASSERT_TRUE(objtest::LoadGame({keeper, plain}));
        // The rooms: written by the data-file writer, read by the "ROOM" reader.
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
        g.rooms = {r0, r1};
        static std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        g_GameHeader.roomOrder = {0, 1};
        g_GameHeader.version2 = false;  // pacing by room speed
        uint32_t body = 0;
        // Find the ROOM chunk and read it.
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t len;
            memcpy(&len, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, "ROOM", 4) == 0) {
                body = at + 8;
                ASSERT_TRUE(Room_LoadChunk(WadChunk{Wad_Tag("ROOM"), body, len, file.data() + body}));
                break;
            }
            at += 8 + len;
        }
        ASSERT_NE(body, 0u);
        ASSERT_EQ(Room_Count(), 2);
        roomCode = new CCode(0, 0);
        roomCode->m_row = &roomRow;
        Room_Get(0)->m_creationCode = roomCode;
        Run_SetInstanceIdCounter(100010);
    }
};

TEST_F(RoomGameTest, EventOrderRoomChangesRestartAndEnd)
{
    Load();
    g_plan = "restart";
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    std::vector<std::string> start = Log();
    std::vector<std::string> expectStart = {
        "obj_keeper:14:0:100001", "obj_keeper:0:0:100001", "obj_plain:0:0:100002",
        "obj_keeper:7:2:100001",  "room0 creation code",   "obj_keeper:7:4:100001",
        "obj_plain:7:4:100002"};
    EXPECT_EQ(start, expectStart);
    EXPECT_EQ(Room_GetName(Run_RoomIndex), std::string("room0"));

    Log().clear();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 50) {
        Run_Frame();
        ++frames;
    }
    EXPECT_EQ(g_RunState.running, 0);
    const std::vector<std::string>& log = Log();
    auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    // Three steps in room 0, then room_goto_next; the keeper travels, room 1's
    // instance is created; restart brings room 0 back with Game Start again.
    EXPECT_EQ(count("obj_keeper:7:5:100001"), 3);   // room end: next, restart, game end
    EXPECT_EQ(count("obj_keeper:7:3:100001"), 1);   // the restart's Game End (the final one comes with Run_EndGame)
    Run_EndGame();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("obj_keeper:7:3:100001")), 2);
    EXPECT_EQ(count("obj_plain:0:0:100003"), 2);
    EXPECT_EQ(count("obj_keeper:7:2:100001"), 1);   // the restarted run's Game Start
    EXPECT_EQ(count("obj_keeper:0:0:100001"), 1);   // created once per run, not on the room change
    EXPECT_EQ(count("room0 creation code"), 1);
    EXPECT_EQ(count("obj_keeper:3:0:100001"), 3 + 1 + 3 + 1);
    EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###0"), std::string::npos);
    EXPECT_EQ(g_ExitCode, 0);
}

TEST_F(RoomGameTest, UnknownRoomEndsTheGameWithoutNamingIt)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    // The report comes first: a script that catches it finds no pending
    // change naming a room that does not exist.
    EXPECT_THROW(Command_RoomGoto(7), ZBTXSException);
    EXPECT_EQ(RoomSwitchCode, -1);
    RoomSwitchCode = -100;
    Command_RoomGoto(1);
    EXPECT_EQ(RoomSwitchCode, -100);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game"), std::string::npos);
    RoomSwitchCode = -1;
}

TEST_F(RoomGameTest, FramesPaceAtTheRoomSpeedAndSpareTimeGoesToJobs)
{
    Load();
    g_stepsBeforeNext = 1000;
    Run_Start();
    clock.jobCost = 5000;
    clock.now += 1000;  // 1 ms spent since the frame start
    Run_Frame();
    ASSERT_EQ(clock.jobBudgets.size(), 1u);
    EXPECT_EQ(g_FrameState.targetRate, 30);
    EXPECT_EQ(clock.jobBudgets[0], 1000000 / 30 - 1000);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 1000000 / 30 - 1000 - 5000);
    // Back to back: 60 frames of 1/30 s span two seconds; fps counts 30.
    for (int i = 0; i < 60; ++i) Run_Frame();
    EXPECT_EQ(g_FrameState.fps, 30);
    g_stepsBeforeNext = 3;
    RoomSwitchCode = -1;
}

TEST(FrameBudget, ClampsToZeroAndOneSecond)
{
    EXPECT_EQ(Run_FrameBudget(0, 60), 16666);
    EXPECT_EQ(Run_FrameBudget(20000, 60), 0);
    EXPECT_EQ(Run_FrameBudget(-5000000, 60), 1000000);
    EXPECT_EQ(Run_FrameBudget(0, 0), 1000000);
}

}  // namespace
