// What the game does inside the collision events of physics instances: bodies
// replaced, fixtures removed, instances destroyed and made, the world's
// settings changed, while the frame's records are still being performed.
#include <cmath>
#include <functional>
#include <string>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

std::function<void(CInstance*, CInstance*)> g_OnA;  // obj_a's collision event with obj_b
std::function<void(CInstance*, CInstance*)> g_OnB;  // obj_b's with obj_a
int32_t g_EventsA = 0, g_EventsB = 0;

struct Check21Phys : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        g_EventsA = g_EventsB = 0;
        auto a = [](CInstance* self, CInstance* other) {
            ++g_EventsA;
            if (g_OnA) g_OnA(self, other);
        };
        auto b = [](CInstance* self, CInstance* other) {
            ++g_EventsB;
            if (g_OnB) g_OnB(self, other);
        };
        ASSERT_TRUE(LoadGame({ObjectDef("obj_a", -1, {{EVENT_COLLISION, 1, a}}),
                              ObjectDef("obj_b", -1, {{EVENT_COLLISION, 0, b}})}));
        UsePhysics();
        MakeWorld(0.1f);
    }
    void TearDown() override
    {
        g_OnA = nullptr;
        g_OnB = nullptr;
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
    double Read(CInstance* self, const char* row, int32_t index = NO_ARRAY_INDEX)
    {
        RValue r;
        RValue_InitUndefined(&r);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(row), index, &r);
        const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
        RValue_Release(&r);
        return d;
    }
    // Two boxes of object a and b overlapping, each with a dynamic box body.
    void Pair(CInstance** a, CInstance** b, float gap = 6)
    {
        *a = Create(0, 100, 100);
        *b = Create(1, 100 + gap, 100);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num((*a)->m_id)}, *a);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num((*b)->m_id)}, *b);
    }
};

}  // namespace

// a takes b's body away (changing b to obj_b again, whose type has no shape
// to make a new one from) and then removes its own fixture; b's event still
// runs and reads no points of fixtures that are gone, and later frames step
// the bodies left.
TEST_F(Check21Phys, BodiesReplacedInTheFirstEventLeaveTheSecondSound)
{
    CInstance *a, *b;
    Pair(&a, &b);
    double pointsInB = -1;
    g_OnA = [&](CInstance* self, CInstance* other) {
        other->ChangeObject(1);
        Call("physics_remove_fixture", {Num(self->m_id), Num(0)}, self);
    };
    g_OnB = [&](CInstance* self, CInstance*) { pointsInB = Read(self, "phy_collision_points"); };
    Step(30);
    EXPECT_EQ(g_EventsA, 1);
    EXPECT_EQ(g_EventsB, 1);
    EXPECT_EQ(pointsInB, 0);
    Step(30);
    Step(30);
}

// Each event destroys both of its pair, makes a new pair in its place and
// changes the world's settings, pausing it at last: the destroyed bodies go
// at the next step, the new pairs collide in the frames after, and the
// paused world holds what it had.
TEST_F(Check21Phys, EventsThatMakeAndDestroyBodiesAndChangeTheWorld)
{
    CInstance *a, *b;
    Pair(&a, &b);
    int32_t made = 0;
    g_OnA = [&](CInstance* self, CInstance* other) {
        self->m_instanceFlags |= INSTANCE_DESTROYED;
        other->m_instanceFlags |= INSTANCE_DESTROYED;
        CInstance *c, *d;
        Pair(&c, &d, 5);
        ++made;
        Call("physics_world_update_iterations", {Num(3)});
        Call("physics_pause_enable", {Num(made >= 3)});
    };
    for (int32_t k = 0; k < 8; ++k) Step(30);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(g_EventsB, 3);  // the flags are tested once, before both events of a pair
    EXPECT_TRUE(Physics_CurrentWorld()->m_paused);
    // Paused: the second and third pairs keep their bodies (the first went at
    // the step before the pause). Unpaused, the second pair's go and the
    // third's event makes a fourth pair.
    const int32_t bodies = Physics_CurrentWorld()->m_world.GetBodyCount();
    Call("physics_pause_enable", {Num(0)});
    Step(30);
    EXPECT_EQ(bodies, 4);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetBodyCount(), 4 - 2 + 2);
}

