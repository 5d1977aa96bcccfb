// Fixture shapes, offsets and gear joints that Box2D would stop on: each is
// refused with Box2D's reason in debug mode, binds or makes nothing, and the
// world keeps stepping.
#include <cmath>
#include <limits>
#include <string>

#include "PhysicsGame.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace {

// Builds fixture templates and joints through the script functions that Call runs, and feeds them
// bad points, sizes, offsets, damping and density. Polygon and Chain return the id of a template;
// Bind attaches it to an instance, which gives the instance a body if it has none. A test first
// runs a bad call under ReportOf to get the reason as text, then looks at Body, or at the result
// with g_ErrorSuppress set, to see that nothing was made. The closing Step shows that the world
// still runs.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PhysCheckBadInput : PhysicsTest {
    CInstance* a = nullptr;
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        // No fixture is bound here, so Body(a) stays null until a bind succeeds, and the tests use
        // that to see a refusal.
        a = Create(0, 100, 50);
    }
    double Bind(int32_t fixture, CInstance* target, double dx = 0, double dy = 0)
    {
        return Call("physics_fixture_bind_ext", {Num(fixture), Num(target->m_id), Num(dx), Num(dy)}, target);
    }
    int32_t Polygon(std::initializer_list<std::pair<double, double>> points)
    {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_polygon_shape", {Num(f)});
        Call("physics_fixture_set_density", {Num(f), Num(1)});
        // Points go in after the kind of shape is set, in the order given. A bad point draws its
        // report later, from the bind.
        for (const auto& [x, y] : points) Call("physics_fixture_add_point", {Num(f), Num(x), Num(y)});
        return f;
    }
    int32_t Chain(bool loop, std::initializer_list<std::pair<double, double>> points)
    {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_chain_shape", {Num(f), Num(loop ? 1 : 0)});
        for (const auto& [x, y] : points) Call("physics_fixture_add_point", {Num(f), Num(x), Num(y)});
        return f;
    }
};

TEST_F(PhysCheckBadInput, ShapesWithPointsThatAreNotNumbersAreRefused)
{
    // A NaN coordinate turns the area or squared distance into NaN, and NaN compares false with a
    // limit, so such a shape cannot meet the reported condition.
    const struct {
        const char* what;
        int32_t fixture;
        const char* report;
    } cases[] = {
        {"polygon", Polygon({{kNaN, 0}, {10, 0}, {10, 10}}), "area > b2_epsilon "},
        {"polygon, last point", Polygon({{0, 0}, {10, 0}, {10, 10}, {0, kNaN}}), "area > b2_epsilon "},
        {"open chain", Chain(false, {{0, 0}, {kNaN, 0}}),
         "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"closed chain", Chain(true, {{0, 0}, {10, 0}, {10, kNaN}}),
         "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { Bind(c.fixture, a); }), c.report) << c.what;
        // A reported call gives no result to look at, so the bind runs again with errors
        // suppressed to read its -1. The flag is cleared before the next case, which needs its
        // report.
        g_ErrorSuppress = true;
        EXPECT_EQ(Bind(c.fixture, a), -1) << c.what;
        g_ErrorSuppress = false;
        EXPECT_EQ(Body(a), nullptr) << c.what;
    }
    Step();
}

TEST_F(PhysCheckBadInput, ABoxTooLargeForFloatsIsRefused)
{
    const int32_t f = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_density", {Num(f), Num(1)});
    // Even at 0.1 metres a pixel the sides are 2e29 metres and the area 4e58, far past the float
    // limit of about 3.4e38. A box is refused in its setter, a polygon at the bind.
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_set_box_shape", {Num(f), Num(1e30), Num(1e30)}); }),
              "area > b2_epsilon ");
    g_ErrorSuppress = true;
    EXPECT_EQ(Bind(f, a), -1);  // no shape was kept
    g_ErrorSuppress = false;
    // A polygon of the same size is refused when bound.
    const int32_t p = Polygon({{-1e30, -1e30}, {1e30, -1e30}, {1e30, 1e30}, {-1e30, 1e30}});
    EXPECT_EQ(ReportOf([&] { Bind(p, a); }), "area > b2_epsilon ");
    EXPECT_EQ(Body(a), nullptr);
    Step();
}

