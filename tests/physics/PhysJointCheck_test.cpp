// Numbers that are not finite given to joints, to a fixture's shape,
// density, friction or restitution, to a body's mass, velocity, forces or
// damping, to the world's gravity or to the overlap test, and a world scale
// of 0: each is refused (with a report in debug mode, the scale's always) and
// the bodies keep their places, where before they were left nowhere, an
// overlap was found at no place, or Box2D stopped.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "PhysicsGame.h"
#include "physics/Physics_BodyAccess.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace physjointcheck {

// Hands NaN and values past the floats to the script functions for joints, fixtures, bodies,
// gravity, overlap and world scale, on a world that SetUp fills with two boxes and a ground. A
// test compares the text from ReportOf with the expected condition, then checks that the old
// value, count or body is unchanged. StepAndExpectInPlace follows in most tests, since a bad
// number that slipped in may show up in the solver only later. Physics_RemoveAssertHandler ends
// the reports, so tests call it after their report checks to read the plain results.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = 1e39;  // past the floats: infinite once read
// Reports of failed conditions end in a space, as the literals in the tests do, so the shared text
// needs one too.
const std::string kJointValue = std::string(PHYSICS_ASSERT_JOINT_VALUE) + " ";

struct PhysJointCheck : PhysicsTest {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    CInstance* ground = nullptr;

    // Two dynamic boxes at (100, 50) and (160, 50) over a static ground.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a"), ObjectDef("obj_b")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        a = Create(0, 100, 50);
        b = Create(1, 160, 50);
        ground = Create(1, 130, 100);
        // One template serves both boxes, as a bind does not use it up. Density 1 makes them
        // dynamic, while the ground's 0 makes it static.
        const int32_t box = Box(4, 4, 1);
        Call("physics_fixture_bind", {Num(box), Num(a->m_id)}, a);
        Call("physics_fixture_bind", {Num(box), Num(b->m_id)}, b);
        Call("physics_fixture_bind", {Num(Box(60, 4, 0)), Num(ground->m_id)}, ground);
    }
    // The creator's arguments after the two instances.
    double Joint(const char* name, std::vector<double> rest, CInstance* first = nullptr, CInstance* second = nullptr)
    {
        // Null stands for the usual pair, a and b. The hinge tests pass the ground as first so
        // that the second body is a dynamic one, which a gear over them needs.
        std::vector<RValue> args = {Num((first ? first : a)->m_id), Num((second ? second : b)->m_id)};
        for (double v : rest) args.push_back(Num(v));
        return Call(name, std::move(args));
    }
    // Takes the same codes as physics_joint_set_value, so a test can read a value before and after
    // a refused write.
    double Get(double joint, int32_t code) { return Call("physics_joint_get_value", {Num(joint), Num(code)}); }
    void StepAndExpectInPlace()
    {
        // The boxes may fall or swing during these ten steps: what is checked is that place and
        // angle are still finite, not that they are unchanged.
        for (int32_t k = 0; k < 10; ++k) Step();
        for (CInstance* i : {a, b}) {
            EXPECT_TRUE(std::isfinite(i->m_x) && std::isfinite(i->m_y)) << i->m_x << ", " << i->m_y;
            EXPECT_TRUE(std::isfinite(i->m_imageAngle)) << i->m_imageAngle;
        }
    }
};

