// The collision and placement built-ins with tilemap references as targets:
// hits and misses of the shape, placement and motion built-ins, tilemaps
// mixed with objects in an array target, the _list forms listing a tilemap
// once however many tiles it meets, and ordered lists placing a tilemap by
// its element's position.
#include "TilemapTargetsTest.h"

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
