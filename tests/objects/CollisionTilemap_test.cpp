// The collision and placement built-ins with tilemap references as targets:
// hits and misses of the shape, placement and motion built-ins, tilemaps
// mixed with objects in an array target, the _list forms listing a tilemap
// once however many tiles it meets, and ordered lists placing a tilemap by
// its element's position.
#include <cmath>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "TilemapRoom.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using testval::Num;
using testval::Undef;

using namespace objtest;

namespace {

constexpr uint32_t kTilemapRef = 0x1000004;

// Instance sprite 0: a 16x16 box centred on the position.
bool TilemapSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    return true;
}
bool TilemapExists(int32_t s) { return s == 0; }
int32_t TilemapFrames(int32_t) { return 1; }

// Tile set image 8 x 4 without precise masks: every non-empty tile is solid.
bool GetTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite != 0) return false;
    *out = TileSetSprite{8, 4, true, 0, nullptr};
    return true;
}
const uint32_t kFrames[2] = {0, 1};

enum : int32_t { TILE_PLAYER = 0, TILE_ENEMY = 1 };

struct TilemapTargets : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* mapA = nullptr;  // element at (0, 0): room 0..12
    CLayerTilemapElement* mapB = nullptr;  // element at (100, 0): room 100..112
    std::vector<int32_t> lists;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"player"}, ObjectDef{"enemy"}}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);

        tiles.SetUp(room, {GetTileSet, TilemapSprite, TilemapExists, TilemapFrames}, kFrames, 2);
        mapA = tiles.AddMap(0, 0, 3, 3);
        mapB = tiles.AddMap(100, 0, 3, 3);
        for (CLayerTilemapElement* m : {mapA, mapB})
            for (int32_t c = 0; c < 9; ++c) m->m_cells[c] = 1;
    }
    void TearDown() override
    {
        for (int32_t l : lists) DsList_DestroyIndex(l);
        tiles.TearDown();
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        GameTest::TearDown();
    }

    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    int32_t NewList()
    {
        lists.push_back(DsList_CreateIndex());
        return lists.back();
    }

    static RValue Map(const CLayerTilemapElement* m)
    {
        RValue v;
        RValue_InitRef(&v, kTilemapRef, m->m_id);
        return v;
    }
    // An array target: tilemaps and plain numbers (object indices) in order.
    static RValue Targets(std::vector<RValue> items)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, static_cast<int32_t>(items.size()));
        for (size_t k = 0; k < items.size(); ++k) a->items[k] = items[k];
        return v;
    }
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        std::vector<RValue*> ptrs;
        for (RValue& a : args) ptrs.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(self, nullptr, result, static_cast<int32_t>(args.size()), index, ptrs.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(args), self);
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // The reference payload of a single result, or a marker for noone.
    static uint64_t Payload(RValue r)
    {
        const bool isRef = (r.kind & KIND_MASK) == VALUE_REF;
        const uint64_t p = isRef ? r.v64 : ~0ull;
        EXPECT_TRUE(isRef || RValue_AsReal(&r) == -4.0);
        RValue_Release(&r);
        return p;
    }
    static uint64_t PayloadOf(const CLayerTilemapElement* m) { return (uint64_t{kTilemapRef} << 32) | uint32_t(m->m_id); }
    static uint64_t PayloadOf(const CInstance* i)
    {
        return (uint64_t{REFTYPE_INSTANCE} << 32) | uint32_t(i->m_id);
    }
    static constexpr uint64_t kNoone = ~0ull;

    std::vector<uint64_t> Contents(int32_t list)
    {
        std::vector<uint64_t> out;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; l && k < l->Size(); ++k) {
            RValue* item = l->GetItem(k);
            EXPECT_EQ(item->kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
            out.push_back(item->v64);
        }
        return out;
    }
};

}  // namespace