TEST_F(PhysJointCheck, JointsWithANumberThatIsNotFiniteAreRefused)
{
    // These two hinges are valid and exist for the gear rows below, which need two joints to
    // couple.
    const double hingeA = Joint("physics_joint_revolute_create", {100, 50, 0, 0, 0, 0, 0, 0, 0}, ground, a);
    const double hingeB = Joint("physics_joint_revolute_create", {160, 50, 0, 0, 0, 0, 0, 0, 0}, ground, b);
    ASSERT_GT(hingeB, hingeA);
    // Counted after the hinges, so a later difference could come only from a joint that should
    // have been refused.
    const int32_t joints = Physics_CurrentWorld()->m_world.GetJointCount();
    // Each row has one bad value among finite ones, so a missing report points at the check of
    // that very argument.
    const struct {
        const char* name;
        std::vector<double> rest;
    } cases[] = {
        {"physics_joint_distance_create", {kNaN, 50, 160, 50, 0}},              // anchor A
        {"physics_joint_rope_create", {100, 50, 160, 50, kNaN, 0}},             // max length
        {"physics_joint_revolute_create", {130, kHuge, -10, 10, 1, 5, 1, 1, 0}}, // anchor
        {"physics_joint_revolute_create", {130, 50, -10, 10, 1, kNaN, 1, 1, 0}}, // max motor torque
        {"physics_joint_revolute_create", {130, 50, -kHuge, 10, 1, 5, 1, 1, 0}}, // lower limit
        {"physics_joint_prismatic_create", {130, 50, kNaN, 0, -10, 10, 1, 5, 1, 1, 0}},  // axis
        {"physics_joint_prismatic_create", {130, 50, 1, 0, -10, 10, 1, -kHuge, 1, 1, 0}},  // max motor force
        {"physics_joint_pulley_create", {100, kNaN, 160, 0, 0, 0, 0, 0, 1, 0}},  // ground anchor A
        {"physics_joint_pulley_create", {100, 0, 160, 0, 0, 0, 0, 0, kHuge, 0}}, // ratio
        {"physics_joint_wheel_create", {130, 50, 0, kHuge, 1, 5, 1, 4, 0.5, 0}}, // axis
        {"physics_joint_wheel_create", {130, 50, 0, 1, 1, 5, 1, 4, kNaN, 0}},   // damping ratio
        {"physics_joint_weld_create", {130, 50, kNaN, 4, 0.5, 0}},              // reference angle
        {"physics_joint_weld_create", {130, 50, 0, kHuge, 0.5, 0}},             // frequency
        {"physics_joint_friction_create", {kHuge, 50, 1, 1, 0}},                // anchor
        {"physics_joint_gear_create", {hingeA, hingeB, kNaN}},                  // ratio
    };
    for (const auto& c : cases) {
        // Starts at 0, a value that neither a made joint nor a silent refusal (-1) gives, so it
        // shows that the call ended before it returned.
        double id = 0;
        EXPECT_EQ(ReportOf([&] { id = Joint(c.name, c.rest); }), kJointValue) << c.name;
        EXPECT_EQ(id, 0) << c.name << ": no result after the report";
    }
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), joints);
    // Without the debug switch the refusal is silent and the result -1.
    Physics_RemoveAssertHandler();
    // Run after the loop because the handler is gone by now and no reports come any more.
    EXPECT_EQ(Joint("physics_joint_distance_create", {kNaN, 50, 160, 50, 0}), -1);
    EXPECT_EQ(Joint("physics_joint_gear_create", {hingeA, hingeB, kHuge}), -1);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), joints);
    StepAndExpectInPlace();
    // The finite neighbours of those values still make joints.
    EXPECT_GT(Joint("physics_joint_gear_create", {hingeA, hingeB, -1}), hingeB);
    // The same arguments as the refused wheel rows, with 1 for the axis and 0.5 for the damping
    // ratio: the numbers were at fault there, not the call.
    EXPECT_GT(Joint("physics_joint_wheel_create", {130, 50, 0, 1, 1, 5, 1, 4, 0.5, 0}), hingeB);
    StepAndExpectInPlace();
}

TEST_F(PhysJointCheck, JointValuesThatAreNotFiniteAreIgnored)
{
    // Six joints of different kinds tie the same two boxes together, all made from finite values,
    // so the refused writes below have something to spoil.
    const double revolute = Joint("physics_joint_revolute_create", {130, 50, -10, 10, 1, 5, 1, 1, 0});
    const double prismatic = Joint("physics_joint_prismatic_create", {130, 50, 1, 0, -10, 10, 1, 5, 1, 1, 0});
    const double distance = Joint("physics_joint_distance_create", {100, 50, 160, 50, 0});
    const double wheel = Joint("physics_joint_wheel_create", {130, 50, 0, 1, 1, 5, 1, 4, 0.5, 0});
    const double weld = Joint("physics_joint_weld_create", {130, 50, 0, 4, 0.5, 0});
    const double rope = Joint("physics_joint_rope_create", {100, 50, 160, 50, 80, 0});
    const struct {
        double joint;
        int32_t code;
        double value;
    } cases[] = {
        {revolute, 7, kNaN},   {revolute, 10, kNaN},  {revolute, 10, -kHuge}, {revolute, 19, -kHuge},
        {revolute, 20, kHuge}, {prismatic, 14, kNaN}, {prismatic, 7, kHuge},  {distance, 15, kNaN},
        {distance, 18, kHuge}, {wheel, 17, kNaN},     {wheel, 18, -kHuge},    {wheel, 10, kNaN},
        {weld, 17, kNaN},      {weld, 18, kHuge},     {rope, 22, kNaN},
    };
    for (const auto& c : cases) {
        // Read before the write, to compare after it. An equal reading also rules out NaN, because
        // NaN does not equal itself.
        const double before = Get(c.joint, c.code);
        EXPECT_EQ(ReportOf([&] { Call("physics_joint_set_value", {Num(c.joint), Num(c.code), Num(c.value)}); }),
                  kJointValue)
            << c.joint << " code " << c.code;
        EXPECT_EQ(Get(c.joint, c.code), before) << c.joint << " code " << c.code;
    }
    // A code that does not apply to the kind stays silent, whatever the value.
    EXPECT_EQ(ReportOf([&] { Call("physics_joint_set_value", {Num(distance), Num(10), Num(kNaN)}); }), "");
    StepAndExpectInPlace();
}

