// Tilemap collision tests: precise tiles turned by mirror, flip and rotation,
// non-precise tile sets, tiles without an image for the frame, shapes outside
// the map, instance placement and the hit list.
#include <set>

#include "../objects/Event_TestGame.h"
#include "objects/Command_Collision.h"
#include "TilemapRoom.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

// Tile set image 8 x 4: image 0 at x 0..3 (empty), image 1 at x 4..7 with
// the two pixels (0, 0) and (1, 0) of the tile set.
const uint8_t kMask[4] = {0x0C, 0x00, 0x00, 0x00};
int32_t s_tileKind = COLLISION_KIND_PRECISE;

bool GetTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{8, 4, true, s_tileKind, kMask};
        return true;
    }
    if (sprite == 1) {  // the instance's sprite: masks, box only
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}


// Tile 1 shows image 1; tile 2 has no image for frame 0.
const uint32_t kFrames[3] = {0, 1, 0};

struct Tilemaps : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        s_tileKind = COLLISION_KIND_PRECISE;
        tiles.SetUp(room, {GetTileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames}, kFrames, 3);
        map = tiles.AddMap(0, 0, 3, 3);
        RValue_InitRef(&ref, 0x1000004, map->m_id);
    }
    void TearDown() override
    {
        tiles.TearDown();
        GameTest::TearDown();
    }
    void Set(int32_t i, int32_t j, uint32_t word) { map->m_cells[j * map->m_width + i] = word; }
};

using Pixels = std::set<std::pair<int32_t, int32_t>>;

struct TurnCase {
    uint32_t bits;
    Pixels solid;  // tile-local pixels
};

}  // namespace

TEST_F(Tilemaps, PreciseTilesSampleTheirImageTurned)
{
    const TurnCase cases[] = {
        {0, {{0, 0}, {1, 0}}},
        {TILE_MIRROR, {{3, 0}, {2, 0}}},
        {TILE_FLIP, {{0, 3}, {1, 3}}},
        {1u << 30, {{3, 0}, {3, 1}}},
        {2u << 30, {{3, 3}, {2, 3}}},
        {3u << 30, {{0, 3}, {0, 2}}},
        {TILE_MIRROR | TILE_FLIP, {{3, 3}, {2, 3}}},
    };
    g_TilemapGlobalMask = 0xFFFFFFFF;  // let rotation 2 and 3 through
    map->m_mask = 0xFFFFFFFF;
    for (const TurnCase& c : cases) {
        // The tile at cell (1, 1): room pixels 4..7.
        Set(1, 1, 1 | c.bits);
        Pixels byPoint, byRect, byEllipse, byLine;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const float px = 4.0f + x, py = 4.0f + y;
                if (Tilemap_PointPlace(px, py, ref, nullptr)) byPoint.insert({x, y});
                if (Tilemap_CollisionRect(px, py, px, py, ref, nullptr, true)) byRect.insert({x, y});
                if (Tilemap_CollisionEllipse(px, py, px + 1, py + 1, ref, nullptr, true)) byEllipse.insert({x, y});
                if (Tilemap_CollisionLine(px + 0.5f, py + 0.25f, px + 0.5f, py + 0.75f, ref, nullptr, true))
                    byLine.insert({x, y});
            }
        EXPECT_EQ(byPoint, c.solid) << std::hex << c.bits;
        EXPECT_EQ(byRect, c.solid) << std::hex << c.bits;
        EXPECT_EQ(byEllipse, c.solid) << std::hex << c.bits;
        EXPECT_EQ(byLine, c.solid) << std::hex << c.bits;
    }
    g_TilemapGlobalMask = 0x7FFFFFFF;
    // With the initial global mask bit 31 is cleared: rotation 3 reads as 1.
    Set(1, 1, 1 | (3u << 30));
    EXPECT_TRUE(Tilemap_PointPlace(7, 4, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(4, 7, ref, nullptr));
    // The element's own mask applies as well.
    map->m_mask = 0;
    EXPECT_FALSE(Tilemap_PointPlace(7, 4, ref, nullptr));
}

