// Player objects of a running sync test that game code changes into another
// object: each frame run again starts from the object the saved state had.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

// Repeats a player object's change from ship to rock under a two-player sync test, this time with
// the active lists updated after each frame and with a case that deactivates the changed object at
// once. s_check17Update carries the test's lambda into the runner's update step, where both runs
// of a frame call it. Each case clears the room, starts a game, runs four frames to make the
// players and four more with the lambda set, then reactivates everything to compare the objects
// and their counts.
std::function<void()> s_check17Update;
void Check17Rb_Update()
{
    // The first four frames of each case come here with no lambda set and change nothing.
    if (s_check17Update) s_check17Update();
}

// Ship (object 0, the player object) and rock (1), both managed.
struct Check17RbChange : GameTest {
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
        // A failed assertion leaves the test body before it clears the lambda, which would then
        // still refer to locals that no longer exist.
        s_check17Update = nullptr;
        g_RollbackRunnerSteps.update = nullptr;
        GameTest::TearDown();
    }
    // The result is copied into n before the RValue is released.
    static int32_t Count17(int32_t object)
    {
        RValue r = CallBuiltin("instance_number", {Num(object)});
        const int32_t n = static_cast<int32_t>(r.val);
        RValue_Release(&r);
        return n;
    }
};

// The runner brings the instance lists up to date after each frame; a player
// object may also be deactivated right after its change.
TEST_F(Check17RbChange, APlayerObjectChangedInAFrameIsChangedAgainWhenTheFrameRunsAgain)
{
    struct Case {
        const char* name;
        bool events, deactivate;
    };
    const Case cases[] = {{"without events", false, false},
                          {"with events", true, false},
                          {"deactivated after", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rollback_test::ResetRollback();
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) Call("instance_destroy", {}, i);
        // Takes the instances destroyed above out of the room before the new game makes its
        // players, so the counts at the end of a case see only this case's objects.
        room->RemoveDestroyedInstances(false);
        ConsoleCapture quiet;
        Call("rollback_define_player", {Num(0)});
        Call("rollback_create_game", {Num(2)});
        g_RollbackRunnerSteps.update = Check17Rb_Update;
        // Keeps the order of hook first, lists second, so that each frame starts with lists that
        // show the changes and deactivations of the frame before.
        auto frames = [](int32_t n) {
            for (int32_t f = 0; f < n; ++f) {
                Rollback_FrameHook();
                UpdateActiveLists();
            }
        };
        frames(4);
        ASSERT_TRUE(g_Rollback.running);
        ASSERT_EQ(g_Rollback.playerObjects.count(0), 1u);
        const int32_t first = g_Rollback.playerObjects[0];
        int32_t changes = 0;
        // Each run of the frame finds the ship it changes.
        s_check17Update = [&] {
            CInstance* ship = Instance_FindById(first);
            // In the deactivated case the second run gets past this test only if the load has
            // undone both the new object index and the deactivation left by the first run.
            if (ship == nullptr || ship->m_objectIndex != 0 || (ship->m_instanceFlags & INSTANCE_DEACTIVATED)) return;
            ++changes;
            Call("instance_change", {Num(1), testval::Bool(c.events)}, ship);
            // Names the one instance by its id, so the other player's ship stays active.
            if (c.deactivate) Call("instance_deactivate_object", {Num(first)});
        };
        testing::internal::CaptureStderr();
        frames(4);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        // The cast gives null for a backend of another kind, so this also proves that the game was
        // started as a sync test.
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->Mismatches(), 0);
        // The two runs of a single frame; the frames after it find object 1 and return early.
        EXPECT_EQ(changes, 2);
        s_check17Update = nullptr;
        // Brings the deactivated object back before the lookup and the counts, so that all three
        // cases can expect the same one ship and one rock.
        Call("instance_activate_all", {});
        UpdateActiveLists();
        CInstance* changed = Instance_FindById(first);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->m_objectIndex, 1);
        EXPECT_EQ(Count17(0), 1);
        EXPECT_EQ(Count17(1), 1);
        Call("rollback_leave_game", {});
        Rollback_FrameHook();
    }
}

}  // namespace
