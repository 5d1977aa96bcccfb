// Fixture templates and their binding, the bodies of instances (from the
// object type's settings and through the phy_* variables), and every value
// Box2D would stop on refused with a report.
#include <cmath>
#include <cstdlib>

#include "PhysicsGame.h"
#include "physics/Physics_BodyAccess.h"

using namespace objtest;
using namespace phytest;

namespace {

using PhysicsBodyTest = PhysicsTest;

// Gives the object type a physics shape (0 circle, 1 polygon) and a sprite.
void UseShape(int32_t index, int32_t shape, std::vector<PhysicsVertex> v, int32_t sprite)
{
    CObjectType* t = Object_FindByIndex(index);
    t->m_usesPhysics = true;
    t->m_physicsShape = shape;
    t->m_physicsDensity = 1;
    free(t->m_physicsVertices);
    t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(v.size() * sizeof(PhysicsVertex)));
    std::copy(v.begin(), v.end(), t->m_physicsVertices);
    t->m_physicsVertexCount = int32_t(v.size());
    t->m_spriteIndex = sprite;
}

TEST_F(PhysicsBodyTest, OneTemplateBindsToTwoInstancesAsTheirOwnBodies)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 10, 10);
    CInstance* b = Create(0, 50, 10);
    const int32_t box = Box(4, 4, 1);
    // Target: the object binds every instance; the last fixture id comes back.
    EXPECT_EQ(Call("physics_fixture_bind", {Num(box), Num(0)}, a), 0);
    ASSERT_NE(Body(a), nullptr);
    ASSERT_NE(Body(b), nullptr);
    EXPECT_NE(Body(a)->body, Body(b)->body);
    // A second template adds fixture 1 to the same body; density 0 keeps it dynamic.
    EXPECT_EQ(Call("physics_fixture_bind", {Num(Box(2, 2, 0)), Num(-1)}, a), 1);
    EXPECT_EQ(Body(a)->body->GetType(), b2_dynamicBody);
    EXPECT_NE(PhysicsFixture_Find(box), nullptr);  // the template stays
}

TEST_F(PhysicsBodyTest, PolygonPointsAreCheckedAsTheyCome)
{
    MakeWorld(1.0f);
    const int32_t f = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_polygon_shape", {Num(f)});
    const char* refused = "The fixture must be a polygon shape, convex, ordered clockwise and have no more than 8 points";
    // Eight points clockwise on screen around a circle; the ninth is refused.
    for (int32_t k = 0; k < 8; ++k) {
        const double a = k * 2 * 3.14159265 / 8;
        EXPECT_EQ(ReportOf([&] { Call("physics_fixture_add_point", {Num(f), Num(10 * std::cos(a)), Num(10 * std::sin(a))}); }), "")
            << k;
    }
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)}); }), refused);

    // Anti-clockwise: the third point fails with the fixture's id.
    const int32_t g = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_polygon_shape", {Num(g)});
    Call("physics_fixture_add_point", {Num(g), Num(0), Num(0)});
    Call("physics_fixture_add_point", {Num(g), Num(0), Num(10)});
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_add_point", {Num(g), Num(10), Num(10)}); }),
              "ERROR: The polygon shape for fixture " + std::to_string(g) + " is concave or ordered anti-clockwise");
    // A circle takes no points.
    const int32_t c = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(c), Num(5)});
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_add_point", {Num(c), Num(0), Num(0)}); }), refused);
}

TEST_F(PhysicsBodyTest, OffsetBindingMovesTheShapeNotTheBody)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    const int32_t c = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(c), Num(5)});
    EXPECT_EQ(Call("physics_fixture_bind_ext", {Num(c), Num(-1), Num(10), Num(0)}, a), 0);
    const b2Body* body = Body(a)->body;
    EXPECT_EQ(body->GetPosition(), b2Vec2(10, 5));
    const auto* circle = static_cast<const b2CircleShape*>(body->GetFixtureList()->GetShape());
    EXPECT_FLOAT_EQ(circle->m_p.x, 1.0f);
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    // The template's shape is back where it was.
    EXPECT_FLOAT_EQ(PhysicsFixture_Find(c)->circle.m_p.x, 0.0f);
}

