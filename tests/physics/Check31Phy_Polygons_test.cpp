// Polygon fixtures whose points were given in the refused order: the points
// stay after the report, and the bound polygon is the hull of them.
#include <cmath>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Check31PhyPolygons : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a")}));
        MakeWorld(0.1f);
    }
};

// Points anti-clockwise on screen are reported at the third one (the point
// kept); binding then makes the body from their hull, as a clockwise list
// of the same corners would. The binding refused them as a shape of no area.
TEST_F(Check31PhyPolygons, PointsKeptAfterTheOrderReportBindAsTheirHull)
{
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> points;  // pixels
        double mass;                                    // density 1, 0.1 m a pixel
    } cases[] = {
        {"triangle anti-clockwise", {{0, 0}, {0, 10}, {10, 10}}, 0.5},
        {"square anti-clockwise", {{0, 0}, {0, 20}, {20, 20}, {20, 0}}, 4.0},
        {"square clockwise", {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, 4.0},
        {"square with a concave fifth point", {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {10, 10}}, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_polygon_shape", {Num(f)});
        Call("physics_fixture_set_density", {Num(f), Num(1)});
        std::string reports;
        for (const auto& p : c.points) {
            const double x = p.first, y = p.second;
            reports += ReportedScriptError([&] { Call("physics_fixture_add_point", {Num(f), Num(x), Num(y)}); });
        }
        const bool clockwise = std::string(c.name) == "square clockwise";
        EXPECT_EQ(reports.find("is concave or ordered anti-clockwise") == std::string::npos, clockwise) << reports;
        CInstance* i = Create(0, 100, 100);
        double id = -2;
        const std::string bindReport = ReportedScriptError([&] {
            id = Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i);
        });
        EXPECT_EQ(bindReport, "");
        ASSERT_EQ(id, 0);
        ASSERT_NE(Body(i), nullptr);
        EXPECT_NEAR(Body(i)->body->GetMass(), c.mass, 1e-4);
    }
}

}  // namespace
