// The frame clock a running game reads: delta_time and the first frame's
// wait when the first room takes a while to build.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

constexpr EventRowKind kCk34StepClkEvents[] = {{EVENT_CREATE, 0}, {EVENT_STEP, STEP_NORMAL}};
constexpr const char* kCk34StepClkObjects[] = {"obj_c34"};

std::function<void(int32_t, int32_t)> g_ck34StepClkAct;

void Ck34StepClk_Event(CInstance*, CInstance*)
{
    if (g_ck34StepClkAct) g_ck34StepClkAct(g_CurrentEventType, g_CurrentEventNumber);
}

std::vector<std::string>& Ck34StepClk_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk34StepClkObjects, kCk34StepClkEvents);
    return names;
}

struct Ck34StepClock : RunnerEventGameTest {
    void TearDown() override
    {
        g_ck34StepClkAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

// The first room's Create events take 10 ms: the first step still comes one
// frame period after the game entered its main loop, as every later one does,
// and its delta_time is that period.
TEST_F(Ck34StepClock, ASlowFirstRoomLeavesTheFirstFrameItsWholePeriod)
{
    std::vector<double> deltas;
    std::vector<int64_t> stepTimes;
    g_ck34StepClkAct = [this, &deltas, &stepTimes](int32_t type, int32_t) {
        if (type == EVENT_CREATE) clock.now += 10000;
        if (type != EVENT_STEP) return;
        deltas.push_back(EventGame_Variable("delta_time"));
        stepTimes.push_back(clock.now);
    };
    ASSERT_NO_FATAL_FAILURE(MakeFolder("c34"));
    PackGame g = EventGame_Make("Clock", 320, 240, 1, Ck34StepClk_RowNames());
    EventGame_AddObjects(g, kCk34StepClkObjects, kCk34StepClkEvents);
    // 45 frames a second match no 60 Hz display: every frame sleeps its period.
    g.header.gameSpeed = 45;
    g.rooms = {EventGame_Room("c34_room", 320, 240, {{10, 20, 0, 100001}})};
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck34StepClk_RowNames, Ck34StepClk_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    const int64_t entered = clock.now;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run_Step());
    ASSERT_EQ(deltas.size(), 3u);
    EXPECT_EQ(stepTimes[0] - entered, 22222);
    EXPECT_EQ(deltas, (std::vector<double>{22222, 22222, 22222}));
}

}  // namespace