// A fixture removed in its own collision event leaves a cleared record.
TEST_F(PhysicsBodyTest, FixtureRemovedInItsCollisionEvent)
{
    auto remove = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        CallBuiltin("physics_remove_fixture", {Num(self->m_id), Num(0)}, self, other);
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, remove}})}));
    UsePhysics();
    MakeWorld();
    CInstance* a = Create(0, 100, 100);
    CInstance* b = Create(0, 104, 100);
    const int32_t box = Box(8, 8, 1);
    Call("physics_fixture_bind", {Num(box), Num(0)}, a);
    Step();
    EXPECT_EQ(Log().size(), 2u);  // both events of the record, tested before the first
    EXPECT_EQ(Body(a)->body->GetFixtureList(), nullptr);
    EXPECT_EQ(Body(b)->body->GetFixtureList(), nullptr);
    Step();
    EXPECT_EQ(Log().size(), 2u);
}

// Destroying a body in the first event clears its fixtures from the records
// still to come.
TEST_F(PhysicsBodyTest, BodyDestroyedInAnEventLeavesNoFixtureOnTheStack)
{
    auto destroy = [](CInstance* self, CInstance* other) {
        LogEvent(self, other);
        if (Physics_ObjectOf(other)) PhysicsObject_Destroy(other);
    };
    ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 0, destroy}})}));
    UsePhysics();
    MakeWorld();
    for (float x : {100.0f, 104.0f, 108.0f}) Create(0, x, 100);
    Call("physics_fixture_bind", {Num(Box(8, 8, 1)), Num(0)}, room->m_active.first);
    Step();  // under the address sanitizer: no freed fixture is read
    EXPECT_GE(Log().size(), 1u);
}

TEST_F(PhysicsBodyTest, ObjectSettingsMakeTheBody)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_circle"), ObjectDef("obj_poly"), ObjectDef("obj_nosprite")}));
    MakeWorld();
    UseShape(0, 0, {{8, 8}, {8, 0}}, 0);                      // centre (8, 8), radius 8
    UseShape(1, 1, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}, 0);  // clockwise on screen
    UseShape(2, 1, {{0, 0}, {16, 0}, {16, 16}}, -1);

    CInstance* c = new CInstance(100, 100, 900001, 0, false);
    c->SetImageXScale(2);
    c->SetImageYScale(2);
    Physics_SetupBody(c, room);
    ASSERT_NE(Body(c), nullptr);
    EXPECT_FLOAT_EQ(Body(c)->body->GetFixtureList()->GetShape()->m_radius, 1.6f);
    EXPECT_FLOAT_EQ(Body(c)->offsetX, -16);

    CInstance* uneven = new CInstance(100, 100, 900002, 0, false);
    uneven->SetImageXScale(2);
    EXPECT_EQ(ReportOf([&] { Physics_SetupBody(uneven, room); }),
              "Image scale for physics object using circle collision should not vary across axes: obj_circle\n");
    EXPECT_EQ(Body(uneven), nullptr);

    // Mirrored: the points go in reverse and the polygon stays valid.
    CInstance* p = new CInstance(100, 100, 900003, 1, false);
    p->SetImageXScale(-1);
    Physics_SetupBody(p, room);
    ASSERT_NE(Body(p), nullptr);
    const auto* poly = static_cast<const b2PolygonShape*>(Body(p)->body->GetFixtureList()->GetShape());
    EXPECT_EQ(poly->m_count, 4);
    EXPECT_GT(Body(p)->body->GetMass(), 0);

    CInstance* n = new CInstance(100, 100, 900004, 2, false);
    Physics_SetupBody(n, room);
    EXPECT_EQ(Body(n), nullptr);
    for (CInstance* i : {c, uneven, p, n}) delete i;
}

