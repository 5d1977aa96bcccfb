// Tilemap collisions with shapes and instances far outside the map: positions
// whose cell number does not fit a 32-bit integer (and NaN) miss the map
// without reading any cell outside the grid; a map that stands far out itself
// is tested without counting pixels outside the tile.
#include <cmath>
#include <limits>

#include "../objects/Event_TestGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

// Tile set image 8 x 4: image 1 at x 4..7 is solid wherever the mask says.
const uint8_t kFarMask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const uint32_t kFarFrames[2] = {0, 1};

bool FarTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{8, 4, true, 0, kFarMask};
        return true;
    }
    if (sprite == 1) {
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}

struct RoomCheckTilemapFar : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        tiles.SetUp(room, {FarTileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames}, kFarFrames, 2);
        map = tiles.AddMap(0, 0, 3, 3);
        for (int32_t c = 0; c < 9; ++c) map->m_cells[c] = 1;  // every cell solid
        RValue_InitRef(&ref, 0x1000004, map->m_id);
    }
    void TearDown() override
    {
        tiles.TearDown();
        GameTest::TearDown();
    }
};

TEST_F(RoomCheckTilemapFar, FarPositionsMissWithoutLeavingTheGrid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float far[] = {1e20f, -1e20f, 3e10f, nan};
    ASSERT_TRUE(Tilemap_CollisionRect(0, 0, 1, 1, ref, nullptr, false)) << "the map is solid";
    // Boxes that start inside the last column or row and reach far beyond it still hit.
    EXPECT_TRUE(Tilemap_CollisionRect(10, 10, 1e20f, 1e20f, ref, nullptr, false));
    EXPECT_TRUE(Tilemap_CollisionRect(-1e20f, -1e20f, 11, 11, ref, nullptr, true));
    for (const float v : far) {
        SCOPED_TRACE(testing::Message() << "far value " << v);
        for (const bool precise : {false, true}) {
            EXPECT_FALSE(Tilemap_CollisionRect(v, 0, v, 1, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_CollisionRect(0, v, 1, v, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_CollisionEllipse(v, v, v, v, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_CollisionLine(v, 0, v, 1, ref, nullptr, precise));
        }
        EXPECT_FALSE(Tilemap_PointPlace(v, 1, ref, nullptr));
    }
    CInstance* inst = Create(0, 100, 100);
    inst->SetSpriteIndex(1);
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 2, 2, ref, nullptr, false));
    for (const float v : far) {
        SCOPED_TRACE(testing::Message() << "instance at far value " << v);
        for (const bool precise : {false, true}) {
            EXPECT_FALSE(Tilemap_InstancePlace(inst, v, 2, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_InstancePlace(inst, 2, v, ref, nullptr, precise));
        }
        EXPECT_EQ(inst->m_x, 100);
    }
}

// Per-pixel tests walk the room pixels a tile covers: for a tile past
// 2^31 pixels that span is still the tile's few pixels (or none), never a
// walk over the whole 32-bit range.
TEST_F(RoomCheckTilemapFar, ShapesOverAFarMapEndWithoutWalkingEveryPixel)
{
    CInstance* inst = Create(0, 100, 100);
    inst->SetSpriteIndex(1);
    for (const float at : {3e9f, -3e9f, 1e20f, -1e20f}) {
        SCOPED_TRACE(testing::Message() << "map at x " << at);
        map->m_x = at;
        for (const bool precise : {false, true}) {
            // Whatever they find, these calls come back.
            Tilemap_CollisionEllipse(at, 0, at + 20, 10, ref, nullptr, precise);
            Tilemap_CollisionRect(at, 0, at + 20, 10, ref, nullptr, precise);
            Tilemap_CollisionLine(at, 1, at + 20, 2, ref, nullptr, precise);
            Tilemap_InstancePlace(inst, at + 2, 2, ref, nullptr, precise);
        }
        EXPECT_EQ(inst->m_x, 100) << "the instance is back where it was";
    }
    map->m_x = 0;
    EXPECT_TRUE(Tilemap_CollisionEllipse(0, 0, 20, 10, ref, nullptr, true)) << "a near map is still hit";
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 2, 2, ref, nullptr, true));
}

}  // namespace
