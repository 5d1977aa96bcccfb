// position_destroy whose first instance's Destroy event deactivates another
// instance at the point: the deactivated one was destroyed as well (its
// Destroy event ran), where position_change and every query pass it over.
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

std::vector<int32_t> g_audit20CollideDestroyed;  // ids whose Destroy event ran
CInstance* g_audit20CollideToDeactivate = nullptr;

void Audit20CollideFirstDestroyed(CInstance* self, CInstance*)
{
    g_audit20CollideDestroyed.push_back(self->m_id);
    if (g_audit20CollideToDeactivate) g_audit20CollideToDeactivate->Deactivate();
}

void Audit20CollideSecondDestroyed(CInstance* self, CInstance*) { g_audit20CollideDestroyed.push_back(self->m_id); }

struct Audit20CollidePositionDestroy : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_audit20CollideDestroyed.clear();
        ASSERT_NO_FATAL_FAILURE(
            LoadBoxGame({ObjectDef{"first", -1, {{EVENT_DESTROY, 0, Audit20CollideFirstDestroyed}}},
                         ObjectDef{"second", -1, {{EVENT_DESTROY, 0, Audit20CollideSecondDestroyed}}}}));
    }
    void TearDown() override
    {
        g_audit20CollideToDeactivate = nullptr;
        BoxGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Audit20CollidePositionDestroy, AnInstanceDeactivatedByAnEarlierDestroyEventStays)
{
    CInstance* first = Make(0, 100, 100);
    CInstance* second = Make(1, 100, 100);
    CInstance* third = Make(1, 104, 104);
    g_audit20CollideToDeactivate = second;
    objcheck::Real("position_destroy", {Num(100), Num(100)});
    EXPECT_EQ(g_audit20CollideDestroyed, (std::vector<int32_t>{first->m_id, third->m_id}));
    EXPECT_TRUE(first->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(second->m_instanceFlags & INSTANCE_DESTROYED);
    EXPECT_TRUE(second->m_instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(third->m_instanceFlags & INSTANCE_DESTROYED);
}