TEST_F(PhysJointCheck, FixturesOfShapesOrDensitiesThatAreNotFiniteBindNothing)
{
    // Builds a template from a density, the name of a shape setter and that setter's values. A bad
    // value passes here without a report being looked for; the bind below has to refuse it.
    auto fixture = [&](double density, const char* shape, std::vector<double> values) {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        Call("physics_fixture_set_density", {Num(f), Num(density)});
        std::vector<RValue> args = {Num(f)};
        for (double v : values) args.push_back(Num(v));
        Call(shape, std::move(args));
        return f;
    };
    // The second circle has a radius of 1e20 pixels, 1e19 metres. Pi times its square is about
    // 3.1e38, close to the float limit of 3.4e38, and the inertia, which takes the square of the
    // radius once more, is far past it. A finite radius can therefore still give an unusable
    // shape.
    const struct {
        const char* what;
        int32_t fixture;
        const char* report;
    } cases[] = {
        {"circle of no radius", fixture(1, "physics_fixture_set_circle_shape", {kNaN}), "b2IsValid(shape) "},
        {"circle whose mass is past the floats", fixture(1, "physics_fixture_set_circle_shape", {1e20}),
         "b2IsValid(shape) "},
        {"static edge with an end at no number", fixture(0, "physics_fixture_set_edge_shape", {0, kNaN, 10, 0}),
         "b2IsValid(shape) "},
        {"dynamic edge with an end at no number", fixture(1, "physics_fixture_set_edge_shape", {0, 0, kNaN, 0}),
         "b2IsValid(shape) "},
        {"infinite density", fixture(kHuge, "physics_fixture_set_box_shape", {4, 4}), "b2IsValid(def->density) "},
    };
    for (const auto& c : cases) {
        // This instance has no body, so the bind would have to create one; the second bind of each
        // case goes to a, which has one already. Both ways must refuse.
        CInstance* i = Create(0, 40, 40);
        EXPECT_EQ(ReportOf([&] { Call("physics_fixture_bind", {Num(c.fixture), Num(i->m_id)}, i); }), c.report)
            << c.what;
        EXPECT_EQ(Body(i), nullptr) << c.what;
        // Nor is it added to a body already there.
        EXPECT_EQ(ReportOf([&] { Call("physics_fixture_bind", {Num(c.fixture), Num(a->m_id)}, a); }), c.report)
            << c.what;
    }
    // The list ends after the fixture from SetUp, so none of the five refused binds left one
    // behind.
    EXPECT_EQ(Body(a)->body->GetFixtureList()->GetNext(), nullptr);
    StepAndExpectInPlace();
}

TEST_F(PhysJointCheck, MassDataThatIsNotANumberIsRefused)
{
    const float mass = Body(a)->body->GetMass();
    // The first two rows differ in the inertia because Box2D works out the inertia about the
    // centre only when the one given is above 0. With 0 its own check is skipped, and a NaN mass
    // would go straight into the body.
    const struct {
        double mass, cx, cy, inertia;
    } cases[] = {
        {kNaN, 0, 0, 1},  // Box2D stopped on the inertia about the centre
        {kNaN, 0, 0, 0},
        {1, kHuge, 0, 0},
        {1, 0, 0, kNaN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf([&] {
                      Call("physics_mass_properties", {Num(c.mass), Num(c.cx), Num(c.cy), Num(c.inertia)}, a);
                  }),
                  "b2IsValid(massData) ")
            << c.mass << " " << c.cx << " " << c.inertia;
        // Compared with the mass taken before the loop, so a refused call must leave the body as
        // it was, not reset it.
        EXPECT_EQ(Body(a)->body->GetMass(), mass);
    }
    StepAndExpectInPlace();
}

