// A tilemap whose animation frame was advanced under a tile set of more
// frames than the one tilemap_tileset gives it later: the frame is taken
// within the new set's frames, so collision sees the tiles that are there.
#include "LayerGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "rooms/Tilemap_Collision.h"

using namespace layertest;
using testval::Num;

namespace {

const uint8_t kCheck16Mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
// One frame per tile: tile 1 is image 1.
const uint32_t kCheck16OneFrame[2] = {0, 1};
// Four frames per tile: tile 1 is image 1 in each.
const uint32_t kCheck16FourFrames[8] = {0, 0, 0, 0, 1, 1, 1, 1};

bool Check16TileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite != 0) return false;
    *out = TileSetSprite{8, 4, true, 0, kCheck16Mask};
    return true;
}

struct Check16RoomsTilemapFrames : LayerGame {
    TilemapRoom tiles;

    void SetUp() override
    {
        LayerGame::SetUp();
        tiles.SetUp(room, {Check16TileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames},
                    kCheck16OneFrame, 2);
    }
    void TearDown() override
    {
        tiles.TearDown();
        LayerGame::TearDown();
    }
};

}  // namespace

TEST_F(Check16RoomsTilemapFrames, ASetOfFewerFramesTakesTheFrameWithinItsOwn)
{
    auto* animated = new CBackground();
    animated->m_tileWidth = 4;
    animated->m_tileHeight = 4;
    animated->m_columns = 2;
    animated->m_framesPerTile = 4;
    animated->m_tileCount = 2;
    animated->m_frameTable = reinterpret_cast<const uint8_t*>(kCheck16FourFrames);
    animated->m_spriteIndex = 0;
    const int32_t animatedIndex = Background_Add(animated, "animated");

    CLayerTilemapElement* map = tiles.AddMap(0, 0, 2, 1);
    ASSERT_NE(map, nullptr);
    const int32_t id = map->m_id;
    ASSERT_EQ(Real("tilemap_set", {Num(id), Num(1), Num(0), Num(0)}), 1.0);
    RValue ref;
    RValue_InitRef(&ref, 0x1000004, id);
    // At the last frame of the animated set, as its steps leave it.
    Real("tilemap_tileset", {Num(id), Num(animatedIndex)});
    map->m_frame = 3.5f;
    EXPECT_TRUE(Tilemap_CollisionRect(0, 0, 3, 3, ref, nullptr, false));
    Real("tilemap_tileset", {Num(id), Num(animatedIndex)});
    EXPECT_EQ(Real("tilemap_get_frame", {Num(id)}), 3.5) << "the same set keeps the frame";

    // Given the set of one frame, the solid tile is still there.
    Real("tilemap_tileset", {Num(id), Num(tiles.tilesetIndex)});
    EXPECT_EQ(Real("tilemap_get_frame", {Num(id)}), 0.5);
    for (const bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "box");
        EXPECT_TRUE(Tilemap_CollisionRect(0, 0, 3, 3, ref, nullptr, precise));
        EXPECT_TRUE(Tilemap_CollisionLine(0, 2, 3, 2, ref, nullptr, precise));
        EXPECT_FALSE(Tilemap_CollisionRect(4, 0, 7, 3, ref, nullptr, precise));
    }
    // A set that does not exist leaves the frame as it is.
    map->m_frame = 3;
    Real("tilemap_tileset", {Num(id), Num(-1)});
    EXPECT_EQ(Real("tilemap_get_frame", {Num(id)}), 3.0);
    EXPECT_EQ(Errors(), "");
}
