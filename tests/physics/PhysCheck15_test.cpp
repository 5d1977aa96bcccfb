// Spins, speeds and rotations set past what Box2D's products take, written
// through the variable rows as compiled code writes them: a spin of degrees
// that overflow on the way to radians left the body and those it touched at
// no finite state at every step, a speed whose square overflows had the body
// stop dead, and a rotation of such degrees gave it an angle of no number.
// And a body put back after a step left it nowhere: that step's broad phase
// paired it with every other body, however far.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

struct PhysCheck15 : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}, {EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_far", -1, {{EVENT_COLLISION, 0, none}})}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    void Check15Write(CInstance* self, const char* row, double value)
    {
        RValue v = Num(value);
        Variable_SetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &v);
    }
    // An 8 x 8 dynamic box at (x, y) of the object.
    CInstance* Check15Box(int32_t object, float x, float y, float h = 4)
    {
        CInstance* i = Create(object, x, y);
        Call("physics_fixture_bind", {Num(Box(h, h, 1)), Num(i->m_id)}, i);
        return i;
    }
    static bool Check15Finite(const CInstance* i)
    {
        const b2Body* b = Physics_ObjectOf(i)->body;
        return std::isfinite(i->m_x) && std::isfinite(i->m_y) && b->GetLinearVelocity().IsValid() &&
               std::isfinite(b->GetAngularVelocity());
    }
    // The contacts of the world between the two instances' bodies.
    static int32_t Check15Paired(const CInstance* i, const CInstance* j)
    {
        const b2Body* x = Physics_ObjectOf(i)->body;
        const b2Body* y = Physics_ObjectOf(j)->body;
        int32_t n = 0;
        for (const b2Contact* c = Physics_CurrentWorld()->m_world.GetContactList(); c; c = c->GetNext()) {
            const b2Body* p = c->GetFixtureA()->GetBody();
            const b2Body* q = c->GetFixtureB()->GetBody();
            n += (p == x && q == y) || (p == y && q == x);
        }
        return n;
    }
};

TEST_F(PhysCheck15, SpinsAndSpeedsPastTheFloatsAreRefused)
{
    // A box resting on a floor between two others it touches. Box2D's
    // fastest point of it (0.57 m from its centre) must keep a speed whose
    // square is finite: about 1.8e19 metres a second.
    const struct {
        const char* what;
        std::function<void(CInstance*)> before;  // accepted
        const char* row;
        double value;  // refused
    } cases[] = {
        {"a spin past the floats in radians", nullptr, "phy_angular_velocity", 3e38},
        {"the same, the other way", nullptr, "phy_angular_velocity", -3e38},
        {"a finite spin whose edge speed squared overflows", nullptr, "phy_angular_velocity", 1e38},
        {"a speed whose square overflows", nullptr, "phy_linear_velocity_x", 3e38},
        {"the same in pixels a step", nullptr, "phy_speed_y", -5e35},
        {"a spin that fits, on a speed that fits",
         [&](CInstance* a) { Check15Write(a, "phy_linear_velocity_x", 1.5e20); }, "phy_angular_velocity", 1e21},
        {"a speed that fits, on a spin that fits",
         [&](CInstance* a) { Check15Write(a, "phy_angular_velocity", 1e21); }, "phy_linear_velocity_y", 1.5e20},
    };
    for (const auto& c : cases) {
        ConsoleCapture console;
        CInstance* floor = Create(1, 100, 100);
        Call("physics_fixture_bind", {Num(Box(50, 4, 0)), Num(floor->m_id)}, floor);
        CInstance* a = Check15Box(0, 100, 92);
        CInstance* left = Check15Box(0, 92, 92);
        CInstance* right = Check15Box(1, 108, 92);
        for (int32_t k = 0; k < 3; ++k) Step();
        if (c.before) {
            EXPECT_EQ(ReportOf([&] { c.before(a); }), "") << c.what;
        }
        const b2Body* body = Body(a)->body;
        const b2Vec2 velocity = body->GetLinearVelocity();
        const float spin = body->GetAngularVelocity();
        EXPECT_EQ(ReportOf([&] { Check15Write(a, c.row, c.value); }), std::string(PHYSICS_ASSERT_BODY_VALUE) + " ")
            << c.what;
        EXPECT_EQ(body->GetLinearVelocity(), velocity) << c.what;
        EXPECT_EQ(body->GetAngularVelocity(), spin) << c.what;
        for (int32_t k = 0; k < 5; ++k) Step();
        for (CInstance* i : {a, left, right}) EXPECT_TRUE(Check15Finite(i)) << c.what;
        EXPECT_EQ(std::string(console.error.Text()).find("put back"), std::string::npos) << c.what;
        for (CInstance* i : {floor, a, left, right}) i->m_instanceFlags |= INSTANCE_DESTROYED;
        Step();
    }
    // What fits is taken: a box set spinning fast turns at Box2D's fastest.
    CInstance* a = Check15Box(0, 300, 50);
    EXPECT_EQ(ReportOf([&] { Check15Write(a, "phy_angular_velocity", 1e20); }), "");
    EXPECT_FLOAT_EQ(Body(a)->body->GetAngularVelocity(), float(1e20 * PHYSICS_PI / 180));
    Step();
    EXPECT_NEAR(std::fabs(Body(a)->body->GetAngularVelocity()), b2_maxRotation * 60, 1e-3);
}