TEST_F(PhysJointCheck, BodyValuesThatAreNotFiniteAreRefused)
{
    const std::string body = std::string(PHYSICS_ASSERT_BODY_VALUE) + " ";
    auto call = [&](const char* name, std::vector<double> values) {
        std::vector<RValue> args;
        for (double v : values) args.push_back(Num(v));
        Call(name, std::move(args), a);
    };
    // Goes through the phy_ variables rather than a script function; both ways must give the same
    // report.
    auto write = [&](const char* row, double v) { PhysicsBodyAccess_Write(a, row, v); };
    // The lambdas hold references to call and write, which live until the end of the test, so they
    // may be run from the loop below.
    const struct {
        const char* what;
        std::function<void()> run;
        std::string report;
    } cases[] = {
        {"phy_linear_velocity_x", [&] { write("phy_linear_velocity_x", kNaN); }, body},
        {"phy_speed_y", [&] { write("phy_speed_y", kHuge); }, body},
        {"phy_angular_velocity", [&] { write("phy_angular_velocity", kNaN); }, body},
        {"phy_linear_damping", [&] { write("phy_linear_damping", kNaN); }, body},
        {"phy_angular_damping", [&] { write("phy_angular_damping", kNaN); }, body},
        {"force at no point", [&] { call("physics_apply_force", {kNaN, 50, 1, 0}); }, body},
        {"infinite force", [&] { call("physics_apply_force", {100, 50, kHuge, 0}); }, body},
        {"impulse", [&] { call("physics_apply_impulse", {100, 50, 0, kNaN}); }, body},
        {"local force", [&] { call("physics_apply_local_force", {0, 0, kNaN, 0}); }, body},
        {"local impulse", [&] { call("physics_apply_local_impulse", {0, kHuge, 1, 0}); }, body},
        {"angular impulse", [&] { call("physics_apply_angular_impulse", {kNaN}); }, body},
        {"torque", [&] { call("physics_apply_torque", {-kHuge}); }, body},
        {"gravity", [&] { call("physics_world_gravity", {0, kNaN}); }, "b2IsValid(gravity) "},
    };
    // The pointer stays good through the loop, which neither binds nor removes a fixture or body.
    b2Body* box = Body(a)->body;
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf(c.run), c.report) << c.what;
        // Checked after each case, so a bad value is pinned on the call that let it in.
        EXPECT_TRUE(box->GetLinearVelocity().IsValid() && std::isfinite(box->GetAngularVelocity())) << c.what;
        EXPECT_TRUE(std::isfinite(box->GetLinearDamping()) && std::isfinite(box->GetAngularDamping())) << c.what;
    }
    // The NaN was meant for this same component, and SetUp's 10 must still be there.
    EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_world.GetGravity().y, 10);
    // Box2D gathers forces and torques and uses them at the next step, so the checks in the loop
    // cannot see a bad one. These steps would carry it into the velocity.
    StepAndExpectInPlace();
}

TEST_F(PhysJointCheck, OverlapAtAPlaceThatIsNotFiniteIsRefused)
{
    // Asks whether a, if placed at (x, y) with this angle, would touch b. The body itself is not
    // moved.
    const auto overlap = [&](double x, double y, double angle) {
        return Call("physics_test_overlap", {Num(x), Num(y), Num(angle), Num(b->m_id)}, a);
    };
    // Two finite places give both answers first: on top of b it is 1, and at a's own place, 60
    // pixels from b with half sizes of 4, it is 0.
    ASSERT_EQ(overlap(160, 50, 0), 1);
    ASSERT_EQ(overlap(100, 50, 0), 0);
    const struct {
        double x, y, angle;
    } cases[] = {{kNaN, 50, 0}, {100, kHuge, 0}, {160, 50, kNaN}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { overlap(c.x, c.y, c.angle); }), "b2IsValid(transform) ") << c.x << " " << c.angle;
    }
    // Box2D found an overlap with anything there; the answer is now 0.
    Physics_RemoveAssertHandler();
    // The last case uses the place that gave 1 above, so its 0 comes from the bad angle and not
    // from the distance.
    for (const auto& c : cases) EXPECT_EQ(overlap(c.x, c.y, c.angle), 0) << c.x << " " << c.y << " " << c.angle;
}

// A box dropped onto a floor it collides with, one of the two carrying the
// friction or restitution: the contact used it at the first touch.
struct PhysJointCheckMaterial : PhysicsTest {};

