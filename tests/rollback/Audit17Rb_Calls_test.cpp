// Player objects of a running sync test that game code changes into another
// object: each frame run again starts from the object the saved state had.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

// Drives a two-player sync test in which the frame's own code turns player 0's ship into a rock,
// with and without events. The fixture loads both objects and the layer "Instances"; the test then
// starts the game, lets four frames make the players, and sets s_audit17Update, which the runner's
// update step calls in each run of a frame. Matching checksums and a count of two changes show
// that the second run began from the ship again.
std::function<void()> s_audit17Update;
// Frames run before the test sets its lambda do nothing here; calling an empty std::function would
// throw.
void Audit17Rb_Update()
{
    if (s_audit17Update) s_audit17Update();
}

// Ship (object 0, the player object) and rock (1), both managed.
struct Audit17RbChange : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects{objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"}};
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
    }
    void TearDown() override
    {
        s_audit17Update = nullptr;
        g_RollbackRunnerSteps.update = nullptr;
        GameTest::TearDown();
    }
    static int32_t Count17(int32_t object)
    {
        RValue r = CallBuiltin("instance_number", {Num(object)});
        const int32_t n = static_cast<int32_t>(r.val);
        RValue_Release(&r);
        return n;
    }
};

TEST_F(Audit17RbChange, APlayerObjectChangedInAFrameIsChangedAgainWhenTheFrameRunsAgain)
{
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "with events" : "without events");
        rollback_test::ResetRollback();
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) Call("instance_destroy", {}, i);
        ConsoleCapture quiet;
        Call("rollback_define_player", {Num(0)});
        Call("rollback_create_game", {Num(2)});
        g_RollbackRunnerSteps.update = Audit17Rb_Update;
        for (int32_t f = 0; f < 4; ++f) Rollback_FrameHook();
        ASSERT_TRUE(g_Rollback.running);
        // Checked before the entry is indexed, so that the id read next belongs to an entry that
        // exists.
        ASSERT_EQ(g_Rollback.playerObjects.count(0), 1u);
        const int32_t first = g_Rollback.playerObjects[0];
        int32_t changes = 0;
        // Each run of the frame finds the ship it changes.
        s_audit17Update = [&] {
            // Looked up by id in each run rather than kept as a pointer. Once the object index is
            // 1 the later frames return here, so only a run that starts from the ship counts.
            CInstance* ship = Instance_FindById(first);
            if (ship == nullptr || ship->m_objectIndex != 0) return;
            ++changes;
            Call("instance_change", {Num(1), testval::Bool(events)}, ship);
        };
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < 4; ++f) Rollback_FrameHook();
        // No fatal assertion stands between the capture and this call: returning early would leave
        // stderr redirected for the tests that follow.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->Mismatches(), 0);
        // One change in the frame's first run and one when it runs again after the load.
        EXPECT_EQ(changes, 2);
        CInstance* changed = Instance_FindById(first);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->m_objectIndex, 1);
        // Both players began as ships, so one change leaves 2 - 1 = 1 ship and 1 rock.
        EXPECT_EQ(Count17(0), 1);
        EXPECT_EQ(Count17(1), 1);
        // The lambda refers to locals of this pass and must be gone before they are.
        s_audit17Update = nullptr;
        Call("rollback_leave_game", {});
        Rollback_FrameHook();
    }
}

}  // namespace
