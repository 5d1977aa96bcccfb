// A save that the ring loads an earlier state over right after sets the
// room's values to that state's as it writes (the load then sets only the
// rest, such as the fixed part of an instance on a time line): the room ends
// as the load alone would leave it, the state saved is the room's before, a
// save that cannot be patched sets the room back first, and an earlier state
// that fails its checksum is neither set nor loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "RollbackGame.h"
#include "TestValues.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;

namespace {

struct RbSpeed15SetEarlierTest : RollbackGameTest {
    Sync sync{};
    std::vector<CInstance*> units;

    void SetUp() override
    {
        RollbackGameTest::SetUp();
        ResetRollback();
        // Only the sync test's saves take the notes a load over them reads.
        g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
        for (int32_t k = 0; k < 4; ++k) {
            CInstance* i = Create(k % 2, static_cast<float>(10 * k), 0);
            SetNumber(i, "hp", 100 + k);
            SetNumber(i, "t", 0);
            units.push_back(i);
        }
        // One unit runs a time line.
        units[1]->SetTimelineSpeed(1);
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    }
    void TearDown() override
    {
        Sync_Free(&sync);
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    // A frame of the game: each unit moves, loses hp on every other one,
    // and counts its frames.
    void Frame()
    {
        for (size_t k = 0; k < units.size(); ++k) {
            CInstance* i = units[k];
            i->m_x += 1 + static_cast<float>(k);
            i->m_y += 0.5f;
            if (k % 2 == 0) SetNumber(i, "hp", i->FindValue("hp")->val - 1);
            SetNumber(i, "t", i->FindValue("t")->val + 1);
            if (i->m_pathTimeline) i->SetTimelinePosition(i->m_pathTimeline->timelinePosition + 2);
        }
    }
    // What the units hold: position and members, as text.
    std::vector<std::string> Values() const
    {
        std::vector<std::string> out;
        for (CInstance* i : units) {
            std::string v = std::to_string(i->m_x) + "," + std::to_string(i->m_y);
            if (i->m_pathTimeline) v += ",line=" + std::to_string(i->m_pathTimeline->timelinePosition);
            for (const char* name : {"hp", "t"}) {
                RValue* m = i->FindValue(name);
                v += std::string(",") + name + "=";
                if (m == nullptr) v += "none";
                else if (KindOf(m) == VALUE_STRING) v += RValue_GetText(m);
                else v += std::to_string(m->val);
            }
            out.push_back(v);
        }
        return out;
    }
    // Frames 0 and 1 saved (the first a whole save that makes the plan, the
    // second a patch of it), frame 2 run: frame 1's values.
    std::vector<std::string> RunToFrameTwo()
    {
        Sync_SaveCurrentFrame(&sync);
        Frame();
        Sync_IncrementFrame(&sync);
        const std::vector<std::string> one = Values();
        Frame();
        return one;
    }
};

TEST_F(RbSpeed15SetEarlierTest, TheSaveSetsTheRoomToTheStateLoadedAfterIt)
{
    const std::vector<std::string> one = RunToFrameTwo();
    const std::vector<std::string> two = Values();
    ASSERT_NE(one, two);
    Sync_IncrementFrameBeforeLoad(&sync, 1);
    // Set as the save wrote, the units off the time line whole.
    std::vector<std::string> set = Values(), off = one;
    set.erase(set.begin() + 1);
    off.erase(off.begin() + 1);
    EXPECT_EQ(set, off);
    ASSERT_TRUE(Sync_LoadFrame(&sync, 1, true));
    EXPECT_EQ(Values(), one);
    EXPECT_EQ(sync.refusedLoads, 0);
    // The state saved is the room's as it was before the save set it.
    ASSERT_TRUE(Sync_LoadFrame(&sync, 2));
    EXPECT_EQ(Values(), two);
}

// The last unit's hp turned to a text: the patch stops there, after the
// units before it were set to frame 1's values; they are set back before the
// whole save writes the room, which the load then takes back to frame 1.
TEST_F(RbSpeed15SetEarlierTest, ASaveThatCannotBePatchedSetsTheRoomBackFirst)
{
    const std::vector<std::string> one = RunToFrameTwo();
    Put(units.back(), "hp", testval::Str("gone"));
    const std::vector<std::string> two = Values();
    Sync_IncrementFrameBeforeLoad(&sync, 1);
    EXPECT_EQ(Values(), two) << "set back";
    ASSERT_TRUE(Sync_LoadFrame(&sync, 1, true));
    EXPECT_EQ(Values(), one);
    ASSERT_TRUE(Sync_LoadFrame(&sync, 2));
    EXPECT_EQ(Values(), two);
}

// Frame 1's bytes changed in the ring after they were saved: the save does
// not set the room to them, and the load refuses them with nothing loaded.
TEST_F(RbSpeed15SetEarlierTest, AnEarlierStateThatFailsItsChecksumIsNeitherSetNorLoaded)
{
    RunToFrameTwo();
    const std::vector<std::string> two = Values();
    const SavedFrame& slot = sync.ring[1];
    ASSERT_EQ(slot.frame, 1);
    ASSERT_GT(slot.stateSize, 40);
    slot.state[slot.stateSize / 2] ^= 0x5A;
    ConsoleCapture out;
    Sync_IncrementFrameBeforeLoad(&sync, 1);
    EXPECT_EQ(Values(), two);
    EXPECT_FALSE(Sync_LoadFrame(&sync, 1, true));
    EXPECT_EQ(sync.refusedLoads, 1);
    EXPECT_EQ(Values(), two) << "nothing loaded";
    const std::string said = out.error.Text();
    EXPECT_NE(said.find("no longer matches its checksum"), std::string::npos) << said;
}

}  // namespace