TEST_F(TilemapTargets, ShapeQueriesHitAndMissTilemaps)
{
    const uint64_t a = PayloadOf(mapA);
    struct Case {
        const char* name;
        std::vector<double> coords;
        uint64_t expected;
    };
    const Case cases[] = {
        {"collision_point", {5, 5}, a},
        {"collision_point", {20, 5}, kNoone},
        {"collision_point", {-0.5, 5}, kNoone},
        {"collision_rectangle", {10, 10, 30, 30}, a},
        {"collision_rectangle", {13, 0, 30, 30}, kNoone},
        {"collision_line", {-10, 6, 5, 6}, a},
        {"collision_line", {-10, 20, 30, 20}, kNoone},
        {"collision_circle", {15, 6, 4}, a},
        {"collision_circle", {20, 6, 4}, kNoone},
        {"instance_position", {11, 11}, a},
        {"instance_position", {11, 13}, kNoone},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.coords) args.push_back(Num(d));
        args.push_back(Map(mapA));
        if (std::string(c.name) != "instance_position") {
            args.push_back(Num(0));
            args.push_back(Num(0));
        }
        EXPECT_EQ(Payload(Call(c.name, std::move(args))), c.expected) << c.name << " at " << c.coords[0];
    }
    // An emptied cell no longer collides.
    mapA->m_cells[1 * 3 + 1] = 0;
    EXPECT_EQ(Payload(Call("collision_point", {Num(5), Num(5), Map(mapA), Num(0), Num(0)})), kNoone);
    EXPECT_EQ(Real("position_meeting", {Num(5), Num(5), Map(mapA)}), 0.0);
    EXPECT_EQ(Real("position_meeting", {Num(1), Num(1), Map(mapA)}), 1.0);
}

TEST_F(TilemapTargets, ArrayTargetsMixTilemapsWithObjects)
{
    CInstance* enemy = Make(TILE_ENEMY, 6, 6);
    CInstance* far = Make(TILE_ENEMY, 50, 6);
    // The first target that hits decides, tilemap or object.
    EXPECT_EQ(Payload(Call("collision_point", {Num(5), Num(5), Targets({Map(mapA), Num(TILE_ENEMY)}), Num(0), Num(0)})),
              PayloadOf(mapA));
    EXPECT_EQ(Payload(Call("collision_point", {Num(5), Num(5), Targets({Num(TILE_ENEMY), Map(mapA)}), Num(0), Num(0)})),
              PayloadOf(enemy));
    EXPECT_EQ(Payload(Call("collision_rectangle",
                           {Num(45), Num(0), Num(55), Num(10), Targets({Map(mapA), Num(TILE_ENEMY)}), Num(0), Num(0)})),
              PayloadOf(far));
    EXPECT_EQ(Payload(Call("collision_line",
                           {Num(20), Num(30), Num(90), Num(30), Targets({Map(mapA), Num(TILE_ENEMY)}), Num(0), Num(0)})),
              kNoone);
    EXPECT_EQ(Payload(Call("collision_circle", {Num(30), Num(30), Num(2), Targets({Map(mapA), Map(mapB), Num(TILE_ENEMY)}),
                                                 Num(0), Num(0)})),
              kNoone);
}

