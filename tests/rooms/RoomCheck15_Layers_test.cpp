// Instances and the layers of another room from outside: an instance element
// that layer_add_instance leaves for an id in a room that is not running is
// taken over by the instance of that id when it is made there on another
// layer; the instance, its element and the layer lists then agree.
#include <utility>
#include <vector>

#include "LayerGame.h"
#include "core/IBuffer.h"
#include "objects/Command_Instance.h"
#include "rooms/Room_Save.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

CRoom* s_check15OtherRoom = nullptr;
CRoom* Check15RoomByIndex(int32_t index) { return index == 1 ? s_check15OtherRoom : nullptr; }

struct RoomCheck15Layers : LayerGame {
    CRoom* (*savedRoomByIndex)(int32_t) = nullptr;
    CRoom* running = nullptr;

    void SetUp() override
    {
        LayerGame::SetUp();
        savedRoomByIndex = g_pLayerRoomByIndex;
        g_pLayerRoomByIndex = Check15RoomByIndex;
        s_check15OtherRoom = new CRoom();
        running = g_RunRoom;
    }
    void TearDown() override
    {
        g_RunRoom = running;
        Room_FreeLayers(s_check15OtherRoom);
        delete s_check15OtherRoom;
        s_check15OtherRoom = nullptr;
        g_pLayerRoomByIndex = savedRoomByIndex;
        LayerGame::TearDown();
    }
};

}  // namespace

TEST_F(RoomCheck15Layers, AnElementLeftForAnIdFollowsItsInstanceToItsLayer)
{
    CLayer* back = Layer_Create(s_check15OtherRoom, 0, "Back");
    CLayer* front = Layer_Create(s_check15OtherRoom, -10, "Front");
    const int32_t next = g_InstanceIdCounter + 1;
    Real("layer_set_target_room", {Num(1)});
    Real("layer_add_instance", {Str("Back"), Num(next)});
    Real("layer_reset_target_room", {});
    ASSERT_EQ(back->m_elementCount, 1);

    // That room runs; the instance of that id is made on the other layer.
    g_RunRoom = s_check15OtherRoom;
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
    Room_RemoveInstanceFromLayer(s_check15OtherRoom, i);
    EXPECT_EQ(front->m_elementCount, 0);
    EXPECT_EQ(Errors(), "");
    Real("instance_destroy", {Num(next)});
}

namespace {

// What the sequence's create or clean-up event destroys: its own element and
// the element after it.
std::vector<int32_t> s_check15Destroy;

void Check15DestroyElements()
{
    const std::vector<int32_t> ids = std::exchange(s_check15Destroy, {});
    for (const int32_t id : ids) Room_DestroyElement(g_RunRoom, id, false, false);
}

struct RoomCheck15Walks : LayerGame {
    LayerRuntimeHooks savedHooks;
    void SetUp() override
    {
        LayerGame::SetUp();
        savedHooks = g_LayerRuntimeHooks;
        g_LayerRuntimeHooks.createSequenceInstance = [](CRoom*, CLayerSequenceElement*) {
            Check15DestroyElements();
            return 7;
        };
        g_LayerRuntimeHooks.destroySequenceInstance = [](int32_t) { Check15DestroyElements(); };
    }
    void TearDown() override
    {
        s_check15Destroy.clear();
        Room_FreeLayers(room);
        g_LayerRuntimeHooks = savedHooks;
        LayerGame::TearDown();
    }
};

}  // namespace

// A layer holding a sequence, then sprites A, B, C: the sequence's create
// event (at room start) or clean-up event (at room end) destroys the
// sequence element and A; B and C are still started and released.
TEST_F(RoomCheck15Walks, AnEventDestroyingItsElementAndTheNextLeavesTheRestStartedAndReleased)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "room start" : "room end");
        Room_FreeLayers(room);
        CLayer* l = Layer_CreateInRoom(room, 0, "Seq");
        std::vector<int32_t> sprites;  // C, B, A: each new element goes to the head
        for (int32_t k = 0; k < 3; ++k) sprites.push_back(Layer_AddNewElement(room, l, Layer_AllocSpriteElement(), false));
        const int32_t seq = Layer_AddNewElement(room, l, Layer_AllocSequenceElement(), false);
        ASSERT_EQ(Ids(l), (std::vector<int32_t>{seq, sprites[2], sprites[1], sprites[0]}));
        if (atStart) s_check15Destroy = {seq, sprites[2]};
        Room_StartLayers(room);
        if (!atStart) {
            s_check15Destroy = {seq, sprites[2]};
            Room_ReleaseLayerElements(room);
        }
        EXPECT_EQ(Ids(l), (std::vector<int32_t>{sprites[1], sprites[0]})) << "the event ran";
        for (const int32_t id : {sprites[1], sprites[0]}) {
            CLayerElementBase* e = Room_FindElement(room, id, nullptr);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->m_instantiated, atStart) << "element " << id;
        }
    }
}

namespace {

// The x of each element of a layer from its head: the order they draw in.
std::vector<double> Check15DrawOrder(RoomCheck15Walks& t, const char* layer)
{
    std::vector<double> xs;
    for (const double id : t.Array("layer_get_all_elements", {Str(layer)})) {
        const double type = t.Real("layer_get_element_type", {Num(id)});
        xs.push_back(t.Real(type == static_cast<double>(eLayerElementType_Tile) ? "layer_tile_get_x" : "layer_sprite_get_x", {Num(id)}));
    }
    return xs;
}

}  // namespace

// A saved room brought back draws each kind of element of a layer in the
// order it drew in when saved: overlapping tiles (and sprites) keep which
// one is on top.
TEST_F(RoomCheck15Walks, ARestoredLayerDrawsItsElementsInTheirSavedOrder)
{
    Real("layer_create", {Num(0), Str("Assets")});
    for (const double x : {1, 2, 3}) Real("layer_tile_create", {Str("Assets"), Num(x), Num(0), Num(0), Num(0), Num(0), Num(4), Num(4)});
    for (const double x : {10, 20}) Real("layer_sprite_create", {Str("Assets"), Num(x), Num(0), Num(0)});
    const std::vector<double> before = Check15DrawOrder(*this, "Assets");
    ASSERT_EQ(before, (std::vector<double>{20, 10, 3, 2, 1}));

    IBuffer out;
    Room_Serialise(room, &out);
    std::vector<uint8_t> bytes(out.Data(), out.Data() + out.UsedSize());
    IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
    ASSERT_TRUE(Room_Deserialise(room, &in, true));
    // The record groups the elements by kind (sprites, then tiles); within a kind the order stays.
    EXPECT_EQ(Check15DrawOrder(*this, "Assets"), (std::vector<double>{20, 10, 3, 2, 1}));
}
