// Rooms restored from a saved record in a later run: the layer ids a restore
// brings back are not handed out again by the next layer made at run time,
// so the instances on a restored layer keep finding that layer by its id.
#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

struct RoomCheckRestore : LayerGame {
    std::vector<uint8_t> Save(CRoom* r)
    {
        IBuffer b;
        Room_Serialise(r, &b);
        return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
    }
    bool Load(CRoom* r, std::vector<uint8_t>& bytes, bool running)
    {
        IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
        return Room_Deserialise(r, &in, running);
    }
};

TEST_F(RoomCheckRestore, RestoredLayerIdsAreNotHandedOutAgain)
{
    // The saving run made two layers at run time and put an instance on the second.
    const int32_t made = static_cast<int32_t>(Real("layer_create", {Num(10), Str("Made")}));
    const int32_t busy = static_cast<int32_t>(Real("layer_create", {Num(20), Str("Busy")}));
    Command_Create(0, 0, 0, 0, nullptr, nullptr, busy);
    std::vector<uint8_t> bytes = Save(room);

    // A later run starts with its counter where the data left it, then loads.
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "into the running room" : "into a room that is not running");
        g_LayerIdCounter = 0;
        CRoom other;
        CRoom* into = running ? room : &other;
        ASSERT_TRUE(Load(into, bytes, running)) << Errors();
        ASSERT_NE(Room_FindLayer(into, made), nullptr);
        ASSERT_NE(Room_FindLayer(into, busy), nullptr);

        // New layers in that room (by the built-in and by an instance's depth) get fresh ids.
        CLayer* fresh = Layer_CreateInRoom(into, 30, "Fresh");
        CLayer* dynamic = Layer_CreateAtDepth(into, 40);
        for (const CLayer* l : {fresh, dynamic}) {
            EXPECT_NE(l->m_id, made);
            EXPECT_NE(l->m_id, busy);
        }
        EXPECT_EQ(Room_FindLayerByName(into, "Made"), Room_FindLayer(into, made));
        EXPECT_EQ(Room_FindLayerByName(into, "Busy"), Room_FindLayer(into, busy));
        if (running) {
            // The instance restored onto "Busy" still stands on it.
            const CInstance* i = room->m_active.first;
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->m_layerId, busy);
            EXPECT_EQ(Real("layer_has_instance", {Str("busy"), Num(i->m_id)}), 1);
            EXPECT_EQ(Real("layer_get_depth", {Num(busy)}), 20);
        }
        Room_FreeLayers(&other);
    }
}

}  // namespace
