// Tilemaps past the edges from outside: collision shapes over a grid wider
// or taller than 2^24 cells (where a float no longer counts cells one by
// one) read no cell past the grid.
#include <cmath>

#include "../objects/Event_TestGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

const uint8_t kCheck15Mask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const uint32_t kCheck15Frames[2] = {0, 1};

bool Check15TileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{8, 4, true, 0, kCheck15Mask};
        return true;
    }
    if (sprite == 1) {
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}

struct RoomCheck15Tilemaps : GameTest {
    TilemapRoom tiles;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        tiles.SetUp(room, {Check15TileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames},
                    kCheck15Frames, 2);
    }
    void TearDown() override
    {
        tiles.TearDown();
        GameTest::TearDown();
    }
};

}  // namespace

// One more cell than a float counts exactly, as one row or one column: a box
// from three cells before the far edge to far beyond it looks at the last
// cells only (empty here, then the last one solid).
TEST_F(RoomCheck15Tilemaps, ShapesAtTheFarEdgeOfAGridPastFloatCounting)
{
    constexpr int32_t kCells = (1 << 24) + 1;
    const float edge = static_cast<float>(kCells - 3) * 4;  // the cell three before the last
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "one row" : "one column");
        CLayerTilemapElement* map = wide ? tiles.AddMap(0, 0, kCells, 1) : tiles.AddMap(0, 0, 1, kCells);
        ASSERT_NE(map, nullptr);
        RValue ref;
        RValue_InitRef(&ref, 0x1000004, map->m_id);
        const float x1 = wide ? edge : 0, y1 = wide ? 0 : edge, x2 = wide ? 1e9f : 3, y2 = wide ? 3 : 1e9f;
        for (const bool precise : {false, true}) {
            EXPECT_FALSE(Tilemap_CollisionRect(x1, y1, x2, y2, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_CollisionEllipse(x1, y1, x2, y2, ref, nullptr, precise));
            EXPECT_FALSE(Tilemap_CollisionLine(x1, y1, x2, y2, ref, nullptr, precise));
        }
        map->m_cells[kCells - 1] = 1;
        EXPECT_TRUE(Tilemap_CollisionRect(x1, y1, x2, y2, ref, nullptr, false));
        Room_DestroyElement(room, map->m_id, false, false);
    }
}