// physics_remove_fixture reads its target before the fixture id, as the
// script gives them: with both of a wrong kind, the report names the first.
TEST_F(Check21Phys, RemoveFixtureReadsItsArgumentsInScriptOrder)
{
    CInstance *a, *b;
    Pair(&a, &b);
    const std::string report = ReportedScriptError([&] {
        RValue r = CallBuiltin("physics_remove_fixture", {testval::Str("first"), testval::Str("second")}, a, a);
        RValue_Release(&r);
    });
    EXPECT_EQ(report.rfind("physics_remove_fixture argument 1 incorrect type (string)", 0), 0u) << report;
    // Read in that order, they still remove the fixture named.
    EXPECT_EQ(Call("physics_remove_fixture", {Num(b->m_id), Num(0)}, a), 1);
    EXPECT_EQ(Body(b)->fixtures.size(), 0u);
    EXPECT_EQ(Body(a)->fixtures.size(), 1u);
}

// The sub-steps of a frame: the update speed over the frame rate counted
// down by 1 while above 0, a full step while above 1 (50 at 30 frames: a step
// and two thirds of one). Counted in the float itself, a count from 2^25 up
// (an update speed of 2^31 - 1 at 60 frames) lost nothing when 1 was taken
// away, and the frame step never returned.
TEST(Check21Phys_FrameSteps, CountsMatchTheFloatCountAndEndPastItsPrecision)
{
    const std::pair<int32_t, int32_t> cases[] = {{60, 30}, {30, 60}, {50, 30}, {60, 60}, {1, 60}, {61, 7},
                                                 {1000, 3}, {16777215, 1}, {16777216, 1}, {100000007, 60}};
    for (const auto& [speed, fps] : cases) {
        int64_t whole = 0;
        float last = 0;
        for (float steps = float(speed) / float(fps); steps > 0; steps -= 1) {
            if (steps > 1) ++whole;
            else last = steps;
        }
        const PhysicsFrameSteps got = Physics_FrameSteps(speed, fps);
        EXPECT_EQ(got.whole, whole) << speed << " at " << fps;
        EXPECT_EQ(got.last, last) << speed << " at " << fps;
    }
    for (const auto& [speed, fps] : {std::pair<int32_t, int32_t>{2147483647, 60}, {2147483647, 1}, {67108864, 1}}) {
        const PhysicsFrameSteps got = Physics_FrameSteps(speed, fps);
        EXPECT_EQ(double(got.whole) + got.last, double(float(speed) / float(fps))) << speed << " at " << fps;
        EXPECT_EQ(got.last, 1.0f);
    }
}

// With the game-speed setting the world steps at the game speed: phy_speed_x
// written before its first step (in a Create event) is pixels per frame of
// that speed, not of the room speed.
TEST_F(Check21Phys, SpeedWrittenBeforeTheFirstStepIsPerFrameOfTheGameSpeed)
{
    const bool version2Was = g_GameHeader.version2;
    const double gameSpeedWas = g_GameHeader.gameSpeed;
    g_GameHeader.version2 = true;
    g_GameHeader.gameSpeed = 60;
    room->m_speed = 30;
    Call("physics_world_create", {Num(0.1)});  // the world made in SetUp, not stepped yet
    ASSERT_EQ(Physics_CurrentWorld()->m_updateSpeed, 60);
    CInstance* a = Create(0, 100, 100);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(a->m_id)}, a);
    RValue v = Num(2);
    Variable_SetBuiltIn(a, Variable_BuiltIn_Find("phy_speed_x"), NO_ARRAY_INDEX, &v);
    EXPECT_NEAR(Read(a, "phy_linear_velocity_x"), 120, 1e-3);
    EXPECT_NEAR(Read(a, "phy_speed_x"), 2, 1e-5);
    Step(60);  // as the frame step passes the game speed
    EXPECT_NEAR(a->m_x, 102, 1e-3);
    g_GameHeader.version2 = version2Was;
    g_GameHeader.gameSpeed = gameSpeedWas;
}
