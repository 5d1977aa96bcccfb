// The built-in `layer` variable from outside: setting it to the layer an
// instance is already on, or to another one, leaves the instance on exactly
// that layer and the layer in the room, also a depth layer made for it alone.
#include "LayerGame.h"
#include "core/Variable_BuiltIn.h"

using namespace layertest;

namespace {

struct Check26Rooms_LayerVariable : LayerGame {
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
    void SetLayer(CInstance* i, int32_t layerId)
    {
        RValue v = testval::Num(layerId);
        ASSERT_TRUE(Variable_SetBuiltIn(i, Variable_BuiltIn_Find("layer"), 0, &v));
    }
    // The id of the layer holding the instance's element, -1 for none.
    int32_t HoldingLayer(const CInstance* i) const
    {
        CLayerElementBase* const* e = room->m_layers.instanceMap.FindValue(i->m_id);
        return e && (*e)->m_layer ? (*e)->m_layer->m_id : -1;
    }
};

}  // namespace

TEST_F(Check26Rooms_LayerVariable, AnInstanceSetToTheLayerItIsOnStaysOnIt)
{
    CLayer* named = Layer_Create(room, 40, "Named");
    ASSERT_NE(named, nullptr);
    struct Case {
        const char* what;
        bool onDepthLayer;
    };
    for (const Case& c : {Case{"alone on a depth layer", true}, Case{"on a named layer", false}}) {
        SCOPED_TRACE(c.what);
        CInstance* i = c.onDepthLayer ? Command_Create(0, 5, 5, 77, nullptr, nullptr)
                                      : Command_Create(0, 5, 5, 0, nullptr, nullptr, named->m_id);
        ASSERT_NE(i, nullptr);
        const int32_t layerId = HoldingLayer(i);
        ASSERT_GE(layerId, 0);
        SetLayer(i, layerId);
        EXPECT_NE(Room_FindLayer(room, layerId), nullptr);
        EXPECT_EQ(HoldingLayer(i), layerId);
        EXPECT_EQ(i->m_layerId, layerId);
    }
}

TEST_F(Check26Rooms_LayerVariable, ADepthLayerLeftForAnotherGoesAndTheInstanceIsOnTheNewOne)
{
    CLayer* named = Layer_Create(room, 40, "Named");
    ASSERT_NE(named, nullptr);
    CInstance* i = Command_Create(0, 5, 5, 77, nullptr, nullptr);
    ASSERT_NE(i, nullptr);
    const int32_t depthLayer = HoldingLayer(i);
    ASSERT_GE(depthLayer, 0);
    SetLayer(i, named->m_id);
    EXPECT_EQ(Room_FindLayer(room, depthLayer), nullptr);
    EXPECT_EQ(HoldingLayer(i), named->m_id);
}
