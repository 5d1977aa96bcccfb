// The asset lists of an assets layer in room data (legacy tiles, sprites,
// sequences, particle systems) read their count signed: a count of 0 or less
// adds nothing, and the room and its other layers load as they are.
#include <cstring>

#include "../runner/RoomGame.h"
#include "LayerGame.h"
#include "runner/Run_RoomTable.h"

using namespace layertest;

namespace {

// One room of version 2 with an assets layer holding one of each element
// kind, and a tilemap layer after it.
struct Ck35RoomDefsAssetLists : LayerGame {
    std::vector<uint8_t> file;

    void Write()
    {
        PackLayer assets;
        assets.name = "Assets";
        assets.id = 1;
        assets.type = 3;
        assets.tiles = {PackLegacyTile{}};
        PackLayerAsset a;
        a.name = "A";
        assets.sprites = {a};
        assets.sequences = {a};
        assets.particles = {a};
        PackLayer tiles;
        tiles.name = "Tiles";
        tiles.id = 2;
        tiles.type = 4;
        tiles.depth = 10;
        tiles.tileset = 0;
        tiles.tilemapWidth = tiles.tilemapHeight = 1;
        tiles.cells = {1};
        PackGame g;
        PackRoom r;
        r.name = "stage";
        r.version = 2;
        r.layers = {assets, tiles};
        g.rooms = {r};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    }
    bool Load()
    {
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
        return roomtest::ReadChunk(file, "ROOM", Room_LoadChunk);
    }
    void TearDown() override
    {
        Room_InitAll();
        g_WadFile = {};
        LayerGame::TearDown();
    }
    uint32_t U32At(uint32_t at) const
    {
        uint32_t v;
        memcpy(&v, file.data() + at, 4);
        return v;
    }
    void Put(uint32_t at, uint32_t v) { memcpy(file.data() + at, &v, 4); }
    // The record of the room's first layer.
    uint32_t AssetsRecord() const
    {
        for (uint32_t at = 8; at + 8 <= file.size();) {
            if (memcmp(file.data() + at, "ROOM", 4) == 0) return U32At(U32At(U32At(at + 12) + 88) + 4);
            at += 8 + U32At(at + 4);
        }
        return 0;
    }
    // The kinds of a layer's elements, head first.
    static std::vector<uint32_t> Kinds(const CLayer* layer)
    {
        std::vector<uint32_t> kinds;
        for (const CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next) kinds.push_back(e->m_type);
        return kinds;
    }
};

TEST_F(Ck35RoomDefsAssetLists, AListCountOfZeroOrLessAddsNothing)
{
    struct Case {
        const char* name;
        uint32_t list;   // its place among the four list offsets
        uint32_t count;  // as the file holds it
        std::vector<uint32_t> kinds;
    };
    const Case cases[] = {
        {"no tiles, -1",
         0,
         0xFFFFFFFFu,
         {eLayerElementType_ParticleSystem, eLayerElementType_Sequence, eLayerElementType_Sprite}},
        {"no sprites, the least int",
         1,
         0x80000000u,
         {eLayerElementType_ParticleSystem, eLayerElementType_Sequence, eLayerElementType_Tile}},
        {"no sequences, -2",
         2,
         0xFFFFFFFEu,
         {eLayerElementType_ParticleSystem, eLayerElementType_Sprite, eLayerElementType_Tile}},
        {"no particle systems, 0",
         3,
         0,
         {eLayerElementType_Sequence, eLayerElementType_Sprite, eLayerElementType_Tile}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Write());
        // The type data follows the 48-byte head (no effect parameters).
        Put(U32At(AssetsRecord() + 48 + 4 * c.list), c.count);
        capture.error.Clear();
        ASSERT_TRUE(Load()) << capture.error.Text();
        EXPECT_STREQ(capture.error.Text(), "");
        CRoom* r = Room_Get(0);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->m_layers.count, 2);
        EXPECT_EQ(Kinds(r->m_layers.first), c.kinds);
        EXPECT_EQ(Kinds(r->m_layers.last), std::vector<uint32_t>{eLayerElementType_Tilemap});
        Room_InitAll();
    }
}

// A positive count whose offsets leave the file is still refused.
TEST_F(Ck35RoomDefsAssetLists, ACountPastTheFileIsStillRefused)
{
    ASSERT_NO_FATAL_FAILURE(Write());
    Put(U32At(AssetsRecord() + 48 + 4), 0x10000000u);
    capture.error.Clear();
    EXPECT_FALSE(Load());
    EXPECT_NE(std::string(capture.error.Text()).find("Bad ROOM chunk: the sprite list"), std::string::npos)
        << capture.error.Text();
}

}  // namespace
