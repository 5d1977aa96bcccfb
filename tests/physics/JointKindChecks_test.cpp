// Joint kinds as a game drives them: the wheel joint's spring by its
// frequency, read back through the joint's translation after a second.
#include "ConsoleCapture.h"
#include "PhysicsGame.h"
#include "physics/Physics_Joint.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Check23Phys_Joints : PhysicsTest {
    CInstance* ground = nullptr;
    CInstance* wheel = nullptr;

    // A static ground and a dynamic wheel 10 pixels below it, under gravity
    // 10 m/s^2 in a world of 0.1 metres per pixel.
    void GroundAndWheel()
    {
        ASSERT_TRUE(LoadGame({ObjectDef("obj_ground"), ObjectDef("obj_wheel")}));
        MakeWorld(0.1f)->SetGravity(0, 10);
        ground = Create(0, 100, 50);
        wheel = Create(1, 100, 60);
        Call("physics_fixture_bind", {Num(Box(4, 4, 0)), Num(ground->m_id)}, ground);
        Call("physics_fixture_bind", {Num(Box(4, 4, 1)), Num(wheel->m_id)}, wheel);
    }
    // A wheel joint at the wheel with a vertical axis, no motor.
    int32_t Wheel(double frequency, double damping)
    {
        return int32_t(Call("physics_joint_wheel_create",
                            {Num(ground->m_id), Num(wheel->m_id), Num(100), Num(60), Num(0), Num(1), Num(0), Num(0),
                             Num(0), Num(frequency), Num(damping), Num(0)}));
    }
    double Get(int32_t joint, int32_t code) { return Call("physics_joint_get_value", {Num(joint), Num(code)}); }
};

}  // namespace

// A wheel's spring acts only for a positive frequency, as for the distance
// and weld joints: 0 or below leaves the wheel free along its axis (it falls
// about 50 pixels in a second), a positive one holds it near the anchor.
TEST_F(Check23Phys_Joints, AWheelSpringActsOnlyForAPositiveFrequency)
{
    struct Case {
        double frequency;
        bool held;
    };
    for (const Case c : {Case{-4, false}, Case{0, false}, Case{4, true}}) {
        TearDown();
        SetUp();
        GroundAndWheel();
        const int32_t j = Wheel(c.frequency, 0.7);
        ASSERT_GT(j, 0) << c.frequency;
        for (int32_t k = 0; k < 60; ++k) Step(60);
        const double translation = Get(j, 11);
        if (c.held)
            EXPECT_LT(std::fabs(translation), 5) << c.frequency;
        else
            EXPECT_NEAR(translation, 50, 5) << c.frequency;
        EXPECT_NEAR(Get(j, 18), c.frequency, 1e-5);
    }
}
