// layer_add_instance with another room as the target: putting an instance
// id back on the dynamic layer that holds nothing but its element keeps that
// layer (it receives the new element) instead of destroying it first.
#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

CRoom* s_roomCheckTarget = nullptr;

struct RoomCheckOtherRoom : LayerGame {
    CRoom other;
    CRoom* (*savedLookup)(int32_t) = nullptr;
    void SetUp() override
    {
        LayerGame::SetUp();
        s_roomCheckTarget = &other;
        savedLookup = g_pLayerRoomByIndex;
        g_pLayerRoomByIndex = [](int32_t) { return s_roomCheckTarget; };
    }
    void TearDown() override
    {
        g_pLayerRoomByIndex = savedLookup;
        Room_FreeLayers(&other);
        s_roomCheckTarget = nullptr;
        LayerGame::TearDown();
    }
};

TEST_F(RoomCheckOtherRoom, AnIdPutBackOnItsOnlyDynamicLayerKeepsTheLayer)
{
    CLayer* dynamic = Layer_CreateAtDepth(&other, 40);
    const int32_t layerId = dynamic->m_id;
    Real("layer_set_target_room", {Num(3)});
    const int32_t instanceId = 123456;  // no instance of that id has to exist
    Real("layer_add_instance", {Num(layerId), Num(instanceId)});
    ASSERT_EQ(dynamic->m_elementCount, 1);
    const int32_t first = other.m_layers.instanceMap.FindValue(instanceId)
                              ? (*other.m_layers.instanceMap.FindValue(instanceId))->m_id
                              : -1;
    // Again onto the same layer: the old element goes, the layer takes the new one.
    Real("layer_add_instance", {Num(layerId), Num(instanceId)});
    EXPECT_EQ(Errors(), "");
    CLayer* still = Room_FindLayer(&other, layerId);
    ASSERT_EQ(still, dynamic) << "the layer that receives the element stays";
    ASSERT_EQ(still->m_elementCount, 1);
    CLayerElementBase* const* now = other.m_layers.instanceMap.FindValue(instanceId);
    ASSERT_NE(now, nullptr);
    EXPECT_NE((*now)->m_id, first);
    EXPECT_EQ((*now)->m_layer, still);
    EXPECT_EQ(still->m_elementsHead, *now);
    Real("layer_reset_target_room", {});
}

}  // namespace

namespace {

// The same in the running room: an instance alone on its dynamic layer put
// back on that layer by id stays on it, under a new element.
TEST_F(LayerGame, AnInstancePutBackOnItsOwnDynamicLayerKeepsTheLayer)
{
    CInstance* i = Command_Create(0, 0, 0, 77, nullptr, nullptr);
    ASSERT_TRUE(i->m_instanceFlags & INSTANCE_ON_LAYER);
    CLayer* dynamic = Room_FindLayer(room, i->m_layerId);
    ASSERT_NE(dynamic, nullptr);
    ASSERT_TRUE(dynamic->m_dynamic);
    ASSERT_EQ(dynamic->m_elementCount, 1);
    const int32_t layerId = dynamic->m_id, before = ElementOf(room, i);
    Real("layer_add_instance", {Num(layerId), Num(i->m_id)});
    ASSERT_EQ(Room_FindLayer(room, layerId), dynamic);
    EXPECT_EQ(i->m_layerId, layerId);
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(dynamic->m_elementCount, 1);
    EXPECT_NE(ElementOf(room, i), before);
    EXPECT_EQ(dynamic->m_elementsHead->m_id, ElementOf(room, i));
    EXPECT_EQ(Real("layer_get_depth", {Num(layerId)}), 77);
}

}  // namespace
