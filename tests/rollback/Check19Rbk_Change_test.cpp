// A managed instance that a frame changes into another object: the frame run
// again after a load walks the object's instances in the order the first run
// walked them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

std::function<void()> s_check19ChangeUpdate;
void Check19Rbk_ChangeUpdate()
{
    if (s_check19ChangeUpdate) s_check19ChangeUpdate();
}

struct Check19RbkChange : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_check19ChangeUpdate = nullptr;
        GameTest::TearDown();
    }
    // The ids instance_find gives for the object, in order.
    static std::string Found19(int32_t object)
    {
        std::string ids;
        for (int32_t k = 0;; ++k) {
            RValue id = CallBuiltin("instance_find", {Num(object), Num(k)});
            const bool found = KindOf(&id) == VALUE_REF;
            if (found) ids += std::to_string(static_cast<int32_t>(id.v64 & 0xFFFFFFFF)) + " ";
            RValue_Release(&id);
            if (!found) return ids;
        }
    }
};

// Each frame notes the order of the ships; frame 3 changes the first ship
// found into a rock. The frame's second run found the changed ship last and
// changed the other one: the runs no longer agreed.
TEST_F(Check19RbkChange, TheFrameRunAgainFindsTheShipsInTheFirstRunsOrder)
{
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "with events" : "without events");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) Call("instance_destroy", {}, i);
        room->RemoveDestroyedInstances(false);
        UpdateActiveLists();
        const int32_t first = Create(0)->m_id;
        Create(0);
        Create(1);
        std::vector<std::pair<int64_t, std::string>> seen;
        s_check19ChangeUpdate = [&] {
            seen.push_back({g_Rollback.currentFrame, Found19(0)});
            if (g_Rollback.currentFrame != 3) return;
            RValue id = CallBuiltin("instance_find", {Num(0), Num(0)});
            CInstance* ship = Instance_FindById(static_cast<int32_t>(id.v64 & 0xFFFFFFFF));
            RValue_Release(&id);
            if (ship) Call("instance_change", {Num(1), testval::Bool(events)}, ship);
        };
        ConsoleCapture quiet;
        Call("rollback_create_game", {Num(1)});
        g_RollbackRunnerSteps.update = Check19Rbk_ChangeUpdate;
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < 6; ++f) {
            Rollback_FrameHook();
            UpdateActiveLists();
        }
        const std::string err = testing::internal::GetCapturedStderr();
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(sync->Mismatches(), 0) << err;
        // Both runs of every frame saw the same ships in the same order.
        for (size_t k = 1; k < seen.size(); ++k) {
            if (seen[k].first != seen[k - 1].first) continue;
            EXPECT_EQ(seen[k].second, seen[k - 1].second) << "frame " << seen[k].first;
        }
        CInstance* changed = Instance_FindById(first);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->m_objectIndex, 1);
        s_check19ChangeUpdate = nullptr;
        Call("rollback_leave_game", {});
        Rollback_FrameHook();
    }
}

// A peer loads a state saved before a change that the end of its step has
// carried out: the ship changed back takes its place before the other ship
// again, not after it.
TEST_F(Check19RbkChange, AShipChangedBackByALoadTakesItsPlaceAmongTheShips)
{
    Rollback_EnsureInputDefinition();
    Rollback_SetupInputs(2);
    CInstance* first = Create(0);
    Create(0);
    Create(1);
    UpdateActiveLists();
    uint8_t* state = nullptr;
    int32_t* ids = nullptr;
    int32_t length = 0, listSize = 0;
    ASSERT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &ids, &listSize));
    const std::string ships = Found19(0), rocks = Found19(1);
    Call("instance_change", {Num(1), testval::Bool(false)}, first);
    UpdateActiveLists();
    ASSERT_NE(Found19(0), ships);
    ConsoleCapture quiet;
    EXPECT_TRUE(Rollback_Listener()->LoadGameState(state, length, ids, listSize));
    UpdateActiveLists();
    EXPECT_EQ(first->m_objectIndex, 0);
    EXPECT_EQ(Found19(0), ships);
    EXPECT_EQ(Found19(1), rocks);
    Rollback_Listener()->FreeBuffer(state);
    Rollback_Listener()->FreeBuffer(ids);
}

}  // namespace
