// The saved room record read back: a last layer holding tilemaps without
// cells (the smallest tilemap records) is not taken for a count past the data.
#include <vector>

#include "LayerGame.h"
#include "core/IBuffer.h"
#include "rooms/Room_Save.h"

using namespace layertest;

namespace {

std::vector<uint8_t> Check17SaveRoom(CRoom* r)
{
    IBuffer b;
    Room_Serialise(r, &b);
    return std::vector<uint8_t>(b.Data(), b.Data() + b.UsedSize());
}

bool Check17LoadRoom(CRoom* r, std::vector<uint8_t> bytes, bool running)
{
    IBuffer in(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
    return Room_Deserialise(r, &in, running);
}

std::vector<int32_t> Check17Tilesets(const CLayer* layer)
{
    std::vector<int32_t> tilesets;
    for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_type == eLayerElementType_Tilemap)
            tilesets.push_back(static_cast<const CLayerTilemapElement*>(e)->m_tileset);
    return tilesets;
}

// A tilemap without cells and without a name saves in 29 bytes: eight of them
// on the last layer of a room without instances read back, in a room that is
// not running and in the running room.
TEST_F(LayerGame, Check17RoomsEmptyTilemapsOnTheLastLayerReadBack)
{
    CLayer* layer = Layer_CreateInRoom(room, 0, "Maps");
    for (int32_t k = 0; k < 8; ++k) ASSERT_NE(Layer_AddTilemap(room, layer, k, 0, 0, 0, 0, false), nullptr);
    ASSERT_EQ(Check17Tilesets(layer), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0}));
    const std::vector<uint8_t> bytes = Check17SaveRoom(room);
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "the running room" : "another room");
        CRoom other;
        CRoom* into = running ? room : &other;
        ASSERT_TRUE(Check17LoadRoom(into, bytes, running)) << Errors();
        CLayer* back = Room_FindLayerByName(into, "Maps");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Check17Tilesets(back), (std::vector<int32_t>{7, 6, 5, 4, 3, 2, 1, 0})) << "in their order";
        EXPECT_EQ(Check17SaveRoom(into), bytes) << "saved again, the same record";
    }
}

}  // namespace