TEST_F(TilemapTargets, PlacementAgainstTilemaps)
{
    CInstance* self = Make(TILE_PLAYER, 40, 40);
    CInstance* enemy = Make(TILE_ENEMY, 70, 40);
    // Self's 16x16 box placed at (0, 0) covers tiles of map A.
    EXPECT_EQ(Real("place_meeting", {Num(0), Num(0), Map(mapA)}, self), 1.0);
    EXPECT_EQ(Real("place_meeting", {Num(40), Num(40), Map(mapA)}, self), 0.0);
    EXPECT_EQ(Real("place_meeting", {Num(30), Num(6), Map(mapA)}, self), 0.0);
    EXPECT_EQ(Real("place_meeting", {Num(70), Num(40), Targets({Map(mapA), Num(TILE_ENEMY)})}, self), 1.0);
    EXPECT_EQ(Real("place_empty", {Num(100), Num(0), Map(mapB)}, self), 0.0);
    EXPECT_EQ(Real("place_empty", {Num(100), Num(30), Map(mapB)}, self), 1.0);

    EXPECT_EQ(Payload(Call("instance_place", {Num(10), Num(10), Map(mapA)}, self)), PayloadOf(mapA));
    EXPECT_EQ(Payload(Call("instance_place", {Num(40), Num(40), Targets({Map(mapA), Num(TILE_ENEMY)})}, self)), kNoone);
    EXPECT_EQ(Payload(Call("instance_place", {Num(65), Num(40), Targets({Map(mapA), Num(TILE_ENEMY)})}, self)),
              PayloadOf(enemy));
    EXPECT_EQ(Payload(Call("instance_place", {Num(105), Num(5), Targets({Num(TILE_ENEMY), Map(mapB)})}, self)),
              PayloadOf(mapB));
    // The tests leave self where it was.
    EXPECT_EQ(self->m_x, 40);
    EXPECT_EQ(self->m_y, 40);
}

TEST_F(TilemapTargets, MoveAndCollideStopsAtATilemapListingItOnce)
{
    CInstance* self = Make(TILE_PLAYER, 40, 6);
    RValue r = Call("move_and_collide", {Num(-40), Num(0), Map(mapA), Num(8), Undef()}, self);
    ASSERT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(r.pRefArray), 1);
    EXPECT_EQ(r.pRefArray->items[0].v64, PayloadOf(mapA));
    RValue_Release(&r);
    // Blocked by the map, it slid round its corner: never inside it, and
    // the map listed once however many steps met it.
    EXPECT_LT(self->m_x, 20);
    EXPECT_GT(self->m_y - 8, 12);
    EXPECT_EQ(Real("place_meeting", {Num(self->m_x), Num(self->m_y), Map(mapA)}, self), 0.0);

    // Free to move the other way: nothing listed.
    const float x = self->m_x;
    r = Call("move_and_collide", {Num(10), Num(0), Targets({Map(mapA), Map(mapB)}), Undef(), Undef()}, self);
    EXPECT_EQ(Array_Length(r.pRefArray), 0);
    RValue_Release(&r);
    EXPECT_FLOAT_EQ(self->m_x, x + 10);
}

TEST_F(TilemapTargets, ListFormsAddATilemapOnce)
{
    CInstance* self = Make(TILE_PLAYER, 200, 200);
    Make(TILE_ENEMY, 6, 6);
    const int32_t l1 = NewList();
    // Nine solid tiles meet the rectangle; the map is one hit.
    EXPECT_EQ(Real("collision_rectangle_list", {Num(0), Num(0), Num(11), Num(11), Map(mapA), Num(0), Num(0), Num(l1),
                                                Num(0)}),
              1.0);
    EXPECT_EQ(Contents(l1), std::vector<uint64_t>{PayloadOf(mapA)});
    // A miss adds nothing and counts 0.
    const int32_t l2 = NewList();
    EXPECT_EQ(Real("collision_point_list", {Num(50), Num(50), Targets({Map(mapA), Num(TILE_ENEMY)}), Num(0), Num(0),
                                            Num(l2), Num(0)}),
              0.0);
    EXPECT_TRUE(Contents(l2).empty());
    // Mixed: the map and the instance each counted once.
    const int32_t l3 = NewList();
    EXPECT_EQ(Real("collision_line_list", {Num(-5), Num(6), Num(20), Num(6), Targets({Map(mapA), Num(TILE_ENEMY)}), Num(0),
                                           Num(0), Num(l3), Num(0)}),
              2.0);
    EXPECT_EQ(Contents(l3).size(), 2u);
    const int32_t l4 = NewList();
    EXPECT_EQ(Real("instance_place_list", {Num(4), Num(4), Map(mapA), Num(l4), Num(0)}, self), 1.0);
    EXPECT_EQ(Contents(l4), std::vector<uint64_t>{PayloadOf(mapA)});
    const int32_t l5 = NewList();
    EXPECT_EQ(Real("instance_position_list", {Num(105), Num(5), Targets({Map(mapA), Map(mapB)}), Num(l5)}), 1.0);
    EXPECT_EQ(Contents(l5), std::vector<uint64_t>{PayloadOf(mapB)});
    const int32_t l6 = NewList();
    EXPECT_EQ(Real("collision_circle_list", {Num(6), Num(6), Num(3), Map(mapA), Num(0), Num(0), Num(l6), Num(0)}), 1.0);
    EXPECT_EQ(Contents(l6), std::vector<uint64_t>{PayloadOf(mapA)});
}

