// A save that the ring loads an earlier state over right after sets every
// number and fixed part to the earlier state's, changed or not: a unit that
// only changed an alarm and its alpha, one that changed nothing and one that
// moved all end as the load leaves them (their members' flags too, which
// game code's writes leave other than a load sets them), and a save that
// cannot be patched after them sets each back to what it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RollbackGame.h"
#include "TestValues.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;

namespace {

struct RbSpeed18SetEveryPartTest : RollbackGameTest {
    Sync sync{};
    std::vector<CInstance*> units;

    void SetUp() override
    {
        RollbackGameTest::SetUp();
        ResetRollback();
        g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
        for (int32_t k = 0; k < 3; ++k) {
            CInstance* i = Create(0, static_cast<float>(10 * k), 0);
            SetNumber(i, "hp", 100 + k);
            units.push_back(i);
        }
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    }
    void TearDown() override
    {
        Sync_Free(&sync);
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    // The first unit sets an alarm and its alpha without moving (and its hp
    // to what it was), the second changes nothing, the third moves and loses
    // hp; hp is written with the flags a fresh number has.
    void Step(int32_t alarm)
    {
        units[0]->m_alarms[0] = alarm;
        units[0]->m_imageAlpha = 1.0f / static_cast<float>(alarm);
        units[0]->AddReal("hp", units[0]->FindValue("hp")->val, 0);
        units[2]->m_x += 3;
        units[2]->AddReal("hp", units[2]->FindValue("hp")->val - 1, 0);
    }
    void ExpectLoadedFlags(const char* when) const
    {
        for (CInstance* i : units) EXPECT_EQ(i->FindValue("hp")->flags, uint32_t{PROP_DEFAULT}) << when;
    }
    std::vector<std::string> Held() const
    {
        std::vector<std::string> out;
        for (CInstance* i : units) {
            const RValue* hp = i->FindValue("hp");
            out.push_back(std::to_string(i->m_x) + "," + std::to_string(i->m_alarms[0]) + "," +
                          std::to_string(i->m_imageAlpha) + ",hp=" +
                          (KindOf(hp) == VALUE_STRING ? std::string(RValue_GetText(hp)) : std::to_string(hp->val)));
        }
        return out;
    }
    // Frame 0 saved whole, frame 1 patched, frame 2 run: frame 1's values.
    std::vector<std::string> ToFrameTwo()
    {
        Sync_SaveCurrentFrame(&sync);
        Step(2);
        Sync_IncrementFrame(&sync);
        const std::vector<std::string> one = Held();
        Step(4);
        return one;
    }
};

TEST_F(RbSpeed18SetEveryPartTest, EveryPartIsSetToTheStateLoadedAfter)
{
    const std::vector<std::string> one = ToFrameTwo();
    const std::vector<std::string> two = Held();
    ASSERT_NE(one, two);
    Sync_IncrementFrameBeforeLoad(&sync, 1);
    EXPECT_EQ(Held(), one) << "set as the save wrote";
    ASSERT_TRUE(Sync_LoadFrame(&sync, 1, true));
    EXPECT_EQ(Held(), one);
    ExpectLoadedFlags("frame 1 loaded");
    ASSERT_TRUE(Sync_LoadFrame(&sync, 2));
    EXPECT_EQ(Held(), two) << "the state saved is the room's before the save set it";
}

// The last unit's hp turned to a text stops the patch there, after the parts
// before it were set: each goes back, changed or not.
TEST_F(RbSpeed18SetEveryPartTest, APatchThatStopsSetsEveryPartBack)
{
    const std::vector<std::string> one = ToFrameTwo();
    Put(units.back(), "hp", testval::Str("gone"));
    const std::vector<std::string> two = Held();
    Sync_IncrementFrameBeforeLoad(&sync, 1);
    EXPECT_EQ(Held(), two) << "set back";
    ASSERT_TRUE(Sync_LoadFrame(&sync, 1, true));
    EXPECT_EQ(Held(), one);
    ExpectLoadedFlags("frame 1 loaded");
    ASSERT_TRUE(Sync_LoadFrame(&sync, 2));
    EXPECT_EQ(Held(), two);
}

}  // namespace
