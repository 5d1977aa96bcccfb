// A rewind to a state written after the instance ids ran out and started
// again: the ids handed out since the state go back to be handed out again,
// and the instances made from then on still pass over every id a live
// instance holds (one made before the ids started again).
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "RollCheck.h"
#include "objects/Command_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"

using namespace rollcheck;

namespace Ck48LeadsRollbackIds {

// The first id the count hands out after it starts again.
constexpr int32_t kCk48LeadsFirstAgain = 100001;

struct Ck48LeadsRollbackIds : StateTest {
    int32_t ck48IdsBefore = 0;
    void SetUp() override
    {
        StateTest::SetUp();
        ck48IdsBefore = g_InstanceIdCounter;
    }
    void TearDown() override
    {
        rollback_test::ResetRollback();
        Command_SetInstanceIdCounter(ck48IdsBefore);
        StateTest::TearDown();
    }
};

TEST_F(Ck48LeadsRollbackIds, ARewindAfterTheIdsStartedAgainHandsOutNoLiveId)
{
    ConsoleCapture quiet;  // the line of the ids running out
    Rollback_EnsureInputDefinition();
    Rollback_SetupInputs(2);
    // An instance made long before, a few ids above where the count starts again.
    g_InstanceIdCounter = kCk48LeadsFirstAgain + 3;
    CInstance* old = Create(0);
    ASSERT_EQ(old->m_id, kCk48LeadsFirstAgain + 4);
    g_InstanceIdCounter = INT32_MAX;
    CInstance* again = Create(0);
    ASSERT_EQ(again->m_id, kCk48LeadsFirstAgain);

    uint8_t* state = nullptr;
    int32_t* list = nullptr;
    int32_t length = 0, listSize = 0;
    ASSERT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &list, &listSize));
    CInstance* later = Create(0);
    EXPECT_EQ(later->m_id, kCk48LeadsFirstAgain + 1);
    ASSERT_TRUE(Rollback_Listener()->LoadGameState(state, length, list, listSize));
    // The frame run again makes its instance under the id the first run gave.
    EXPECT_EQ(g_InstanceIdCounter, kCk48LeadsFirstAgain);

    std::vector<int32_t> made;
    for (int32_t k = 0; k < 6; ++k) {
        CInstance* i = Create(0);
        made.push_back(i->m_id);
        EXPECT_NE(i->m_id, old->m_id) << k;
        EXPECT_EQ(Instance_FindById(i->m_id), i) << i->m_id;
    }
    EXPECT_EQ(made.front(), kCk48LeadsFirstAgain + 1);
    EXPECT_EQ(Instance_FindById(old->m_id), old);
    Rollback_Listener()->FreeBuffer(state);
    Rollback_Listener()->FreeBuffer(list);
}

}  // namespace Ck48LeadsRollbackIds
