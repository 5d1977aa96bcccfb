// Contacts of a pair solved in more sub-steps than a record holds, the
// previous body position across stepped and paused frames, and bodies made
// asleep from their template.
#include <string>

#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "core/Variable_BuiltIn.h"

using namespace objtest;
using namespace phytest;

namespace {

int32_t g_Ck33PhysEventsA = 0, g_Ck33PhysEventsB = 0;
double g_Ck33PhysPointsInA = -1, g_Ck33PhysLastPointY = -1;

double Ck33PhysRead(CInstance* self, const char* row, int32_t index = NO_ARRAY_INDEX)
{
    RValue r;
    RValue_InitUndefined(&r);
    Variable_GetBuiltIn(self, Variable_BuiltIn_Find(row), index, &r);
    const double d = KindOf(&r) == VALUE_NUMBER ? r.val : -999;
    RValue_Release(&r);
    return d;
}

struct Ck33PhysContactsAndBodies : PhysicsTest {
    void SetUp() override
    {
        PhysicsTest::SetUp();
        Variable_BuiltIn_Init();
        g_Ck33PhysEventsA = g_Ck33PhysEventsB = 0;
        g_Ck33PhysPointsInA = g_Ck33PhysLastPointY = -1;
        auto a = [](CInstance* self, CInstance*) {
            ++g_Ck33PhysEventsA;
            g_Ck33PhysPointsInA = Ck33PhysRead(self, "phy_collision_points");
            g_Ck33PhysLastPointY = Ck33PhysRead(self, "phy_collision_y", int32_t(g_Ck33PhysPointsInA) - 1);
        };
        auto b = [](CInstance*, CInstance*) { ++g_Ck33PhysEventsB; };
        ASSERT_TRUE(LoadGame({ObjectDef("obj_box", -1, {{EVENT_COLLISION, 1, a}}),
                              ObjectDef("obj_floor", -1, {{EVENT_COLLISION, 0, b}})}));
        UsePhysics();
    }
    void TearDown() override
    {
        Variable_BuiltIn_Free();
        PhysicsTest::TearDown();
    }
};

// Ten sub-steps of a box resting on a floor: the record keeps eight
// manifolds (two points each), the two more are refused with a warning each,
// and the pair still gets one event on each side, whose points lie on the
// floor's top edge in pixels.
TEST_F(Ck33PhysContactsAndBodies, APairSolvedInMoreThanEightSubStepsKeepsEightManifolds)
{
    MakeWorld()->SetGravity(0, 10);
    Physics_CurrentWorld()->m_updateSpeed = 600;
    CInstance* box = Create(0, 100, 84);
    CInstance* floor = Create(1, 100, 100);
    Call("physics_fixture_bind", {Num(Box(8, 8, 1)), Num(box->m_id)}, box);
    Call("physics_fixture_bind", {Num(Box(50, 8, 0)), Num(floor->m_id)}, floor);
    ConsoleCapture consoles;
    Step(60);
    std::string warnings = consoles.error.Text();
    const std::string line = "WARNING: Too many manifolds in collision\n";
    EXPECT_EQ(warnings, line + line);
    EXPECT_EQ(g_Ck33PhysEventsA, 1);
    EXPECT_EQ(g_Ck33PhysEventsB, 1);
    EXPECT_EQ(g_Ck33PhysPointsInA, 16);
    EXPECT_NEAR(g_Ck33PhysLastPointY, 92, 0.5);
    EXPECT_EQ(Physics_CurrentWorld()->m_contacts.Count(), 0);
}

// The previous position is where the body was before the last frame's step;
// a paused frame takes no step and keeps it.
TEST_F(Ck33PhysContactsAndBodies, PreviousPositionIsTheOneBeforeTheLastStep)
{
    MakeWorld();
    CInstance* box = Create(0, 100, 100);
    Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(box->m_id)}, box);
    RValue speed = Num(2);
    Variable_SetBuiltIn(box, Variable_BuiltIn_Find("phy_speed_x"), NO_ARRAY_INDEX, &speed);
    EXPECT_NEAR(Ck33PhysRead(box, "phy_position_xprevious"), 100, 1e-3);
    Step();
    Step();
    EXPECT_NEAR(Ck33PhysRead(box, "phy_position_xprevious"), 102, 1e-3);
    EXPECT_NEAR(Ck33PhysRead(box, "phy_position_x"), 104, 1e-3);
    Call("physics_pause_enable", {Num(1)});
    Step();
    EXPECT_NEAR(Ck33PhysRead(box, "phy_position_xprevious"), 102, 1e-3);
    EXPECT_NEAR(box->m_x, 104, 1e-3);
}

// A template set not awake makes a body that sleeps until non-zero gravity
// wakes it; zero gravity leaves it asleep.
TEST_F(Ck33PhysContactsAndBodies, ATemplateNotAwakeMakesASleepingBody)
{
    MakeWorld();
    CInstance* box = Create(0, 100, 100);
    const int32_t f = Box(4, 4, 1);
    Call("physics_fixture_set_awake", {Num(f), Num(0)});
    Call("physics_fixture_bind", {Num(f), Num(box->m_id)}, box);
    EXPECT_EQ(Ck33PhysRead(box, "phy_sleeping"), 1);
    Call("physics_world_gravity", {Num(0), Num(0)});
    EXPECT_EQ(Ck33PhysRead(box, "phy_sleeping"), 1);
    Step();
    EXPECT_NEAR(box->m_y, 100, 1e-4);
    Call("physics_world_gravity", {Num(0), Num(10)});
    EXPECT_EQ(Ck33PhysRead(box, "phy_sleeping"), 0);
    Step();
    EXPECT_GT(box->m_y, 100);
}

}  // namespace
