// Tilemap collisions with a map that stands far out (tilemap_x / layer_x
// moved it past what a 32-bit pixel number holds): shapes and instances over
// its cells are tested without counting pixels outside the tile.
#include <cmath>

#include "../objects/Event_TestGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

const uint8_t kAudit8FarMask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const uint32_t kAudit8FarFrames[2] = {0, 1};

bool Audit8FarTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{8, 4, true, 0, kAudit8FarMask};
        return true;
    }
    if (sprite == 1) {
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}

struct RoomAudit8TilemapFar : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        tiles.SetUp(room, {Audit8FarTileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames},
                    kAudit8FarFrames, 2);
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

// Per-pixel tests walk the room pixels a tile covers: for a tile past
// 2^31 pixels that span is still the tile's few pixels (or none), never a
// walk over the whole 32-bit range.
TEST_F(RoomAudit8TilemapFar, ShapesOverAFarMapEndWithoutWalkingEveryPixel)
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
