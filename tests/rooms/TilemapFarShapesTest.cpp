// Tilemap line and ellipse tests with shapes reaching far out or to infinity.
// The precise cut of a segment to a tile's columns took the spans' product in
// float (past the float range for far ends) and 0 times infinity for a level
// line's y, and the clip to the tile divided infinity by infinity for an
// upright one, so such segments met no tile they cross; an ellipse over the
// whole plane had no number for its centre.
#include <cmath>

#include "../objects/Event_TestGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

// Tile set image 8 x 4: image 1 at x 4..7 has the two pixels (0, 0) and (1, 0).
constexpr uint8_t kFarShapesMask[4] = {0x0C, 0x00, 0x00, 0x00};

bool FarShapesTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite != 0) return false;
    *out = TileSetSprite{8, 4, true, COLLISION_KIND_PRECISE, kFarShapesMask};
    return true;
}
const uint32_t kFarShapesFrames[2] = {0, 1};

struct Check25Coll_TileLineEnds : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        tiles.SetUp(room, {FarShapesTileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames}, kFarShapesFrames,
                    2);
        map = tiles.AddMap(0, 0, 3, 3);
        map->m_cells[0] = 1;  // room pixels (0, 0) and (1, 0) are solid
        RValue_InitRef(&ref, 0x1000004, map->m_id);
    }
    void TearDown() override
    {
        tiles.TearDown();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check25Coll_TileLineEnds, FarAndInfiniteSegmentsMeetTheSolidPixelsTheyCross)
{
    const float inf = INFINITY, nan = NAN;
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {"upright, both ends infinite", 0.5f, -inf, 0.5f, inf, true},
        {"upright, down to infinity", 0.5f, 0, 0.5f, inf, true},
        {"upright, up from infinity", 0.5f, -inf, 0.5f, 2, true},
        {"upright over a clear column", 2.5f, -inf, 2.5f, inf, false},
        {"level, both ends infinite", -inf, 0.5f, inf, 0.5f, true},
        {"level, to infinity", 0, 0.5f, inf, 0.5f, true},
        {"level over a clear row", -inf, 1.5f, inf, 1.5f, false},
        {"diagonal with far ends", -1e30f, -1e30f, 1e30f, 1e30f, true},
        {"short level line", 0.5f, 0.5f, 1.5f, 0.5f, true},
        {"no number", nan, 0.5f, 1.5f, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Tilemap_CollisionLine(c.x1, c.y1, c.x2, c.y2, ref, nullptr, true), c.meets);
        EXPECT_EQ(Tilemap_CollisionLine(c.x2, c.y2, c.x1, c.y1, ref, nullptr, true), c.meets);
    }
}

// The ellipse inscribed in a box from minus to plus infinity (collision_circle
// of an infinite radius) had no number for its centre and met no tile.
TEST_F(Check25Coll_TileLineEnds, AnEllipseOverTheWholePlaneMeetsTheSolidTiles)
{
    const float inf = INFINITY;
    for (bool precise : {true, false}) {
        SCOPED_TRACE(precise ? "precise" : "not precise");
        EXPECT_TRUE(Tilemap_CollisionEllipse(-inf, -inf, inf, inf, ref, nullptr, precise));
        EXPECT_TRUE(Tilemap_CollisionEllipse(-inf, 0, inf, 1, ref, nullptr, precise));
        EXPECT_TRUE(Tilemap_CollisionEllipse(-1e30f, -1e30f, 1e30f, 1e30f, ref, nullptr, precise));
        // A thin ellipse over the solid row, and one beside it.
        EXPECT_TRUE(Tilemap_CollisionEllipse(-inf, 0.25f, inf, 0.75f, ref, nullptr, precise));
        EXPECT_EQ(Tilemap_CollisionEllipse(-inf, 1.25f, inf, 1.75f, ref, nullptr, precise), !precise);
        map->m_cells[0] = 0;
        EXPECT_FALSE(Tilemap_CollisionEllipse(-inf, -inf, inf, inf, ref, nullptr, precise));
        map->m_cells[0] = 1;
    }
}
