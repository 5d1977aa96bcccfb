// Instances and the layers of another room from outside: an instance element
// that layer_add_instance leaves for an id in a room that is not running is
// taken over by the instance of that id when it is made there on another
// layer; the instance, its element and the layer lists then agree.
#include "LayerGame.h"
#include "objects/Command_Instance.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

CRoom* s_audit15OtherRoom = nullptr;
CRoom* Audit15RoomByIndex(int32_t index) { return index == 1 ? s_audit15OtherRoom : nullptr; }

struct RoomAudit15Layers : LayerGame {
    CRoom* (*savedRoomByIndex)(int32_t) = nullptr;
    CRoom* running = nullptr;

    void SetUp() override
    {
        LayerGame::SetUp();
        savedRoomByIndex = g_pLayerRoomByIndex;
        g_pLayerRoomByIndex = Audit15RoomByIndex;
        s_audit15OtherRoom = new CRoom();
        running = g_RunRoom;
    }
    void TearDown() override
    {
        g_RunRoom = running;
        Room_FreeLayers(s_audit15OtherRoom);
        delete s_audit15OtherRoom;
        s_audit15OtherRoom = nullptr;
        g_pLayerRoomByIndex = savedRoomByIndex;
        LayerGame::TearDown();
    }
};

}  // namespace

TEST_F(RoomAudit15Layers, AnElementLeftForAnIdFollowsItsInstanceToItsLayer)
{
    CLayer* back = Layer_Create(s_audit15OtherRoom, 0, "Back");
    CLayer* front = Layer_Create(s_audit15OtherRoom, -10, "Front");
    const int32_t next = g_InstanceIdCounter + 1;
    Real("layer_set_target_room", {Num(1)});
    Real("layer_add_instance", {Str("Back"), Num(next)});
    Real("layer_reset_target_room", {});
    ASSERT_EQ(back->m_elementCount, 1);

    // That room runs; the instance of that id is made on the other layer.
    g_RunRoom = s_audit15OtherRoom;
    RValue made = Call("instance_create_layer", {Num(0), Num(0), Str("Front"), Num(0)});
    RValue_Release(&made);
    CInstance* i = Instance_FindById(next);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->m_layerId, front->m_id);
    EXPECT_EQ(i->m_depth, -10.0f);
    EXPECT_EQ(Array("layer_get_all_elements", {Str("Front")}).size(), 1u);
    EXPECT_EQ(Array("layer_get_all_elements", {Str("Back")}).size(), 0u);
    EXPECT_EQ(Real("layer_has_instance", {Str("Front"), Num(0)}), 1.0);
    EXPECT_EQ(Real("layer_has_instance", {Str("Back"), Num(0)}), 0.0);
    // Taken off again, it leaves no element behind and no report.
    Room_RemoveInstanceFromLayer(s_audit15OtherRoom, i);
    EXPECT_EQ(front->m_elementCount, 0);
    EXPECT_EQ(Errors(), "");
    Real("instance_destroy", {Num(next)});
}