TEST_F(Tilemaps, NonPreciseAndEmptyTiles)
{
    Set(1, 1, 1);
    // A transparent pixel of a precise tile misses; asked imprecisely, or with
    // a tile set without precise masks, the whole tile counts.
    EXPECT_FALSE(Tilemap_CollisionRect(6, 6, 7, 7, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionRect(6, 6, 7, 7, ref, nullptr, false));
    s_tileKind = 0;
    EXPECT_TRUE(Tilemap_CollisionRect(6, 6, 7, 7, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_PointPlace(7, 7, ref, nullptr));
    EXPECT_TRUE(Tilemap_CollisionEllipse(5, 5, 7, 7, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionLine(0, 0, 11, 11, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(0, 11, 3, 8, ref, nullptr, true));

    // A tile whose frame-table entry is 0 never collides; nor does tile 0.
    Set(1, 1, 2);
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 11, 11, ref, nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
    Set(1, 1, 0);
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 11, 11, ref, nullptr, false));
}

TEST_F(Tilemaps, ShapesOutsideTheMapMeetNothing)
{
    s_tileKind = 0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) Set(i, j, 1);
    EXPECT_FALSE(Tilemap_CollisionRect(-10, -10, -1, -1, ref, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionRect(12.5f, 0, 20, 11, ref, nullptr, false));
    EXPECT_FALSE(Tilemap_CollisionRect(0, 13, 11, 20, ref, nullptr, false));
    EXPECT_FALSE(Tilemap_PointPlace(-0.5f, 0, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(12, 0, ref, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(0, 12, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(11.9f, 11.9f, ref, nullptr));
    // The layer's offset moves the map.
    tiles.layer->m_x = 100;
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_PointPlace(105, 5, ref, nullptr));
    EXPECT_TRUE(Tilemap_CollisionRect(95, 0, 100, 1, ref, nullptr, false));

    // Not a tilemap, or no such element: silent misses.
    RValue none;
    RValue_InitRef(&none, 0x1000004, 9999);
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 200, 200, none, nullptr, false));
    // A missing tile set is reported.
    map->m_tileset = 7;
    EXPECT_NE(ReportOf([&] { Tilemap_CollisionRect(0, 0, 1, 1, ref, nullptr, false); })
                  .find("Tilemap_CollisionRect() - could not find tileset for this map"),
              std::string::npos);
    EXPECT_NE(ReportOf([&] { Tilemap_PointPlace(0, 0, ref, nullptr); })
                  .find("Tilemap_PointPlace() - could not find tileset for this map"),
              std::string::npos);
}

TEST_F(Tilemaps, InstancePlaceLeavesTheInstanceAndListsOnce)
{
    s_tileKind = 0;
    Set(0, 0, 1);
    Set(1, 0, 1);
    Set(2, 2, 1);
    CInstance* inst = Create(0, 100, 100);
    inst->SetSpriteIndex(1);
    inst->EnsureBoundingBox(false);
    const float box[4] = {inst->m_bboxLeft, inst->m_bboxTop, inst->m_bboxRight, inst->m_bboxBottom};
    auto unchanged = [&] {
        EXPECT_EQ(inst->m_x, 100);
        EXPECT_EQ(inst->m_y, 100);
        EXPECT_EQ(inst->m_bboxLeft, box[0]);
        EXPECT_EQ(inst->m_bboxTop, box[1]);
        EXPECT_EQ(inst->m_bboxRight, box[2]);
        EXPECT_EQ(inst->m_bboxBottom, box[3]);
    };
    CollisionHits list;
    // Over two solid tiles: one hit, one entry.
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 2, 0, ref, &list, false));
    unchanged();
    ASSERT_EQ(list.Size(), 1);
    EXPECT_EQ(list.GetItem(0)->kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(list.GetItem(0)->bits, ref.bits);
    // Over empty cells only, and outside the map: misses.
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 4, 4.5f, ref, &list, false));
    unchanged();
    EXPECT_FALSE(Tilemap_InstancePlace(inst, -50, -50, ref, &list, false));
    unchanged();
    EXPECT_EQ(list.Size(), 1);
    // The rectangle over several solid tiles also lists the map once.
    EXPECT_TRUE(Tilemap_CollisionRect(0, 0, 11, 11, ref, &list, false));
    EXPECT_EQ(list.Size(), 2);
    list.Clear();
}