// A changed instance loses the old type's body and gets the new type's.
TEST_F(PhysicsBodyTest, ObjectChangeMakesTheNewTypesBody)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_circle"), ObjectDef("obj_poly"), ObjectDef("obj_plain")}));
    MakeWorld();
    UseShape(0, 0, {{8, 8}, {8, 0}}, 0);
    UseShape(1, 1, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}, 0);
    CInstance* i = Create(0, 100, 100);
    ASSERT_NE(Body(i), nullptr);
    CInstance* other = Create(1, 160, 100);
    Call("physics_joint_distance_create", {Num(i->m_id), Num(other->m_id), Num(100), Num(100), Num(160), Num(100),
                                           Num(0)});
    ASSERT_NE(Physics_CurrentWorld()->m_world.GetJointCount(), 0);
    i->ChangeObject(1);
    ASSERT_NE(Body(i), nullptr);
    EXPECT_EQ(Body(i)->body->GetFixtureList()->GetShape()->GetType(), b2Shape::e_polygon);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 0) << "the joint on the old body stays";
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), 2);
    // A type without physics leaves no body.
    i->ChangeObject(2);
    EXPECT_EQ(Body(i), nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), 1);
}

TEST_F(PhysicsBodyTest, PhyVariablesReadAndWriteTheBody)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    Call("physics_fixture_bind", {Num(Box(4, 4, 0)), Num(-1)}, a);
    auto read = [&](const char* name) {
        RValue r;
        RValue_InitUndefined(&r);
        EXPECT_TRUE(PhysicsBodyAccess_Read(a, name, 0, &r)) << name;
        const double d = r.val;
        RValue_Release(&r);
        return d;
    };
    EXPECT_DOUBLE_EQ(read("phy_position_x"), 100);
    EXPECT_NEAR(read("phy_position_y"), 50, 1e-4);
    EXPECT_EQ(read("phy_dynamic"), 0);
    // A velocity on a static body makes it kinematic.
    PhysicsBodyAccess_Write(a, "phy_linear_velocity_x", 5);
    EXPECT_EQ(read("phy_kinematic"), 1);
    EXPECT_NEAR(read("phy_linear_velocity_x"), 5, 1e-5);
    EXPECT_NEAR(read("phy_speed_x"), 5.0 / 60, 1e-6);
    PhysicsBodyAccess_Write(a, "phy_rotation", 30);
    EXPECT_NEAR(read("phy_rotation"), 30, 1e-4);
    PhysicsBodyAccess_Write(a, "phy_position_x", 200);
    EXPECT_NEAR(read("phy_position_x"), 200, 1e-4);
    Step();
    EXPECT_NEAR(a->m_x, 200 + 5.0 / 60, 1e-3);
    EXPECT_NEAR(a->m_imageAngle, -30, 1e-3);
    PhysicsBodyAccess_Write(a, "phy_active", 0);
    EXPECT_EQ(read("phy_active"), 0);
}

