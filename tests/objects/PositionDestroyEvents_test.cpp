// position_destroy whose first instance's Destroy event deactivates another
// instance at the point: the deactivated one was destroyed as well (its
// Destroy event ran), where position_change and every query pass it over.
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

std::vector<int32_t> g_check20CollideDestroyed;  // ids whose Destroy event ran
CInstance* g_check20CollideToDeactivate = nullptr;

void Check20CollideFirstDestroyed(CInstance* self, CInstance*)
{
    g_check20CollideDestroyed.push_back(self->m_id);
    if (g_check20CollideToDeactivate) g_check20CollideToDeactivate->Deactivate();
}

void Check20CollideSecondDestroyed(CInstance* self, CInstance*) { g_check20CollideDestroyed.push_back(self->m_id); }

struct Check20CollidePositionDestroy : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_check20CollideDestroyed.clear();
        ASSERT_NO_FATAL_FAILURE(
            LoadBoxGame({ObjectDef{"first", -1, {{EVENT_DESTROY, 0, Check20CollideFirstDestroyed}}},
                         ObjectDef{"second", -1, {{EVENT_DESTROY, 0, Check20CollideSecondDestroyed}}}}));
    }
    void TearDown() override
    {
        g_check20CollideToDeactivate = nullptr;
        BoxGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check20CollidePositionDestroy, AnInstanceDeactivatedByAnEarlierDestroyEventStays)
{
    CInstance* first = Make(0, 100, 100);
    CInstance* second = Make(1, 100, 100);
    CInstance* third = Make(1, 104, 104);
    g_check20CollideToDeactivate = second;
    objcheck::Real("position_destroy", {Num(100), Num(100)});
    EXPECT_EQ(g_check20CollideDestroyed, (std::vector<int32_t>{first->m_id, third->m_id}));
    EXPECT_TRUE(first->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(second->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(second->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(third->m_instanceFlags & INSTANCE_DESTROYED);
}
