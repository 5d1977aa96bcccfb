// Room starts whose events change rooms or destroy the room's placed
// instances, and a persistent room entered from a Room Start, run by the
// runner on a two-room game (room 1 persistent).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../runner/RoomGame.h"
#include "ConsoleCapture.h"
#include "runner/Run_State.h"

namespace {

int s_check23Visits = 0, s_check23Creates = 0, s_check23Bounces = 0;

void Check23Room_Log(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }

// Room 0's keeper sends the game to room 1 from its Room Start, three times.
void Check23Room_StartGoesToOne(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (g_RunState.roomIndex == 0 && s_check23Visits++ < 3) Command_RoomGoto(1);
}
// An instance of room 1 sends the game back from its step.
void Check23Room_StepGoesBack(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (g_RunState.roomIndex == 1) Command_RoomGoto(0);
}
// The first placed instance's Create destroys the second before its Create.
void Check23Room_CreateDestroysOther(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (CInstance* victim = Instance_FindById(100002)) Command_Destroy(victim);
}
// Create asks for room 1 (the first two times) and destroys its instance.
void Check23Room_CreateGoesAndDies(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (s_check23Creates++ < 2) Command_RoomGoto(1);
    Command_Destroy(self);
}
// Room Start asks for the other room, six times in all.
void Check23Room_StartBounces(CInstance* self, CInstance* other)
{
    objtest::LogEvent(self, other);
    if (s_check23Bounces++ < 6) Command_RoomGoto(g_RunState.roomIndex == 0 ? 1 : 0);
}

struct Check23RoomStart : roomtest::TwoRoomGameTest {
    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        s_check23Visits = s_check23Creates = s_check23Bounces = 0;
    }
    static int Count(const std::string& line)
    {
        const auto& log = objtest::Log();
        return int(std::count(log.begin(), log.end(), line));
    }
    static void Run(int frames)
    {
        Run_Start();
        for (int f = 0; f < frames && g_RunState.running == 1; ++f) Run_Frame();
    }
    static int32_t RoomOneInstances()
    {
        CRoom* one = Run_GetRoom(1);
        return one ? one->m_active.count : -1;
    }
};

}  // namespace

// Room 1 entered again and again from room 0's Room Start: its instance is
// made and gets Create once, and it is the only one the room holds.
TEST_F(Check23RoomStart, APersistentRoomEnteredFromRoomStartKeepsItsOneInstance)
{
    objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_OTHER, OTHER_ROOM_START, Check23Room_StartGoesToOne}});
    objtest::ObjectDef plain("obj_plain", -1,
                             {{EVENT_CREATE, 0, Check23Room_Log}, {EVENT_STEP, 0, Check23Room_StepGoesBack}});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}, true));
    ConsoleCapture consoles;
    Run(20);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 1);
    EXPECT_EQ(Count("obj_plain:3:0:100003"), 3);  // one step on each of three visits
    EXPECT_EQ(Count("obj_plain:0:0:100002"), 4);  // room 0 is made again each time
    EXPECT_EQ(RoomOneInstances(), 1);
}

// A Create that destroys a placed instance whose Create has not run: that
// instance gets its Destroy and never its Create or Room Start.
TEST_F(Check23RoomStart, ACreateThatDestroysALaterPlacedInstance)
{
    objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_CREATE, 0, Check23Room_CreateDestroysOther}});
    objtest::ObjectDef plain("obj_plain", -1,
                             {{EVENT_CREATE, 0, Check23Room_Log}, {EVENT_DESTROY, 0, Check23Room_Log},
                              {EVENT_OTHER, OTHER_ROOM_START, Check23Room_Log}});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}));
    Run(3);
    EXPECT_EQ(Count("obj_plain:1:0:100002"), 1);
    EXPECT_EQ(Count("obj_plain:0:0:100002"), 0);
    EXPECT_EQ(Count("obj_plain:7:4:100002"), 0);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_EQ(g_RunRoom->m_active.count, 1);  // the keeper
}

// A Create that asks for another room and destroys its own instance: the
// instance is gone when room 0 comes back and room 1 keeps one instance.
TEST_F(Check23RoomStart, ACreateThatChangesRoomAndDestroysItself)
{
    objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_CREATE, 0, Check23Room_CreateGoesAndDies}});
    objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Check23Room_Log},
                                               {EVENT_STEP, 0, Check23Room_StepGoesBack}});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}, true));
    Run(8);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count("obj_keeper:0:0:100001"), 3);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 1);
    EXPECT_EQ(RoomOneInstances(), 1);
}

// Room Starts in both rooms asking for the other: the game bounces through
// them and settles in room 0 with each room's instances once.
TEST_F(Check23RoomStart, RoomStartsBouncingThroughAPersistentRoom)
{
    objtest::ObjectDef keeper("obj_keeper", -1, {{EVENT_OTHER, OTHER_ROOM_START, Check23Room_StartBounces}});
    objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Check23Room_Log},
                                               {EVENT_OTHER, OTHER_ROOM_START, Check23Room_StartBounces}});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}, true));
    Run(12);
    EXPECT_EQ(g_RunState.roomIndex, 0);
    EXPECT_EQ(Count("obj_plain:0:0:100003"), 1);
    EXPECT_EQ(Count("obj_plain:7:4:100003"), 3);
    EXPECT_EQ(RoomOneInstances(), 1);
    EXPECT_EQ(g_RunRoom->m_active.count, 2);
}