TEST_F(PhysCheckBadInput, AnOffsetOrAngleThatIsNotANumberBindsNothing)
{
    const int32_t box = Box(4, 4, 1);
    // A new body.
    EXPECT_EQ(ReportOf([&] { Bind(box, a, kNaN, 0); }), "shift.IsValid() ");
    EXPECT_EQ(Body(a), nullptr);
    // The same template binds after a refusal, and the body's first fixture gets id 0.
    ASSERT_EQ(Bind(box, a), 0);
    // A body already there, with a bad offset or a bad image_angle.
    EXPECT_EQ(ReportOf([&] { Bind(box, a, 0, kNaN); }), "shift.IsValid() ");
    a->m_imageAngle = float(kNaN);
    // The offset is 0 here, so the angle alone makes the shift invalid.
    EXPECT_EQ(ReportOf([&] { Bind(box, a); }), "shift.IsValid() ");
    int32_t fixtures = 0;
    for (b2Fixture* f = Body(a)->body->GetFixtureList(); f; f = f->GetNext()) ++fixtures;
    EXPECT_EQ(fixtures, 1);
    Step();
    // Id 1 follows the 0 above: the two refused binds in between used up no id.
    EXPECT_EQ(Bind(box, a), 1);  // the step gave image_angle back
}

TEST_F(PhysCheckBadInput, InfiniteDampingAndDensityAreRefused)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* setter;
        const char* report;
    } templates[] = {
        {"physics_fixture_set_linear_damping", "b2IsValid(bd->linearDamping) "},
        {"physics_fixture_set_angular_damping", "b2IsValid(bd->angularDamping) "},
    };
    // The damping setters take infinity without a word; the refusal comes when a body is to be
    // made from the template. A new instance for each setter makes sure there is none yet.
    for (const auto& c : templates) {
        const int32_t f = Box(4, 4, 1);
        Call(c.setter, {Num(f), Num(kInf)});
        CInstance* i = Create(0, 10, 10);
        EXPECT_EQ(ReportOf([&] { Bind(f, i); }), c.report) << c.setter;
        EXPECT_EQ(Body(i), nullptr) << c.setter;
    }
    // The density of a bound fixture.
    ASSERT_EQ(Bind(Box(4, 4, 1), a), 0);
    EXPECT_EQ(ReportOf([&] { Call("physics_set_density", {Num(0), Num(kInf)}, a); }), "b2IsValid(density) ");
    EXPECT_EQ(Call("physics_get_density", {Num(0)}, a), 1);
    Step();
}

// A gear joint turns the second body of each of its joints: Box2D needs both
// of those dynamic.
TEST_F(PhysCheckBadInput, AGearOverAJointWhoseSecondBodyIsNotDynamicIsRefused)
{
    CInstance* b = Create(1, 160, 50);
    CInstance* ground = Create(1, 130, 90);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(b->m_id)}, b);
    Call("physics_fixture_bind", {Num(Box(40, 4, 0)), Num(ground->m_id)}, ground);
    auto revolute = [&](CInstance* first, CInstance* second, double x) {
        return Call("physics_joint_revolute_create", {Num(first->m_id), Num(second->m_id), Num(x), Num(50), Num(0),
                                                      Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    };
    // The boxes hang at x 100 and 160, so each hinge sits on its box. Density 0 makes the ground
    // static.
    const double onGround = revolute(a, ground, 100);    // second body static
    const double groundFirst = revolute(ground, b, 160); // second body dynamic
    const double groundFirstToo = revolute(ground, a, 100);
    ASSERT_GT(onGround, 0);
    ASSERT_GT(groundFirst, 0);
    auto gear = [&](double j1, double j2) {
        return Call("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(j1), Num(j2), Num(1)});
    };
    // The side named follows the argument: a static second body in the first joint is m_bodyA, in
    // the second joint m_bodyB.
    EXPECT_EQ(ReportOf([&] { gear(onGround, groundFirst); }), "m_bodyA->m_type == b2_dynamicBody ");
    EXPECT_EQ(ReportOf([&] { gear(groundFirst, onGround); }), "m_bodyB->m_type == b2_dynamicBody ");
    g_ErrorSuppress = true;
    EXPECT_EQ(gear(onGround, groundFirst), -1);
    g_ErrorSuppress = false;
    double made = 0;
    EXPECT_EQ(ReportOf([&] { made = gear(groundFirstToo, groundFirst); }), "");
    // Ids grow as joints are made, so a new gear must pass the newest hinge.
    EXPECT_GT(made, groundFirstToo);
    Step();
}

}  // namespace
