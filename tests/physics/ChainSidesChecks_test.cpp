// Chain fixtures as walls: a body meets an open chain and a closed loop from
// either side and stops at it, as it does at an edge; each side's contact is
// the fixture's one pair of events a frame, and both sides go with it.
#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

int32_t g_Check23WallEvents = 0, g_Check23BoxEvents = 0;
double g_Check23Points = 0;

struct Check23Phys_ChainSides : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // Objects 0 (walls) and 1 (boxes) collide.
        Variable_BuiltIn_Init();
        g_Check23WallEvents = g_Check23BoxEvents = 0;
        auto wall = [](CInstance*, CInstance*) { ++g_Check23WallEvents; };
        auto box = [](CInstance* self, CInstance*) {
            ++g_Check23BoxEvents;
            RValue r;
            RValue_InitUndefined(&r);
            Variable_GetBuiltIn(self, Variable_BuiltIn_Find("phy_collision_points"), NO_ARRAY_INDEX, &r);
            g_Check23Points = r.val;
            RValue_Release(&r);
        };
        ASSERT_TRUE(LoadGame({ObjectDef("obj_wall", -1, {{EVENT_COLLISION, 1, wall}}),
                              ObjectDef("obj_box", -1, {{EVENT_COLLISION, 0, box}})}));
        UsePhysics();
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    CInstance* wall = nullptr;
    // A wall of the kind through the points, bound to a static instance at the origin.
    void Wall(const char* kind, std::vector<std::pair<double, double>> points)
    {
        wall = Create(0, 0, 0);
        const int32_t f = int32_t(Call("physics_fixture_create"));
        const std::string k = kind;
        if (k == "edge") {
            Call("physics_fixture_set_edge_shape",
                 {Num(f), Num(points[0].first), Num(points[0].second), Num(points[1].first), Num(points[1].second)});
        } else {
            Call("physics_fixture_set_chain_shape", {Num(f), Num(k == "loop" ? 1 : 0)});
            for (auto [x, y] : points) Call("physics_fixture_add_point", {Num(f), Num(x), Num(y)});
        }
        ASSERT_EQ(Call("physics_fixture_bind", {Num(f), Num(wall->m_id)}, wall), 0) << kind;
    }
    // A dynamic 8 x 8 box at (x, y) moving at (vx, vy) pixels a second.
    CInstance* Mover(double x, double y, double vx, double vy)
    {
        CInstance* b = Create(1, float(x), float(y));
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(b->m_id)}, b);
        Body(b)->body->SetLinearVelocity(b2Vec2(float(vx * 0.1), float(vy * 0.1)));
        return b;
    }
};

}  // namespace

// Boxes 30 pixels to either side of the wall head for it at 300 pixels a
// second; after a second each is still on its own side.
TEST_F(Check23Phys_ChainSides, ABodyStopsAtAChainFromEitherSide)
{
    struct Case {
        const char* kind;
        std::vector<std::pair<double, double>> points;
        bool clockwise;  // of the order given, on screen
    };
    const Case cases[] = {
        {"edge", {{0, 100}, {200, 100}}, true},
        {"chain", {{0, 100}, {200, 100}}, true},
        {"chain", {{200, 100}, {0, 100}}, true},
        {"loop", {{0, 100}, {200, 100}, {200, 300}, {0, 300}}, true},
        {"loop", {{0, 300}, {200, 300}, {200, 100}, {0, 100}}, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Wall(c.kind, c.points);
        CInstance* above = Mover(100, 70, 0, 300);
        CInstance* below = Mover(100, 130, 0, -300);
        for (int32_t k = 0; k < 60; ++k) Step();
        EXPECT_LT(above->m_y, 100) << c.kind << (c.clockwise ? " clockwise" : " anticlockwise");
        EXPECT_GT(below->m_y, 100) << c.kind << (c.clockwise ? " clockwise" : " anticlockwise");
    }
}

// A box pressed by gravity onto each side of a chain in turn: one pair of
// events a frame until it sleeps, with the points of the side it rests on. The chain's
// friction set on the fixture holds on both sides, and removing the fixture
// takes both: the box then falls through.
TEST_F(Check23Phys_ChainSides, EachSideIsTheFixturesOneContactAndGoesWithIt)
{
    int32_t events = -1;
    for (const double gravity : {10.0, -10.0}) {
        TearDown();
        SetUp();
        Physics_CurrentWorld()->SetGravity(0, float(gravity));
        Wall("chain", {{0, 100}, {200, 100}});
        CInstance* box = Mover(100, gravity > 0 ? 95 : 105, 0, 0);
        for (int32_t k = 0; k < 30; ++k) Step(30);  // two sub-steps a frame
        EXPECT_NEAR(box->m_y, gravity > 0 ? 96 : 104, 1) << gravity;
        // One pair a frame until the box sleeps, alike on both sides.
        EXPECT_EQ(g_Check23WallEvents, g_Check23BoxEvents) << gravity;
        EXPECT_LE(g_Check23BoxEvents, 30) << gravity;
        if (events < 0) events = g_Check23BoxEvents;
        EXPECT_EQ(g_Check23BoxEvents, events) << gravity;
        EXPECT_GT(events, 10);
        EXPECT_EQ(g_Check23Points, 2 * 2) << gravity;  // two manifolds of two points

        EXPECT_EQ(ReportOf([&] { Call("physics_set_friction", {Num(0), Num(0.7)}, wall); }), "");
        int32_t sides = 0;
        for (b2Fixture* f = Body(wall)->body->GetFixtureList(); f; f = f->GetNext(), ++sides)
            EXPECT_FLOAT_EQ(f->GetFriction(), 0.7f) << gravity;
        EXPECT_EQ(sides, 2) << gravity;

        EXPECT_EQ(Call("physics_remove_fixture", {Num(wall->m_id), Num(0)}, wall), 1);
        EXPECT_EQ(Body(wall)->body->GetFixtureList(), nullptr) << gravity;
        for (int32_t k = 0; k < 30; ++k) Step(30);
        if (gravity > 0)
            EXPECT_GT(box->m_y, 110) << gravity;
        else
            EXPECT_LT(box->m_y, 90) << gravity;
    }
}

// physics_test_overlap takes a chain's first segment, as it takes the first
// child of every shape: the chain's other side adds no segment to it.
TEST_F(Check23Phys_ChainSides, AnOverlapTestMeetsOnlyTheChainsFirstSegment)
{
    Wall("chain", {{0, 100}, {100, 100}, {100, 200}});
    CInstance* box = Mover(300, 300, 0, 0);
    EXPECT_EQ(Call("physics_test_overlap", {Num(50), Num(100), Num(0), Num(wall->m_id)}, box), 1);
    EXPECT_EQ(Call("physics_test_overlap", {Num(100), Num(150), Num(0), Num(wall->m_id)}, box), 0);
}