// phy_rotation of degrees past what radians hold turned the body to an
// infinite angle: its rotation had no number, every step left it nowhere and
// put it back there, and image_angle read minus infinity.
TEST_F(PhysCheck15, ARotationPastTheFloatsInRadiansIsRefused)
{
    ConsoleCapture console;
    CInstance* floor = Create(1, 100, 100);
    Call("physics_fixture_bind", {Num(Box(50, 4, 0)), Num(floor->m_id)}, floor);
    CInstance* a = Check15Box(0, 100, 92);
    CInstance* b = Check15Box(0, 108, 92);
    Step();
    Check15Write(a, "phy_rotation", 30);
    const float angle = Body(a)->body->GetAngle();
    for (double degrees : {3e38, -1.1e38}) {
        EXPECT_EQ(ReportOf([&] { Check15Write(a, "phy_rotation", degrees); }), "b2IsValid(angle) ") << degrees;
        EXPECT_EQ(Body(a)->body->GetAngle(), angle) << degrees;
    }
    for (int32_t k = 0; k < 3; ++k) Step();
    for (CInstance* i : {a, b}) EXPECT_TRUE(Check15Finite(i) && std::isfinite(i->m_imageAngle));
    EXPECT_EQ(std::string(console.error.Text()).find("put back"), std::string::npos);
}

using PhysCheck15DeathTest = PhysCheck15;

