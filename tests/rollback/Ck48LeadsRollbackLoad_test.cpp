// A saved frame whose state the game refuses to take back (it no longer reads
// back, or the memory for it was refused): the load is reported and counted
// as refused, and the ring's frame count stays with the frame the game is in.
#include <gtest/gtest.h>

#include <string>

#include "RollbackFakes.h"
#include "rollback/Rollback_Sync.h"

namespace Ck48LeadsRollbackLoad {

struct Ck48LeadsRefusingListener : rollback_test::FakeListener {
    bool refuse = false;
    bool LoadGameState(const uint8_t* state, int32_t length, const int32_t* list, int32_t listSize) override
    {
        if (refuse) {
            ++loads;
            return false;  // nothing of the state applied
        }
        return FakeListener::LoadGameState(state, length, list, listSize);
    }
};

TEST(Ck48LeadsRollbackLoad, AStateTheGameRefusesIsAFailedLoad)
{
    Ck48LeadsRefusingListener listener;
    Sync sync;
    Sync_Init(&sync, &listener, 8, 0, 0);
    Sync_SaveCurrentFrame(&sync);
    for (int32_t i = 0; i < 5; ++i) {
        listener.counter = 100 + i;
        Sync_IncrementFrame(&sync);
    }
    ASSERT_EQ(sync.frameCount, 5);

    listener.refuse = true;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool loaded = Sync_LoadFrame(&sync, 2);
    const std::string lines = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(listener.loads, 1);
    EXPECT_EQ(sync.refusedLoads, 1);
    EXPECT_EQ(sync.frameCount, 5);
    EXPECT_EQ(Sync_GetLastSavedFrame(&sync).frame, 5);
    EXPECT_EQ(listener.counter, 104);
    EXPECT_NE(lines.find("frame 2"), std::string::npos) << lines;

    // Taken back, the same frame loads as before.
    listener.refuse = false;
    ASSERT_TRUE(Sync_LoadFrame(&sync, 2));
    EXPECT_EQ(sync.frameCount, 2);
    EXPECT_EQ(listener.counter, 101);
    EXPECT_EQ(sync.refusedLoads, 1);
    Sync_Free(&sync);
}

}  // namespace Ck48LeadsRollbackLoad
