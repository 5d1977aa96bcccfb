// A member left unset when a state was planned and set since makes the next
// save a whole one: the patch, the comparison with an earlier state and a save
// that sets the room to the state loaded after it all find it, wherever the
// member lies (before or after the numbers of its instance, on the first or
// the last instance, in a struct a member holds), and a save that set the
// room already sets it back before writing it whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RollbackGame.h"
#include "TestValues.h"
#include "objects/Function_Instance.h"
#include "rollback/Rollback_Session.h"
#include "rollback/Rollback_Stream.h"
#include "rollback/Rollback_Sync.h"

using namespace rollback_test;

namespace {

struct Check27Rb2UnsetMemberTest : RollbackGameTest {
    Sync sync{};
    std::vector<CInstance*> units;

    void SetUp() override
    {
        RollbackGameTest::SetUp();
        ResetRollback();
        g_Rollback.sessionType = ROLLBACK_SYNC_TEST;
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
    }
    void TearDown() override
    {
        Sync_Free(&sync);
        ResetRollback();
        RollbackGameTest::TearDown();
    }
    static void Unset(ZBObjectBase* o, const char* name)
    {
        RValue unset;
        RValue_InitUnset(&unset);
        SetValue(o, name, unset);
    }
    // Three units with numbers on both sides of an unset member ("aa" sorts
    // among the first names, "zz" among the last) and a struct holding one.
    void Build()
    {
        for (int32_t k = 0; k < 3; ++k) {
            CInstance* i = Create(0, static_cast<float>(10 * k), 0);
            Unset(i, "aa_later");
            SetNumber(i, "hp", 100 + k);
            SetNumber(i, "t", 0);
            Unset(i, "zz_later");
            ZBObjectBase* s = NewStruct(i, "s");
            SetNumber(s, "n", k);
            Unset(s, "later");
            units.push_back(i);
        }
    }
    void Frame()
    {
        for (CInstance* i : units) {
            i->m_x += 1;
            SetNumber(i, "t", i->FindValue("t")->val + 1);
        }
    }
    std::vector<std::string> Values() const
    {
        std::vector<std::string> out;
        for (CInstance* i : units) {
            std::string v = std::to_string(i->m_x);
            for (const char* name : {"hp", "t", "aa_later", "zz_later"}) {
                RValue* m = i->FindValue(name);
                v += std::string(",") + name + "=" +
                     (m == nullptr || m->kind == VALUE_UNSET ? "unset" : std::to_string(m->val));
            }
            out.push_back(v);
        }
        return out;
    }
};

struct UnsetCase {
    const char* what;
    size_t unit;
    const char* member;  // of the unit, or of its struct when inner
    bool inner;
};
const UnsetCase kUnsetCases[] = {
    {"first unit, before its numbers", 0, "aa_later", false},
    {"first unit, after its numbers", 0, "zz_later", false},
    {"last unit, after its numbers", 2, "zz_later", false},
    {"last unit's struct", 2, "later", true},
};

// The patch and the comparison with the state of the plan both refuse a
// room in which a planned unset member was set.
TEST_F(Check27Rb2UnsetMemberTest, APatchAndAComparisonRefuseAMemberSetSince)
{
    for (const UnsetCase& c : kUnsetCases) {
        Build();
        RollbackWriter whole;
        std::vector<int32_t> list;
        int32_t count = 0;
        ASSERT_TRUE(Rollback_SerialiseInstances(whole, &list, &count, true)) << c.what;
        const uint32_t plan = Rollback_LastBlockPlan();
        ASSERT_NE(plan, 0u) << c.what;
        std::vector<int32_t> ids = list;
        auto match = [&] {
            return Rollback_InstancesMatch(plan, whole.Data(), whole.Size(), 0, ids.data(),
                                           static_cast<int32_t>(ids.size() * 4));
        };
        EXPECT_EQ(match(), whole.Size()) << c.what << ": nothing changed";
        ZBObjectBase* o = c.inner ? units[c.unit]->FindValue("s")->pObj : units[c.unit];
        SetNumber(o, c.member, 1);
        EXPECT_EQ(match(), 0u) << c.what;
        RollbackWriter patch;
        EXPECT_FALSE(Rollback_PatchInstances(patch, &list, &count, true)) << c.what;
        EXPECT_EQ(patch.Size(), 0u) << c.what;
        for (CInstance* i : units) Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        room->RemoveDestroyedInstances(false);
        units.clear();
    }
}

// The sync test's save sets the room to the state it loads next as it
// writes; when an unset member turns out set, the room is set back, the
// state written whole is the room's, and the load then takes it back to the
// earlier one.
TEST_F(Check27Rb2UnsetMemberTest, ASaveSettingTheRoomSetsItBackForAMemberSetSince)
{
    for (const UnsetCase& c : kUnsetCases) {
        Build();
        Sync_SaveCurrentFrame(&sync);
        Frame();
        Sync_IncrementFrame(&sync);
        const std::vector<std::string> one = Values();
        Frame();
        ZBObjectBase* o = c.inner ? units[c.unit]->FindValue("s")->pObj : units[c.unit];
        SetNumber(o, c.member, 7);
        const std::vector<std::string> two = Values();
        ASSERT_NE(one, two) << c.what;
        Sync_IncrementFrameBeforeLoad(&sync, 1);
        EXPECT_EQ(Values(), two) << c.what << ": set back";
        ASSERT_TRUE(Sync_LoadFrame(&sync, 1, true)) << c.what;
        EXPECT_EQ(Values(), one) << c.what;
        ASSERT_TRUE(Sync_LoadFrame(&sync, 2)) << c.what;
        EXPECT_EQ(Values(), two) << c.what;
        EXPECT_EQ(sync.refusedLoads, 0) << c.what;
        Sync_Free(&sync);
        Sync_Init(&sync, Rollback_Listener(), 8, 0, 0);
        for (CInstance* i : units) Instance_DestroyTarget(i, i, TARGET_SELF, false, true);
        room->RemoveDestroyedInstances(false);
        units.clear();
    }
}

}  // namespace
