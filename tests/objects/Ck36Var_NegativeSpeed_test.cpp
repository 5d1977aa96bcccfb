// A negative speed written through the speed variable: it stays negative,
// runs the instance against its direction, and keeps hspeed and vspeed in
// step with each later write of direction, speed or a component.
#include <cmath>

#include "BuiltinVar_Support.h"
#include "objects/Instance.h"

using namespace objtest;

namespace {

struct Ck36VarNegativeSpeed : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"mover"}}));
    }
};

}  // namespace

TEST_F(Ck36VarNegativeSpeed, ComponentsFollowEachWrite)
{
    CInstance* i = Create(0, 100, 100);
    ASSERT_TRUE(Set("direction", i, 30));
    ASSERT_TRUE(Set("speed", i, -4));
    // Backwards along 30 degrees: left and down in room coordinates.
    EXPECT_EQ(Real("speed", i), -4.0);
    EXPECT_EQ(Real("direction", i), 30.0);
    EXPECT_NEAR(Real("hspeed", i), -4 * std::cos(30 * M_PI / 180), 1e-5);
    EXPECT_NEAR(Real("vspeed", i), 2.0, 1e-5);

    // A new direction keeps the negative speed and turns the components.
    ASSERT_TRUE(Set("direction", i, 90));
    EXPECT_EQ(Real("speed", i), -4.0);
    EXPECT_EQ(Real("hspeed", i), 0.0);
    EXPECT_EQ(Real("vspeed", i), 4.0);

    // A component write recomputes speed and direction from the components:
    // the speed is a length again and the heading is the way it moves.
    ASSERT_TRUE(Set("hspeed", i, 3));
    EXPECT_EQ(Real("speed", i), 5.0);
    EXPECT_NEAR(Real("direction", i), 360 - std::atan2(4.0, 3.0) * 180 / M_PI, 1e-4);

    // Written negative again, the components flip through the origin.
    ASSERT_TRUE(Set("speed", i, -5));
    EXPECT_NEAR(Real("hspeed", i), -3.0, 1e-5);
    EXPECT_NEAR(Real("vspeed", i), -4.0, 1e-5);
}
