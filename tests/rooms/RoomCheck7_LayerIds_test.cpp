// Layer ids below 0 from the game data or from a saved room: -1 stands for
// "no layer" wherever an instance names its layer, so such a layer would
// take every instance made by depth. Both readers refuse the record.
#include "../runner/RoomGame.h"
#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Layer_Data.h"

using namespace layertest;

namespace {

struct RoomCheck7LayerIds : LayerGame {
    void TearDown() override
    {
        Room_InitAll();
        g_WadFile = {};
        LayerGame::TearDown();
    }
};

// Also an id at the top of the range: the next layer made would take an id
// past it.
TEST_F(RoomCheck7LayerIds, ASavedLayerOfAnIdOutOfRangeIsRefused)
{
    for (const int32_t id : {-1, 2147483647}) {
        SCOPED_TRACE(id);
        IBuffer saved;
        CLayer* made = Layer_AllocLayer();
        made->m_id = id;
        made->m_depth = 40;
        Room_SerialiseLayer(made, &saved);
        Layer_Free(made);
        IBuffer in(saved.Data(), saved.UsedSize(), buffer_fixed, 1, false);
        capture.error.Clear();
        EXPECT_EQ(Room_DeserialiseLayer(room, &in, true), nullptr);
        EXPECT_NE(Errors().find("Saved layer record refused"), std::string::npos) << Errors();
        EXPECT_EQ(Room_FindLayer(room, id), nullptr);
        // An instance made by depth goes to a layer of its depth, of a new id.
        CInstance* i = Command_Create(0, 0, 0, 500, nullptr, nullptr);
        ASSERT_NE(i, nullptr);
        const CLayer* on = Room_FindLayer(room, i->m_layerId);
        ASSERT_NE(on, nullptr);
        EXPECT_GT(on->m_id, 0);
        EXPECT_EQ(on->m_depth, 500);
        EXPECT_EQ(i->m_depth, 500);
    }
}

TEST_F(RoomCheck7LayerIds, ADataLayerOfANegativeIdIsRefused)
{
    for (const int32_t id : {-1, -2147483647 - 1}) {
        SCOPED_TRACE(id);
        PackGame g;
        PackRoom r;
        r.name = "stage";
        r.version = 2;
        PackLayer l;
        l.name = "Field";
        l.id = id;
        l.type = 2;
        l.depth = 40;
        r.layers = {l};
        g.rooms = {r};
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        capture.error.Clear();
        EXPECT_FALSE(roomtest::ReadChunk(file, "ROOM", Room_LoadChunk));
        EXPECT_NE(Errors().find("Bad ROOM chunk"), std::string::npos) << Errors();
        Room_InitAll();
        g_WadFile = {};
    }
}

}  // namespace
