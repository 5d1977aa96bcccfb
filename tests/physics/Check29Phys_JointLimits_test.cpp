// Hinges and sliders a game makes with their limits given in either order:
// the joint is made and holds its bodies together as they fall.
#include <cmath>
#include <string>

#include "PhysicsGame.h"
#include "platform/Console.h"

using namespace objtest;
using namespace phytest;

namespace {

struct Check29PhysJointLimits : TwoBoxesTest {
    double Check29PhysGet(int32_t joint, int32_t code)
    {
        return Call("physics_joint_get_value", {Num(joint), Num(code)});
    }
    double Check29PhysGap() const { return std::hypot(b->m_x - a->m_x, b->m_y - a->m_y); }
};

TEST_F(Check29PhysJointLimits, HingeLimitsInEitherOrderMakeTheJoint)
{
    for (bool limit : {false, true}) {
        SCOPED_TRACE(limit ? "limit on" : "limit off");
        if (limit) {
            TearDown();
            SetUp();
        }
        std::string report;
        double joint = -1;
        report = ReportOf([&] {
            joint = Call("physics_joint_revolute_create", {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(30),
                                                           Num(-30), Num(limit), Num(0), Num(0), Num(0), Num(0)});
        });
        EXPECT_EQ(report, "");
        ASSERT_GE(joint, 1);
        EXPECT_NEAR(Check29PhysGet(int32_t(joint), 19), 30, 1e-3);
        EXPECT_NEAR(Check29PhysGet(int32_t(joint), 20), -30, 1e-3);
        EXPECT_EQ(Check29PhysGet(int32_t(joint), 21), limit ? 1 : 0);
        // Held at the hinge while both fall: the two keep their distance.
        for (int32_t k = 0; k < 30; ++k) Step();
        EXPECT_GT(a->m_y, 52);
        EXPECT_NEAR(Check29PhysGap(), 60, limit ? 3 : 1);
        EXPECT_FALSE(Body(a)->putBack || Body(b)->putBack);
    }
}

TEST_F(Check29PhysJointLimits, SliderLimitsOutOfOrderMakeTheJointWhenSwitchedOff)
{
    const auto slider = [&](bool limit) {
        return Call("physics_joint_prismatic_create", {Num(a->m_id), Num(b->m_id), Num(130), Num(50), Num(1), Num(0),
                                                       Num(40), Num(-40), Num(limit), Num(0), Num(0), Num(0), Num(0)});
    };
    double joint = -1;
    EXPECT_EQ(ReportOf([&] { joint = slider(false); }), "");
    ASSERT_GE(joint, 1);
    // Along the horizontal axis the two fall as one.
    for (int32_t k = 0; k < 30; ++k) Step();
    EXPECT_GT(a->m_y, 52);
    EXPECT_NEAR(b->m_y, a->m_y, 0.5);
    EXPECT_NEAR(Check29PhysGet(int32_t(joint), 11), 0, 0.5);
    // Switched on, Box2D would stop on them: refused.
    joint = 0;
    EXPECT_EQ(ReportOf([&] { joint = slider(true); }), "def->lowerTranslation <= def->upperTranslation ");
    EXPECT_EQ(joint, 0);
    Physics_RemoveAssertHandler();
    EXPECT_EQ(slider(true), -1);
}

}  // namespace
