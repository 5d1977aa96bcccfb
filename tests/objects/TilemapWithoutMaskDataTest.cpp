// Tilemaps whose tile set image has no mask data (a tile set without precise
// masks, or one whose masks were never built): the tile's bit was read as
// clear, so an instance with a precise mask passed through every tile of such
// a map with place_meeting, and a precise tile set without its masks met
// nothing at all. Without a tile set mask the tile's area decides.
#include <functional>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "TilemapRoom.h"
#include "core/Code_Function.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

using testval::Num;
using namespace objtest;

namespace {

constexpr uint32_t kBareMapRef = 0x1000004;
constexpr int32_t kBarePreciseSprite = 1;
int32_t s_bareTileKind = 0;

// Tile set image 8 x 4 (sprite 0), no mask data; the instance's sprite 1
// has a precise 16 x 16 frame centred on its position.
bool BareTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite == 0) *out = TileSetSprite{8, 4, true, s_bareTileKind, nullptr};
    else if (sprite == kBarePreciseSprite) *out = TileSetSprite{16, 16, true, COLLISION_KIND_PRECISE, nullptr};
    else return false;
    return true;
}
bool BareCollision(int32_t sprite, CollisionSprite* out)
{
    if (sprite != kBarePreciseSprite) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    out->collisionKind = COLLISION_KIND_PRECISE;
    return true;
}
bool BareExists(int32_t sprite) { return sprite == kBarePreciseSprite; }
int32_t BareFrames(int32_t) { return 1; }

// The instance's mask: set from `solidFrom` pixels right of its position on.
int32_t s_bareSolidFrom = 0;
bool BareHalfMask(const MaskPlacement& m, int32_t x, int32_t) { return x >= m.x + s_bareSolidFrom; }

const uint32_t kBareTileFrames[2] = {0, 1};

struct Check25Coll_TilesWithoutMasks : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* map = nullptr;  // 3 x 3 solid tiles of 4 x 4: room 0 .. 12

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"player"}}));
        CollisionTree_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        s_bareTileKind = 0;
        s_bareSolidFrom = 0;
        tiles.SetUp(room, {BareTileSet, BareCollision, BareExists, BareFrames}, kBareTileFrames, 2);
        g_SpriteMaskTests = {};
        g_SpriteMaskTests.point = BareHalfMask;
        map = tiles.AddMap(0, 0, 3, 3);
        for (int32_t c = 0; c < 9; ++c) map->m_cells[c] = 1;
    }
    void TearDown() override
    {
        g_SpriteMaskTests = {};
        tiles.TearDown();
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        GameTest::TearDown();
    }
    RValue Map() const
    {
        RValue v;
        RValue_InitRef(&v, kBareMapRef, map->m_id);
        return v;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        const double d = (r.kind & KIND_MASK) == VALUE_REF ? 1.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

TEST_F(Check25Coll_TilesWithoutMasks, APreciseInstanceMeetsTilesOfASetWithoutMaskData)
{
    CInstance* self = Create(0, 100, 100);
    self->SetSpriteIndex(kBarePreciseSprite);
    struct Case {
        const char* what;
        float x;
        int32_t solidFrom;
        bool meets;
    } cases[] = {
        {"its solid half over the map's right column", 10, 0, true},
        {"its solid half over the left column", -2, 0, true},
        {"only its clear part over the map", 10, 4, false},
        {"beside the map", 30, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s_bareSolidFrom = c.solidFrom;
        EXPECT_EQ(Real("place_meeting", {Num(c.x), Num(6), Map()}, self), c.meets ? 1.0 : 0.0);
        EXPECT_EQ(Real("instance_place", {Num(c.x), Num(6), Map()}, self), c.meets ? 1.0 : -4.0);
        EXPECT_EQ(self->m_x, 100);
    }
}

TEST_F(Check25Coll_TilesWithoutMasks, APreciseTileSetWithoutMaskDataIsSolidOverItsTiles)
{
    s_bareTileKind = COLLISION_KIND_PRECISE;
    map->m_cells[4] = 0;  // the middle cell, room 4 .. 8, is empty
    struct Case {
        const char* name;
        std::vector<double> shape;
        bool meets;
    } cases[] = {
        {"collision_point", {1, 1}, true},
        {"collision_point", {5, 5}, false},
        {"collision_rectangle", {1, 1, 2, 2}, true},
        {"collision_rectangle", {5, 5, 6, 6}, false},
        {"collision_line", {0.5, 0.5, 2.5, 2.5}, true},
        {"collision_line", {5, 5, 6, 6}, false},
        {"collision_ellipse", {0, 0, 3, 3}, true},
        {"collision_ellipse", {5, 5, 7, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.shape[0]);
        std::vector<RValue> args;
        for (double d : c.shape) args.push_back(Num(d));
        args.push_back(Map());
        args.push_back(Num(1));  // precise
        args.push_back(Num(0));
        EXPECT_EQ(Real(c.name, args), c.meets ? 1.0 : -4.0);
    }
    CInstance* self = Create(0, 100, 100);
    self->SetSpriteIndex(kBarePreciseSprite);
    EXPECT_EQ(Real("place_meeting", {Num(10), Num(6), Map()}, self), 1.0);
}
