// The frame wait of older data, paced by the running room's speed, in a game
// run by the runner on a virtual clock: the period of each room's speed, what
// a slow step leaves of the next wait, and a fractional speed.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_Room.h"
#include "runner/Run_State.h"

namespace {

constexpr EventRowKind kAudit30FramePacingEvents[] = {{EVENT_STEP, STEP_NORMAL}};
constexpr const char* kAudit30FramePacingObjects[] = {"obj_f30p"};

std::function<void()> g_audit30FramePacingStep;

void Audit30FramePacing_Event(CInstance*, CInstance*)
{
    if (g_audit30FramePacingStep) g_audit30FramePacingStep();
}

std::vector<std::string>& Audit30FramePacing_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kAudit30FramePacingObjects, kAudit30FramePacingEvents);
    return names;
}

// Room 0 at speed 30, room 1 at speed 50, each with one instance.
struct Audit30FramePacing : RunnerEventGameTest {
    void SetUp() override
    {
        g_audit30FramePacingStep = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("f30p"));
        PackGame g = EventGame_Make("Pacing", 320, 240, 2, Audit30FramePacing_RowNames());
        g.header.majorVersion = 1;
        EventGame_AddObjects(g, kAudit30FramePacingObjects, kAudit30FramePacingEvents);
        PackRoom slow = EventGame_Room("f30p_slow", 320, 240, {{10, 20, 0, 100001}});
        slow.speed = 30;
        PackRoom fast = EventGame_Room("f30p_fast", 320, 240, {{10, 20, 0, 100002}});
        fast.speed = 50;
        g.rooms = {slow, fast};
        ASSERT_NO_FATAL_FAILURE(
            WriteGame(g, EventRows_FillLink<Audit30FramePacing_RowNames, Audit30FramePacing_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_audit30FramePacingStep = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // The virtual time one frame takes.
    int64_t Frame()
    {
        const int64_t before = clock.now;
        EXPECT_TRUE(Run_Step());
        return clock.now - before;
    }
};

// Each frame waits out the running room's period; a slow step's frame is
// followed by one that does not wait; a speed of 0.7 passes the check, is
// stored as 0 and runs as 1 from the next frame; the next room's speed paces
// from the frame after the switch.
TEST_F(Audit30FramePacing, FramesWaitTheRoomsPeriod)
{
    Frame();  // the first frame's wait may be left to the present
    std::vector<int64_t> frames;
    for (int i = 0; i < 2; ++i) frames.push_back(Frame());
    bool slow = true;
    g_audit30FramePacingStep = [&slow, this] {
        if (slow) clock.now += 50000;
        slow = false;
    };
    for (int i = 0; i < 3; ++i) frames.push_back(Frame());
    RValue v = testval::Num(0.7);
    ASSERT_TRUE(Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("room_speed"), NO_ARRAY_INDEX, &v));
    EXPECT_EQ(g_RunRoom->m_speed, 0);
    frames.push_back(Frame());
    EXPECT_EQ(g_RunRoom->m_speed, 1);
    Command_RoomGoto(1);
    for (int i = 0; i < 3; ++i) frames.push_back(Frame());
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(frames, (std::vector<int64_t>{33333, 33333, 33333 + 50000, 0, 33333, 1000000, 1000000, 20000, 20000}));
}

}  // namespace