// What Box2D asserts on is refused with a report; the process goes on.
TEST_F(PhysicsBodyTest, ValuesBox2DWouldStopOnAreReported)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(-1)}, a);
    auto fixture = [&](auto&& shape) {
        const int32_t f = int32_t(Call("physics_fixture_create"));
        shape(f);
        return f;
    };
    auto bindTo = [&](int32_t f) {
        CInstance* i = Create(0, 10, 10);
        Call("physics_fixture_bind", {Num(f), Num(i->m_id)}, i);
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* report;
    };
    const Case cases[] = {
        {"box of no size", [&] { Box(0, 4, 1); }, "area > b2_epsilon "},
        {"collinear polygon",
         [&] {
             bindTo(fixture([&](int32_t f) {
                 Call("physics_fixture_set_polygon_shape", {Num(f)});
                 for (int32_t k = 0; k < 3; ++k) Call("physics_fixture_add_point", {Num(f), Num(k * 10), Num(0)});
             }));
         },
         "area > b2_epsilon "},
        {"two-point polygon",
         [&] {
             bindTo(fixture([&](int32_t f) {
                 Call("physics_fixture_set_polygon_shape", {Num(f)});
                 Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)});
                 Call("physics_fixture_add_point", {Num(f), Num(10), Num(0)});
             }));
         },
         "Too few vertices in polygon shape fixture for obj_box"},
        {"negative density", [&] { bindTo(Box(4, 4, -1)); }, "def->density >= 0.0f "},
        {"negative damping",
         [&] {
             const int32_t f = Box(4, 4, 1);
             Call("physics_fixture_set_linear_damping", {Num(f), Num(-1)});
             bindTo(f);
         },
         "bd->linearDamping >= 0.0f "},
        {"loop of two points",
         [&] {
             bindTo(fixture([&](int32_t f) {
                 Call("physics_fixture_set_chain_shape", {Num(f), Num(1)});
                 Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)});
                 Call("physics_fixture_add_point", {Num(f), Num(10), Num(0)});
             }));
         },
         "count >= 3 "},
        {"chain points on each other",
         [&] {
             bindTo(fixture([&](int32_t f) {
                 Call("physics_fixture_set_chain_shape", {Num(f), Num(0)});
                 Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)});
                 Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)});
             }));
         },
         "b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop "},
        {"inertia below the centre's share",
         [&] { Call("physics_mass_properties", {Num(1), Num(10), Num(0), Num(0.5)}, a); }, "m_I > 0.0f "},
        {"position not a number", [&] { PhysicsBodyAccess_Write(a, "phy_position_x", NAN); }, "position.IsValid() "},
        {"no iterations", [&] { Call("physics_world_update_iterations", {Num(0)}); }, "velocityIterations > 0 "},
        {"negative density on a body", [&] { Call("physics_set_density", {Num(0), Num(-2)}, a); }, "density >= 0.0f "},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportOf(c.run), c.report) << c.what;
    // Outside debug mode the same values are refused without a word (the
    // other reports, such as a polygon of too few points, stay).
    Physics_RemoveAssertHandler();
    for (const Case& c : cases) {
        const std::string report = c.report;
        EXPECT_EQ(ReportOf(c.run), report.back() == ' ' ? "" : report) << c.what;
    }
    Step();  // the world still steps
    EXPECT_TRUE(b2IsValid(Body(a)->body->GetPosition().x));
}

// A small dense shape far from the body origin: Box2D's inertia about the
// centre rounds to 0 and it would stop. Binding, densities, removals and the
// rotation switch that would come to that are refused with the report.
TEST_F(PhysicsBodyTest, InertiaLostToRoundingIsRefused)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    const int32_t dot = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_circle_shape", {Num(dot), Num(1)});
    Call("physics_fixture_set_density", {Num(dot), Num(1)});
    auto farBind = [&](CInstance* i) {
        return Call("physics_fixture_bind_ext", {Num(dot), Num(-1), Num(100000), Num(100000)}, i);
    };
    EXPECT_EQ(ReportOf([&] { farBind(a); }), "m_I > 0.0f ");
    EXPECT_EQ(Body(a), nullptr);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), 0);
    Physics_RemoveAssertHandler();  // unreported, the refusal's result shows
    EXPECT_EQ(farBind(a), -1);
    Physics_InstallAssertHandler();

    // Beside a large box the far dot is sound, as is its density; without
    // the box it is not, so the box stays.
    Call("physics_fixture_bind", {Num(Box(40, 40, 1)), Num(-1)}, a);
    EXPECT_EQ(farBind(a), 1);
    EXPECT_EQ(ReportOf([&] { Call("physics_set_density", {Num(1), Num(2)}, a); }), "");
    EXPECT_FLOAT_EQ(Body(a)->Find(1)->GetDensity(), 2);
    EXPECT_EQ(ReportOf([&] { Call("physics_remove_fixture", {Num(-1), Num(0)}, a); }), "m_I > 0.0f ");
    Physics_RemoveAssertHandler();
    EXPECT_EQ(Call("physics_remove_fixture", {Num(-1), Num(0)}, a), 0);
    Physics_InstallAssertHandler();
    EXPECT_NE(Body(a)->Find(0), nullptr);
    // Fixed rotation needs no inertia; freeing it again would.
    PhysicsBodyAccess_Write(a, "phy_fixed_rotation", 1);
    EXPECT_EQ(Call("physics_remove_fixture", {Num(-1), Num(0)}, a), 1);
    EXPECT_EQ(ReportOf([&] { PhysicsBodyAccess_Write(a, "phy_fixed_rotation", 0); }), "m_I > 0.0f ");
    EXPECT_TRUE(Body(a)->body->IsFixedRotation());
    Step();
}

