// Tilemap collisions whose pixel spans leave 32-bit integers: a wide grid of
// wide tiles, a frame-table entry far beyond the tile set image, and precise
// lines much longer than a tile (a vertical one is handed to the mask test
// whole).
#include "../objects/Event_TestGame.h"
#include "TilemapRoom.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using namespace objtest;

namespace {

// Tile set image 8 x 4, every pixel solid; its width and mask kind per test.
const uint8_t kSpanMask[4] = {0xFF, 0xFF, 0xFF, 0xFF};
uint32_t s_spanFrames[2] = {0, 1};
int32_t s_spanImageWidth = 8;
int32_t s_spanKind = COLLISION_KIND_PRECISE;

bool SpanTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) {
        *out = TileSetSprite{s_spanImageWidth, 4, true, s_spanKind, kSpanMask};
        return true;
    }
    if (sprite == 1) {
        *out = TileSetSprite{4, 4, true, 0, nullptr};
        return true;
    }
    return false;
}

struct RoomEdgeTilemapSpans : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;
    RValue ref{};

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        s_spanFrames[1] = 1;
        s_spanImageWidth = 8;
        s_spanKind = COLLISION_KIND_PRECISE;
        tiles.SetUp(room, {SpanTileSet, TilemapRoom_BoxCollision, TilemapRoom_BoxExists, TilemapRoom_BoxFrames},
                    s_spanFrames, 2);
        map = tiles.AddMap(0, 0, 3, 3);
        for (int32_t c = 0; c < 9; ++c) map->m_cells[c] = 1;  // every cell solid
        RValue_InitRef(&ref, 0x1000004, map->m_id);
    }
    void TearDown() override
    {
        tiles.TearDown();
        GameTest::TearDown();
        s_spanFrames[1] = 1;
        s_spanImageWidth = 8;
        s_spanKind = COLLISION_KIND_PRECISE;
    }
};

}  // namespace

TEST_F(RoomEdgeTilemapSpans, WideGridsAndFarFrameEntriesAreMeasuredWithoutOverflow)
{
    // 40000 tiles of 60000 pixels: the map is 2.4e9 pixels wide.
    s_spanImageWidth = 60000;
    s_spanKind = 0;
    tiles.tileset->m_tileWidth = 60000;
    CLayerTilemapElement* wide = tiles.AddMap(0, 0, 40000, 1);
    ASSERT_NE(wide, nullptr);
    wide->m_cells[0] = 1;
    wide->m_cells[39999] = 1;
    RValue wideRef;
    RValue_InitRef(&wideRef, 0x1000004, wide->m_id);
    const float last = 39999.0f * 60000;
    EXPECT_TRUE(Tilemap_PointPlace(last + 10, 1, wideRef, nullptr));
    EXPECT_FALSE(Tilemap_PointPlace(last - 60000 + 10, 1, wideRef, nullptr)) << "an empty cell";
    EXPECT_TRUE(Tilemap_CollisionRect(last + 10, 1, last + 20, 2, wideRef, nullptr, false));
    EXPECT_TRUE(Tilemap_CollisionRect(10, 1, 20, 2, wideRef, nullptr, false));
    CInstance* inst = Create(0, 100, 100);
    inst->SetSpriteIndex(1);
    EXPECT_TRUE(Tilemap_InstancePlace(inst, 10, 0, wideRef, nullptr, false));
    EXPECT_FALSE(Tilemap_InstancePlace(inst, 70000, 0, wideRef, nullptr, false));

    // A frame-table entry naming an image row far below the tile set image
    // (2^30 rows down) samples nothing, precisely or by point.
    tiles.tileset->m_tileWidth = 4;
    s_spanImageWidth = 8;
    s_spanKind = COLLISION_KIND_PRECISE;
    s_spanFrames[1] = 0x80000001u;
    EXPECT_FALSE(Tilemap_PointPlace(5, 5, ref, nullptr));
    EXPECT_FALSE(Tilemap_CollisionRect(4, 4, 7, 7, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(4, 5, 7, 6, ref, nullptr, true));
    EXPECT_TRUE(Tilemap_CollisionRect(4, 4, 7, 7, ref, nullptr, false)) << "not precise: the tile counts";
}

TEST_F(RoomEdgeTilemapSpans, PreciseLinesFarLongerThanATileStillMeetIt)
{
    const struct {
        float x1, y1, x2, y2;
        bool hit;
    } lines[] = {
        {5, 5, 5, 6, true},
        {5, -1e3f, 5, 1e3f, true},
        {5, -1e9f, 5, 1e9f, true},                    // vertical, passed whole
        {5, -1e9f, 5.001f, 1e9f, true},               // nearly vertical: clipped to a sliver of x
        {-1e9f, 5, 1e9f, 6, true},                    // nearly horizontal
        {20, -1e9f, 20, 1e9f, false},                 // beside the map
        {-1e6f, -1e6f + 20, 1e6f, 1e6f + 20, false},  // a diagonal that passes beside every tile
    };
    for (const auto& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
        EXPECT_EQ(Tilemap_CollisionLine(l.x1, l.y1, l.x2, l.y2, ref, nullptr, true), l.hit);
    }
    // A tile whose image is solid in one pixel only is found by a long line through that pixel.
    static const uint8_t kOnePixel[4] = {0x00, 0x08, 0x00, 0x00};  // image 1, pixel (0, 1)
    g_pSpriteGetTileSet = [](int32_t sprite, TileSetSprite* out) {
        if (sprite != 0) return false;
        *out = TileSetSprite{8, 4, true, COLLISION_KIND_PRECISE, kOnePixel};
        return true;
    };
    EXPECT_TRUE(Tilemap_CollisionLine(4.5f, -1e9f, 4.5f, 1e9f, ref, nullptr, true));
    EXPECT_FALSE(Tilemap_CollisionLine(5.5f, -1e9f, 5.5f, 1e9f, ref, nullptr, true));
}