TEST_F(TilemapTargets, OrderedListsPlaceTilemapsByTheirElementPosition)
{
    CInstance* enemy = Make(TILE_ENEMY, 50, 6);
    const uint64_t a = PayloadOf(mapA), b = PayloadOf(mapB), e = PayloadOf(enemy);
    auto targets = [&] { return Targets({Map(mapB), Num(TILE_ENEMY), Map(mapA)}); };

    // From the box centre (95, 5): map B at (100, 0), the enemy at (50, 6), map A at (0, 0).
    const int32_t l1 = NewList();
    EXPECT_EQ(Real("collision_rectangle_list",
                   {Num(-10), Num(-10), Num(200), Num(20), targets(), Num(0), Num(0), Num(l1), Num(1)}),
              3.0);
    EXPECT_EQ(Contents(l1), (std::vector<uint64_t>{b, e, a}));

    // Lines order from their first point, whichever way they run.
    const int32_t l2 = NewList();
    Real("collision_line_list", {Num(0), Num(6), Num(110), Num(6), targets(), Num(0), Num(0), Num(l2), Num(1)});
    EXPECT_EQ(Contents(l2), (std::vector<uint64_t>{a, e, b}));
    const int32_t l3 = NewList();
    Real("collision_line_list", {Num(110), Num(6), Num(0), Num(6), targets(), Num(0), Num(0), Num(l3), Num(1)});
    EXPECT_EQ(Contents(l3), (std::vector<uint64_t>{b, e, a}));

    // Unordered: the order collected, which follows the array.
    const int32_t l4 = NewList();
    Real("collision_line_list", {Num(0), Num(6), Num(110), Num(6), targets(), Num(0), Num(0), Num(l4), Num(0)});
    EXPECT_EQ(Contents(l4), (std::vector<uint64_t>{b, e, a}));

    // Moving the element moves it in the order.
    mapA->m_x = 60;
    mapA->m_y = 0;
    const int32_t l5 = NewList();
    Real("collision_line_list", {Num(0), Num(6), Num(110), Num(6), targets(), Num(0), Num(0), Num(l5), Num(1)});
    EXPECT_EQ(Contents(l5), (std::vector<uint64_t>{e, a, b}));
}

TEST_F(TilemapTargets, PlacingAStructAgainstATilemapIsReportedNotTried)
{
    // A struct as self cannot be placed: instance_place_list and
    // place_meeting report it instead of moving it as an instance.
    RValue vars;
    ZBObjectBase* s = RValue_SetNewStruct(&vars);
    auto* self = reinterpret_cast<CInstance*>(s);
    const int32_t l = NewList();
    EXPECT_NE(ReportOf([&] { Call("instance_place_list", {Num(4), Num(4), Map(mapA), Num(l), Num(0)}, self); })
                  .find("current self is not an instance"),
              std::string::npos);
    EXPECT_TRUE(Contents(l).empty());
    EXPECT_NE(ReportOf([&] { Call("instance_place_list", {Num(4), Num(4), Map(mapA), Num(l), Num(0)}); })
                  .find("current self is not an instance"),
              std::string::npos);
    EXPECT_NE(ReportOf([&] { Call("place_meeting", {Num(4), Num(4), Map(mapA)}, self); })
                  .find("current self is not an instance"),
              std::string::npos);
    RValue_Release(&vars);
}
