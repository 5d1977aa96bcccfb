// A game left from the Clean Up event of an instance that a sync test's load
// removes: the frame the load was for is not run again, and the left game's
// frames are not reported as differing.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

namespace Ck42Rollback {

using namespace rollcheck;

// What the rock's Clean Up event and the ship's rollback event do.
std::function<void()> s_ck42LeaveCleanUp;
std::function<void()> s_ck42LeaveEvent;
// Updates run after the game was left, and whether it was.
int32_t s_ck42UpdatesAfterLeave = 0;
bool s_ck42Left = false;

// Each frame; frame 5 makes a rock, which the load of the frame before it
// takes away again (running its Clean Up event).
void Ck42LeaveUpdate()
{
    if (s_ck42Left) ++s_ck42UpdatesAfterLeave;
    if (g_Rollback.currentFrame == 5) Command_Create(1, 0, 0, 0, nullptr, nullptr);
}

struct Ck42RollbackLeave : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects{objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"},
                                                               objtest::ObjectDef{"loose"}};
        objects[1]->events.push_back({EVENT_CLEANUP, 0, [](CInstance*, CInstance*) {
                                          if (s_ck42LeaveCleanUp) s_ck42LeaveCleanUp();
                                      }});
        objects[0]->events.push_back({EVENT_OTHER, 78, [](CInstance*, CInstance*) {
                                          if (s_ck42LeaveEvent) s_ck42LeaveEvent();
                                      }});
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        s_ck42UpdatesAfterLeave = 0;
        s_ck42Left = false;
    }
    void TearDown() override
    {
        s_ck42LeaveCleanUp = nullptr;
        s_ck42LeaveEvent = nullptr;
        GameTest::TearDown();
    }
};

// Before, the frame ran again after the leave and the sync test reported
// the frame number and the checksum of that frame as not matching.
TEST_F(Ck42RollbackLeave, AGameLeftFromACleanUpOfALoadRunsNoFrameAgain)
{
    ConsoleCapture quiet;
    g_RollbackRunnerSteps.update = Ck42LeaveUpdate;
    ASSERT_EQ(Call("rollback_create_game", {testval::Num(2)}), "");
    s_ck42LeaveCleanUp = [] {
        if (s_ck42Left) return;
        s_ck42Left = true;
        EXPECT_EQ(Call("rollback_leave_game", {}), "");
    };
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < 12; ++f) Rollback_FrameHook();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s_ck42Left);
    EXPECT_EQ(s_ck42UpdatesAfterLeave, 0);
    EXPECT_EQ(err.find("does not match"), std::string::npos) << err.substr(0, 2000);
    EXPECT_EQ(g_RollbackSession, nullptr);
    EXPECT_FALSE(g_Rollback.createCalled);
}

// A game made anew in the step that left the last one is checked again.
TEST_F(Ck42RollbackLeave, AGameMadeAfterALeaveInTheSameStepRunsItsFramesTwice)
{
    ConsoleCapture quiet;
    ASSERT_EQ(Call("rollback_create_game", {testval::Num(2)}), "");
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    ASSERT_EQ(Call("rollback_leave_game", {}), "");
    ASSERT_EQ(Call("rollback_create_game", {testval::Num(2)}), "");
    int32_t updates = 0;
    static int32_t* s_updates = nullptr;
    s_updates = &updates;
    g_RollbackRunnerSteps.update = [] { ++*s_updates; };
    for (int32_t f = 0; f < 6; ++f) Rollback_FrameHook();
    ASSERT_TRUE(g_Rollback.running);
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    // Every frame after the first runs twice.
    EXPECT_GT(updates, 6);
    EXPECT_GT(sync->SyncState().frameCount, 2);
    g_RollbackRunnerSteps.update = nullptr;
}

// A game left from the preferences event of its first player gets no
// preferences events for the players after it. Before, each of them still
// reached the instances of the game that had been left.
TEST_F(Ck42RollbackLeave, AGameLeftFromAPreferencesEventOfItsCreationHearsNoMore)
{
    ConsoleCapture quiet;
    Create(0);
    ASSERT_EQ(Call("rollback_use_player_prefs", {testval::Num(3)}), "");
    int32_t events = 0;
    static int32_t* s_events = nullptr;
    s_events = &events;
    s_ck42LeaveEvent = [] {
        if (g_Rollback.eventId != ROLLBACK_EVENT_PREFERENCES) return;
        if (++*s_events == 1) {
            EXPECT_EQ(Call("rollback_leave_game", {}), "");
        }
    };
    ASSERT_EQ(Call("rollback_create_game", {testval::Num(3)}), "");
    EXPECT_EQ(events, 1);
    Rollback_FrameHook();
    EXPECT_EQ(g_RollbackSession, nullptr);
    // Without the leave every player hears of its preferences.
    events = 2;
    s_ck42LeaveEvent = [] {
        if (g_Rollback.eventId == ROLLBACK_EVENT_PREFERENCES) ++*s_events;
    };
    ASSERT_EQ(Call("rollback_use_player_prefs", {testval::Num(3)}), "");
    ASSERT_EQ(Call("rollback_create_game", {testval::Num(3)}), "");
    EXPECT_EQ(events, 5);
}

}  // namespace Ck42Rollback