TEST_F(PhysJointCheckMaterial, FrictionOrRestitutionThatIsNotFiniteIsRefused)
{
    const struct {
        const char* what;
        const char* templateSetter;  // or null: set on the bound box
        bool onFloor;
        double value;
        const char* report;
    } cases[] = {
        {"box restitution", "physics_fixture_set_restitution", false, physjointcheck::kHuge,
         "b2IsValid(def->restitution) "},
        {"floor restitution", "physics_fixture_set_restitution", true, physjointcheck::kNaN,
         "b2IsValid(def->restitution) "},
        {"floor friction", "physics_fixture_set_friction", true, physjointcheck::kHuge, "b2IsValid(def->friction) "},
        {"bound restitution", nullptr, false, physjointcheck::kHuge, "b2IsValid(restitution) "},
        {"bound friction", nullptr, false, physjointcheck::kHuge, "b2IsValid(friction) "},
    };
    for (const auto& c : cases) {
        // The fixture is torn down and set up by hand for each case, to start from a fresh game
        // and world. The calls pair up with the test framework's own SetUp before the test and
        // TearDown after it.
        TearDown();
        SetUp();
        // The empty collision event against obj_b makes the box and floor collide. Without it the
        // box would fall through and the material would not be used.
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, [](CInstance*, CInstance*) {}}}),
                              ObjectDef("obj_b")}));
        UsePhysics();
        MakeWorld(0.1f)->SetGravity(0, 10);
        CInstance* floor = Create(1, 100, 100);
        CInstance* box = Create(0, 100, 80);
        const int32_t floorFixture = Box(60, 4, 0), boxFixture = Box(4, 4, 1);
        if (c.templateSetter)
            Call(c.templateSetter, {Num(c.onFloor ? floorFixture : boxFixture), Num(c.value)});
        // The instance whose template holds the bad value. The other one must bind without a
        // report, which the expected text below allows for.
        CInstance* refused = c.onFloor ? floor : box;
        for (CInstance* i : {floor, box}) {
            const int32_t f = i == floor ? floorFixture : boxFixture;
            const std::string r = ReportOf([&] { Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i); });
            EXPECT_EQ(r, c.templateSetter && i == refused ? c.report : "") << c.what;
        }
        // In the template cases one of the two has no body, so there is no contact to test and the
        // case ends here.
        if (c.templateSetter) {
            EXPECT_EQ(Body(refused), nullptr) << c.what;
            continue;
        }
        // The setter is picked by the word in the case's label, so rewording a label can change
        // what is called.
        const char* setter = strstr(c.what, "friction") ? "physics_set_friction" : "physics_set_restitution";
        EXPECT_EQ(ReportOf([&] { Call(setter, {Num(0), Num(c.value)}, box); }), c.report) << c.what;
        // The sideways push makes the box slide when it lands, so friction has a part in the
        // contact as well as restitution.
        Call("physics_apply_impulse", {Num(100), Num(80), Num(1), Num(0)}, box);
        // Thirty steps are half a second, in which a fall at 10 m/s^2 covers 1.25 metres, or 12.5
        // pixels. The gap to the floor is 12, so many fewer steps would end before the box
        // touches.
        for (int32_t k = 0; k < 30; ++k) Step();
        EXPECT_TRUE(std::isfinite(box->m_x) && std::isfinite(box->m_y)) << c.what;
        // The floor's top is at 100 - 4 = 96, and the box's centre rests 4 above it.
        EXPECT_NEAR(box->m_y, 92, 0.5) << c.what << ": resting on the floor";
    }
}

TEST_F(PhysJointCheck, AWorldScaleOfZeroIsRefused)
{
    const std::string report = "physics_world_create: the pixels-to-metres scale must be a non-zero number";
    // NaN and infinity are refused along with 0, though neither equals 0, so a plain comparison
    // with 0 would not be enough.
    for (double scale : {0.0, kNaN, kHuge}) {
        EXPECT_EQ(ReportOf([&] { Call("physics_world_create", {Num(scale)}); }), report) << scale;
        // The world from SetUp is still the current one with its own scale: the refusal comes
        // before anything is replaced.
        EXPECT_FLOAT_EQ(Physics_CurrentWorld()->m_pixelsToMetres, 0.1f) << scale;
    }
    StepAndExpectInPlace();
    // A room without a world gets none from it.
    CRoom* first = room;
    // The new room starts with no world. Both room and g_RunRoom have to point at it, since the
    // current world is looked up through the running room.
    room = new CRoom();
    g_RunRoom = room;
    EXPECT_EQ(ReportOf([&] { Call("physics_world_create", {Num(0)}); }), report);
    EXPECT_EQ(Physics_CurrentWorld(), nullptr);
    // The temporary room goes first, then both pointers return to the fixture's own room, so that
    // later code does not reach a deleted one.
    delete room;
    room = first;
    g_RunRoom = room;
}

}  // namespace physjointcheck
