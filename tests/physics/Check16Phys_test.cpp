// Physics built-ins called from outside on bodies, joints and contacts in
// the states game code leaves them in.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/Error.h"
#include "NativeMember.h"
#include "core/Struct.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

std::function<void()> g_Check16Action;  // what the valueOf below runs

void F_Check16ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check16Action) g_Check16Action();
    RValue_SetReal(&r, 1);
}

struct Check16Phys : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        // Collision events between the two: their bodies may touch.
        auto none = [](CInstance*, CInstance*) {};
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, none}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, none}})}));
        UsePhysics();
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        g_Check16Action = nullptr;
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    void Check16Write(CInstance* self, const char* row, double value)
    {
        RValue v = Num(value);
        Variable_SetBuiltIn(self, Variable_BuiltIn_Find(row), NO_ARRAY_INDEX, &v);
    }
    // The report a call gives in debug mode, "" when none.
    static std::string Check16Report(const std::function<void()>& run)
    {
        try {
            run();
        } catch (const ZBTXSException&) {
            return "reported";
        }
        return "";
    }
};

TEST_F(Check16Phys, MassPropertiesOfAFixedRotationBodyIgnoreItsInertia)
{
    // A fixed rotation body turns with no inertia: Box2D's mass setter takes
    // the mass and centre and leaves the inertia aside, whatever it is.
    CInstance* a = Create(0, 100, 100);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
    Check16Write(a, "phy_fixed_rotation", 1);
    const b2Body* body = Body(a)->body;
    ASSERT_TRUE(body->IsFixedRotation());
    const struct {
        double mass, cx, inertia;
    } cases[] = {
        {5, 10, 1},     // below the centre's share of 5 x 1 m squared
        {2, 0, 1e-44},  // an inertia whose inverse overflows
        {3, 20, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Check16Report([&] {
                      Call("physics_mass_properties", {Num(c.mass), Num(c.cx), Num(0), Num(c.inertia)}, a);
                  }),
                  "")
            << c.mass << " " << c.inertia;
        EXPECT_FLOAT_EQ(body->GetMass(), float(c.mass));
        EXPECT_FLOAT_EQ(body->GetLocalCenter().x, float(c.cx * 0.1));
        // About the origin: the centre's share alone.
        EXPECT_FLOAT_EQ(body->GetInertia(), float(c.mass * (c.cx * 0.1) * (c.cx * 0.1)));
    }
    for (int32_t k = 0; k < 10; ++k) Step();
    EXPECT_TRUE(std::isfinite(a->m_x) && std::isfinite(a->m_y));
    // A turning body still refuses an inertia below its centre's share.
    Check16Write(a, "phy_fixed_rotation", 0);
    const float mass = body->GetMass();
    EXPECT_EQ(Check16Report([&] { Call("physics_mass_properties", {Num(5), Num(10), Num(0), Num(1)}, a); }),
              "reported");
    EXPECT_EQ(body->GetMass(), mass);
}

TEST_F(Check16Phys, ACircleObjectTurnedByBothScalesStillCollides)
{
    // obj_a: a circle of radius 8 about (8, 8) with density 1; obj_b is the floor.
    CObjectType* t = Object_FindByIndex(0);
    t->m_usesPhysics = true;
    t->m_physicsShape = 0;
    t->m_physicsDensity = 1;
    free(t->m_physicsVertices);
    t->m_physicsVertices = static_cast<PhysicsVertex*>(malloc(2 * sizeof(PhysicsVertex)));
    t->m_physicsVertices[0] = {8, 8};
    t->m_physicsVertices[1] = {8, 0};
    t->m_physicsVertexCount = 2;
    t->m_spriteIndex = 0;
    Physics_CurrentWorld()->SetGravity(0, 10);
    CInstance* floor = Create(1, 100, 100);
    Call("physics_fixture_bind", {Num(Box(60, 8, 0)), Num(floor->m_id)}, floor);
    for (const double scale : {1.0, -1.0}) {
        CInstance* ball = Create(0, 100, 40);
        // Both scales at -1 turn the sprite half a turn: the same circle,
        // its centre on the other side of the origin.
        ball->SetImageXScale(float(scale));
        ball->SetImageYScale(float(scale));
        // The body as the room's start makes it from the object's settings.
        PhysicsObject_Destroy(ball);
        Physics_SetupBody(ball, room);
        ASSERT_NE(Body(ball), nullptr) << scale;
        EXPECT_FLOAT_EQ(Body(ball)->body->GetFixtureList()->GetShape()->m_radius, 0.8f) << scale;
        EXPECT_FLOAT_EQ(Body(ball)->offsetX, float(-8 * scale)) << scale;
        for (int32_t k = 0; k < 120; ++k) Step();
        // Resting on the floor's top (y 92), the circle's lowest point is there.
        EXPECT_NEAR(Body(ball)->body->GetPosition().y / 0.1f, 92 - 8, 1.0) << scale;
        PhysicsObject_Destroy(ball);
    }
}

TEST_F(Check16Phys, AGearWhoseRatioMakesAGearedBodyStaticIsRefused)
{
    // Two wheels hinged on a static ground, geared together; the ratio's
    // conversion (a struct's valueOf) gives the first wheel a static shape
    // in place of its own, where Box2D's gear stops the program.
    CInstance* a = Create(0, 100, 50);
    CInstance* b = Create(1, 160, 50);
    CInstance* ground = Create(1, 130, 90);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(b->m_id)}, b);
    Call("physics_fixture_bind", {Num(Box(40, 4, 0)), Num(ground->m_id)}, ground);
    auto hinge = [&](CInstance* wheel, double x) {
        return Call("physics_joint_revolute_create", {Num(ground->m_id), Num(wheel->m_id), Num(x), Num(50), Num(0),
                                                      Num(0), Num(0), Num(0), Num(0), Num(0), Num(0)});
    };
    const double first = hinge(a, 100), second = hinge(b, 160);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    const int32_t staticBox = Box(4, 4, 0);
    g_Check16Action = [&] {
        Call("physics_remove_fixture", {Num(a->m_id), Num(0)}, a);
        Call("physics_fixture_bind", {Num(staticBox), Num(a->m_id)}, a);
    };
    RValue ratio;
    TestStruct_PutNative(RValue_SetNewStruct(&ratio), "valueOf", F_Check16ValueOf);
    const int32_t joints = Physics_CurrentWorld()->m_world.GetJointCount();
    double gear = 0;
    EXPECT_EQ(Check16Report([&] {
                  gear = Call("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(first), Num(second), ratio});
              }),
              "reported");
    ASSERT_EQ(Body(a)->body->GetType(), b2_staticBody);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), joints);
    // Outside debug mode it is refused without a word.
    Physics_RemoveAssertHandler();
    EXPECT_EQ(Call("physics_joint_gear_create", {Num(a->m_id), Num(b->m_id), Num(first), Num(second), Num(1)}), -1);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), joints);
    Step();
}

}  // namespace