// Box2D copies a chain fixture by making the chain again from its vertices,
// a loop's with its first point repeated at the end, and stopped the program
// on two that were not apart: a loop whose last point is given as its first
// (a natural way to close one), or points a far offset's rounding brought
// together. Both are refused, as two such points given in a row are.
TEST_F(PhysCheck15DeathTest, ChainsWhoseCopyWouldHaveTwoPointsTogetherAreRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto chain = [&](bool loop, std::vector<std::pair<double, double>> points) {
                const double f = Call("physics_fixture_create");
                Call("physics_fixture_set_chain_shape", {Num(f), Num(loop ? 1 : 0)});
                for (const auto& [x, y] : points) Call("physics_fixture_add_point", {Num(f), Num(x), Num(y)});
                return f;
            };
            const std::string report = "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop ";
            CInstance* ground = Create(1, 100, 100);
            const double closed = chain(true, {{-50, 0}, {50, 0}, {50, -60}, {-50, 0}});
            double id = 0;
            if (ReportOf([&] { id = Call("physics_fixture_bind", {Num(closed), Num(ground->m_id)}, ground); }) != report)
                std::exit(1);
            if (Body(ground) != nullptr) std::exit(2);
            // 0.01 m apart, shifted by a million metres (floats 0.0625 m apart there).
            const double close = chain(false, {{0, 0}, {0.1, 0}, {50, 0}});
            if (ReportOf([&] {
                    Call("physics_fixture_bind_ext", {Num(close), Num(ground->m_id), Num(1e7), Num(0)}, ground);
                }) != report)
                std::exit(3);
            // The same loop not closed by hand, and the chain near, are taken.
            if (Call("physics_fixture_bind", {Num(chain(true, {{-50, 0}, {50, 0}, {50, -60}})), Num(ground->m_id)},
                     ground) != 0)
                std::exit(4);
            if (Call("physics_fixture_bind_ext", {Num(close), Num(ground->m_id), Num(10), Num(0)}, ground) != 1)
                std::exit(5);
            CInstance* a = Check15Box(0, 145, 50);  // inside the loop, onto its bottom
            for (int32_t k = 0; k < 60; ++k) Step();
            std::exit(std::fabs(a->m_y - 96) < 0.5 ? 0 : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

// A polygon bound a billion pixels from its body's origin has its corners
// rounded together there (floats 8 m apart at 1e8 m): Box2D's mass of it
// finds no area and stopped the program, at binding or at a density given
// later. Refused as a polygon of no area is.
TEST_F(PhysCheck15DeathTest, APolygonWithNoAreaWhereItIsShiftedIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string report = "area > b2_epsilon ";
            auto bindFar = [&](double fixture, CInstance* i) {
                double id = 0;
                const std::string got = ReportOf([&] {
                    id = Call("physics_fixture_bind_ext", {Num(fixture), Num(i->m_id), Num(1e9), Num(0)}, i);
                });
                return got == report ? -1.0 : id;
            };
            CInstance* fresh = Create(0, 100, 50);
            if (bindFar(Box(4, 4, 1), fresh) != -1 || Body(fresh) != nullptr) std::exit(1);
            CInstance* a = Check15Box(0, 100, 50);
            if (bindFar(Box(4, 4, 1), a) != -1) std::exit(2);
            // Of no density it gives no mass and is taken; a density is not.
            const double light = bindFar(Box(4, 4, 0), a);
            if (light != 1) std::exit(3);
            if (ReportOf([&] { Call("physics_set_density", {Num(light), Num(1)}, a); }) != report) std::exit(4);
            for (int32_t k = 0; k < 3; ++k) Step();
            std::exit(Check15Finite(a) ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// A body Box2D's step leaves nowhere (here a motor of a huge speed and
// torque, put back at every step) had its boxes of no number paired with
// every other body's by the broad phase, and those pairs stayed: a box 190 m
// away was in contact with it for ever after.
TEST_F(PhysCheck15, APutBackBodyIsPairedWithNoFarBody)
{
    ConsoleCapture console;
    CInstance* ground = Create(1, 100, 100);
    Call("physics_fixture_bind", {Num(Box(200, 4, 0)), Num(ground->m_id)}, ground);
    CInstance* a = Check15Box(0, 100, 50);
    CInstance* b = Check15Box(1, 130, 50, 1);
    CInstance* far = Create(2, 2000, 50);
    Call("physics_fixture_bind", {Num(Box(50, 4, 0)), Num(far->m_id)}, far);
    ASSERT_GT(Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(115), Num(50), Num(0), Num(0),
                                                     Num(0), Num(1e38), Num(1e38), Num(1), Num(0)}),
              0);
    // And a box dropped onto the far one lands on it.
    CInstance* dropped = Check15Box(0, 2000, 30);
    for (int32_t k = 0; k < 40; ++k) {
        Step();
        EXPECT_EQ(Check15Paired(far, a) + Check15Paired(far, b), 0) << k;
        ASSERT_TRUE(Check15Finite(a) && Check15Finite(b)) << k;
    }
    EXPECT_NE(std::string(console.error.Text()).find("put back"), std::string::npos);
    EXPECT_NEAR(dropped->m_y, 42, 0.5);
    EXPECT_EQ(Check15Paired(far, dropped), 1);
}

}  // namespace
