// instance_copy of an instance whose depth was set in the same step: the
// source moves to a layer of its new depth when the step's lists are brought
// up to date, and so must the copy, which holds the same depth but was put
// on the layer the source stood on before.
#include "../rooms/LayerGame.h"
#include "core/Variable_BuiltIn.h"

using namespace layertest;
using testval::Num;

namespace {

struct Check27InstCopyDepth : LayerGame {
    void SetUp() override
    {
        LayerGame::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        LayerGame::TearDown();
    }
    static void SetDepth(CInstance* self, double depth)
    {
        RValue value;
        RValue_InitReal(&value, depth);
        ASSERT_TRUE(Variable_SetBuiltIn(self, Variable_BuiltIn_Find("depth"), NO_ARRAY_INDEX, &value));
    }
    CInstance* Copy(CInstance* self)
    {
        RValue r = CallBuiltin("instance_copy", {Num(0)}, self);
        CInstance* c = Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF));
        RValue_Release(&r);
        return c;
    }
    int32_t LayerDepthOf(const CInstance* i) const
    {
        const CLayer* l = Room_FindLayer(room, i->m_layerId);
        return l ? l->m_depth : INT32_MIN;
    }
};

}  // namespace

TEST_F(Check27InstCopyDepth, ACopyFollowsADepthSetInTheSameStep)
{
    CInstance* a = Command_Create(0, 10, 10, 0, nullptr, nullptr);
    UpdateActiveLists();
    ASSERT_EQ(LayerDepthOf(a), 0);

    SetDepth(a, -100);
    CInstance* c = Copy(a);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c, a);
    EXPECT_EQ(c->m_depth, -100.0f);
    UpdateActiveLists();
    EXPECT_EQ(LayerDepthOf(a), -100);
    EXPECT_EQ(LayerDepthOf(c), -100) << "the copy is drawn at the depth it reads";

    // A copy made once the source is on its layer stays on that layer.
    CInstance* later = Copy(a);
    ASSERT_NE(later, nullptr);
    UpdateActiveLists();
    EXPECT_EQ(LayerDepthOf(later), -100);
    EXPECT_EQ(later->m_layerId, a->m_layerId);
}

// An instance placed on a named layer and then given a depth of its own
// leaves that layer for one of its depth; its copy goes the same way.
TEST_F(Check27InstCopyDepth, ACopyLeavesANamedLayerWithItsSource)
{
    const int32_t main = static_cast<int32_t>(Real("layer_create", {Num(50), testval::Str("Main")}));
    CInstance* a = Command_Create(0, 10, 10, 50, nullptr, nullptr, main);
    UpdateActiveLists();
    ASSERT_EQ(a->m_layerId, main);
    SetDepth(a, 7);
    CInstance* c = Copy(a);
    ASSERT_NE(c, nullptr);
    UpdateActiveLists();
    EXPECT_EQ(LayerDepthOf(a), 7);
    EXPECT_EQ(LayerDepthOf(c), 7);
    EXPECT_EQ(Room_FindLayer(room, main)->m_elementCount, 0);
}
