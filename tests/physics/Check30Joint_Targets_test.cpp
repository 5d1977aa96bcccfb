// The instances a joint creator is given by a game: "all" names no one
// instance, so no joint is made to whichever instance the room lists first.
#include <cmath>
#include <string>

#include "PhysicsGame.h"

using namespace objtest;
using namespace phytest;

namespace {

using Check30JointTargets = TwoBoxesTest;

TEST_F(Check30JointTargets, AllNamesNoInstance)
{
    constexpr double kAll = -3;
    const double B = b->m_id;
    for (bool allFirst : {true, false}) {
        SCOPED_TRACE(allFirst ? "all first" : "all second");
        const RValue first = Num(allFirst ? kAll : B), second = Num(allFirst ? B : kAll);
        const std::string report = ReportOf([&] {
            Call("physics_joint_distance_create", {first, second, Num(100), Num(50), Num(160), Num(50), Num(0)}, b);
        });
        EXPECT_EQ(report, "Unable to find instance: -3");
        EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 0);
    }
    // Self, other and the object's index still name instances.
    EXPECT_GE(Call("physics_joint_distance_create", {Num(-1), Num(0), Num(100), Num(50), Num(160), Num(50), Num(0)}, b),
              1);
    EXPECT_EQ(Physics_CurrentWorld()->m_world.GetJointCount(), 1);
    // Held apart as they fall.
    for (int32_t k = 0; k < 30; ++k) Step();
    EXPECT_GT(a->m_y, 52);
    EXPECT_NEAR(std::hypot(b->m_x - a->m_x, b->m_y - a->m_y), 60, 1);
}

}  // namespace
