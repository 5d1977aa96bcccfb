// An instance with a precise mask of several frames placed on a tilemap: the
// frame whose mask is tested is the one drawn, also for an image_index past
// the int32 range or of no number (which the tilemap test read as the most
// negative integer, another frame than the one shown).
#include <cmath>
#include <limits>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "TilemapRoom.h"
#include "core/Code_Function.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

namespace Ck40Coll {

using testval::Num;
using namespace objtest;

constexpr uint32_t kTileFramesMapRef = 0x1000004;
constexpr int32_t kTileFramesSprite = 1;
constexpr int32_t kTileFramesCount = 5;

// Tile set image 8 x 4 (sprite 0) of plain tiles; the instance's sprite 1 is
// a precise 16 x 16 frame centred on its position, in five frames.
bool TileFramesSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) *out = TileSetSprite{8, 4, true, 0, nullptr};
    else if (sprite == kTileFramesSprite) *out = TileSetSprite{16, 16, true, COLLISION_KIND_PRECISE, nullptr};
    else return false;
    return true;
}
bool TileFramesCollision(int32_t sprite, CollisionSprite* out)
{
    if (sprite != kTileFramesSprite) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = kTileFramesCount;
    out->collisionKind = COLLISION_KIND_PRECISE;
    return true;
}
bool TileFramesExists(int32_t sprite) { return sprite == kTileFramesSprite; }
int32_t TileFramesFrames(int32_t) { return kTileFramesCount; }

// Only the mask of one frame (wrapped into the sprite's frames as the
// sprite module does) has pixels.
int32_t s_tileFramesSolid = 0;
bool TileFramesMask(const MaskPlacement& m, int32_t, int32_t)
{
    int64_t f = m.frame % kTileFramesCount;
    if (f < 0) f += kTileFramesCount;
    return f == s_tileFramesSolid;
}

const uint32_t kTileFramesTable[2] = {0, 1};

struct Ck40CollTileFrames : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;  // 3 x 3 solid tiles of 4 x 4: room 0 .. 12

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"player"}}));
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        tiles.SetUp(room, {TileFramesSet, TileFramesCollision, TileFramesExists, TileFramesFrames}, kTileFramesTable,
                    2);
        g_SpriteMaskTests.point = TileFramesMask;
        map = tiles.AddMap(0, 0, 3, 3);
        for (int32_t c = 0; c < 9; ++c) map->m_cells[c] = 1;
    }
    void TearDown() override
    {
        tiles.TearDown();
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        GameTest::TearDown();
    }
    RValue Map() const
    {
        RValue v;
        RValue_InitRef(&v, kTileFramesMapRef, map->m_id);
        return v;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        const double d = (r.kind & KIND_MASK) == VALUE_REF ? 1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
};

TEST_F(Ck40CollTileFrames, TheMaskTestedOnATilemapIsTheFrameDrawn)
{
    CInstance* self = Create(0, 100, 100);
    self->SetSpriteIndex(kTileFramesSprite);
    self->m_imageSpeed = 0;
    struct Case {
        const char* what;
        float imageIndex;
        int32_t drawn;  // the frame shown for it
    } cases[] = {
        {"a frame within the sprite", 3.5f, 3},
        {"an index past the frames", 7, 2},
        {"an index past the int32 range", 4294967296.0f, 1},
        {"a negative index past the int32 range", -4294967296.0f, 4},
        {"an index of no number", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        self->m_imageIndex = c.imageIndex;
        for (int32_t solid = 0; solid < kTileFramesCount; ++solid) {
            SCOPED_TRACE(solid);
            s_tileFramesSolid = solid;
            const double meets = solid == c.drawn ? 1.0 : 0.0;
            EXPECT_EQ(Real("place_meeting", {Num(6), Num(6), Map()}, self), meets);
            EXPECT_EQ(Real("instance_place", {Num(6), Num(6), Map()}, self), solid == c.drawn ? 1.0 : -4.0);
            EXPECT_EQ(Real("place_empty", {Num(6), Num(6), Map()}, self), 1.0 - meets);
        }
    }
}

}  // namespace Ck40Coll