TEST_F(PhysicsBodyTest, BuiltinChecksReportTheirMessages)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    CInstance* a = Create(0, 100, 50);
    EXPECT_EQ(ReportOf([&] { Call("physics_remove_fixture", {Num(-1), Num(0)}, a); }),
              "Cannot bind a fixture if no physics world exists for the current room");
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_bind", {Num(1), Num(-1)}, a); }), "The physics fixture does not exist");
    EXPECT_EQ(ReportOf([&] { Call("physics_apply_torque", {Num(1)}, a); }),
              "The instance does not have an associated physics representation");
    MakeWorld();
    const int32_t f = int32_t(Call("physics_fixture_create"));
    Call("physics_fixture_set_friction", {Num(f), Num(-0.5)});
    EXPECT_EQ(PhysicsFixture_Find(f)->def.friction, 0);
    EXPECT_EQ(ReportOf([&] { Call("physics_fixture_add_point", {Num(f), Num(0), Num(0)}); }),
              "physics_fixture_add_point called without shape having been set");
    // Forces leave a static body alone.
    Call("physics_fixture_bind", {Num(Box(4, 4, 0)), Num(-1)}, a);
    Call("physics_apply_impulse", {Num(100), Num(50), Num(10), Num(0)}, a);
    EXPECT_EQ(Body(a)->body->GetLinearVelocity(), b2Vec2(0, 0));
    EXPECT_EQ(Call("physics_test_overlap", {Num(100), Num(50), Num(0), Num(-1)}, a), 1);
    EXPECT_EQ(Call("physics_test_overlap", {Num(300), Num(50), Num(0), Num(-1)}, a), 0);
}

// A struct running code (a method's self, or the other of one) is no
// instance: it gets no body and names none, whichever built-in it reaches.
TEST_F(PhysicsBodyTest, StructAsSelfOrOtherIsNoInstance)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    CInstance* a = Create(0, 100, 50);
    const int32_t box = Box(4, 4, 1);
    Call("physics_fixture_bind", {Num(box), Num(-1)}, a);
    RValue vars;
    auto* plain = reinterpret_cast<CInstance*>(RValue_SetNewStruct(&vars));
    auto call = [&](const char* name, std::vector<RValue> args, CInstance* self, CInstance* other) {
        RValue r = CallBuiltin(name, std::move(args), self, other);
        const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
        RValue_Release(&r);
        return d;
    };
    // Binding takes -1 and -2 both as the caller.
    EXPECT_EQ(call("physics_fixture_bind", {Num(box), Num(-1)}, plain, plain), -1);
    EXPECT_EQ(call("physics_fixture_bind_ext", {Num(box), Num(-2), Num(0), Num(0)}, plain, a), -1);
    EXPECT_EQ(call("physics_remove_fixture", {Num(-2), Num(0)}, a, plain), -1);
    EXPECT_EQ(call("physics_test_overlap", {Num(100), Num(50), Num(0), Num(-2)}, a, plain), 0);
    EXPECT_EQ(ReportOf([&] {
                  call("physics_joint_distance_create", {Num(-2), Num(a->m_id), Num(0), Num(0), Num(0), Num(0), Num(0)},
                       a, plain);
              }),
              "Unable to find instance: -2");
    EXPECT_EQ(ReportOf([&] {
                  call("physics_joint_weld_create",
                       {Num(a->m_id), Num(-1), Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)}, plain, a);
              }),
              "Unable to find instance: -1");
    // The instance's own body is untouched.
    EXPECT_EQ(Body(a)->fixtures.size(), 1u);
    EXPECT_EQ(Body(a)->nextFixtureId, 1);
    RValue_Release(&vars);
}

}  // namespace
