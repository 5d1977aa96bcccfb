// Layer built-ins aimed at a room that is not running (layer_set_target_room):
// what they do stays in that room.
#include <cstring>

#include "LayerGame.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

CRoom* s_check17OtherTarget = nullptr;

struct Check17OtherRoom : LayerGame {
    CRoom other;
    CRoom* (*savedLookup)(int32_t) = nullptr;
    void SetUp() override
    {
        LayerGame::SetUp();
        s_check17OtherTarget = &other;
        savedLookup = g_pLayerRoomByIndex;
        g_pLayerRoomByIndex = [](int32_t) { return s_check17OtherTarget; };
    }
    void TearDown() override
    {
        Real("layer_reset_target_room", {});
        g_pLayerRoomByIndex = savedLookup;
        Room_FreeLayers(&other);
        s_check17OtherTarget = nullptr;
        LayerGame::TearDown();
    }
};

// An instance element of another room holds whatever id it was given there
// (the instance need not exist): destroying that layer, or the instances on
// it, destroys none of the running room's instances, neither the one of that
// id nor those of an object whose index it is.
TEST_F(Check17OtherRoom, DestroyingItsLayersSparesTheRunningRoomsInstances)
{
    for (const char* how : {"layer_destroy", "layer_destroy_instances"}) {
        SCOPED_TRACE(how);
        CInstance* ofObject = Command_Create(0, 0, 0, 5, nullptr, nullptr);
        CInstance* byId = Command_Create(2, 0, 0, 5, nullptr, nullptr);
        Real("layer_set_target_room", {Num(3)});
        const double layer = Real("layer_create", {Num(10), Str(how)});
        Real("layer_add_instance", {Num(layer), Num(0)});
        Real("layer_add_instance", {Num(layer), Num(byId->m_id)});
        ASSERT_EQ(Array("layer_get_all_elements", {Num(layer)}).size(), 2u);
        Real(how, {Num(layer)});
        EXPECT_EQ(Real("layer_exists", {Num(layer)}), strcmp(how, "layer_destroy") == 0 ? 0 : 1);
        EXPECT_EQ(other.m_layers.instanceMap.FindValue(byId->m_id), nullptr) << "the elements went";
        Real("layer_reset_target_room", {});
        EXPECT_FALSE(ofObject->m_instanceFlags & INSTANCE_DESTROYED);
        EXPECT_FALSE(byId->m_instanceFlags & INSTANCE_DESTROYED);
        EXPECT_TRUE(ofObject->m_instanceFlags & INSTANCE_ON_LAYER);
    }
    EXPECT_EQ(Errors(), "");
}

// In the running room the instances on a destroyed layer still go.
TEST_F(Check17OtherRoom, DestroyingARunningRoomLayerDestroysItsInstances)
{
    const double layer = Real("layer_create", {Num(10), Str("here")});
    CInstance* i = Command_Create(0, 0, 0, 0, nullptr, nullptr, static_cast<int32_t>(layer));
    Real("layer_destroy", {Num(layer)});
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DESTROYED);
}

}  // namespace
