// Friction and gravity applied by the frame step when they leave the speed no
// finite number: a friction or gravity of no number, a negative infinite
// friction, an infinite gravity or a gravity direction of no number put the
// instance at no place at the next step, for good. Each now leaves the motion
// as it was; an infinite friction still stops the instance.
#include <cmath>
#include <limits>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check23Mot_FrictionGravity : pathfollow::PathFollowTest {};

}  // namespace

TEST_F(Check23Mot_FrictionGravity, NonFinitePullsLeaveTheMotion)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* what;
        double friction, gravity, gravityDirection;
        float x, y, speed;  // after three steps from (10, 20) at speed 3 to the right
    } cases[] = {
        {"friction of no number", nan, 0, 270, 19, 20, 3},
        {"negative infinite friction", -inf, 0, 270, 19, 20, 3},
        {"gravity of no number", 0, nan, 270, 19, 20, 3},
        {"infinite gravity", 0, inf, 270, 19, 20, 3},
        {"gravity direction of no number", 0, 1, nan, 19, 20, 3},
        {"infinite friction stops", inf, 0, 270, 10, 20, 0},
        {"finite friction and gravity", 1, 1, 0, 10 + 3 + 3 + 3, 20, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("motion_set", {Num(0), Num(3)}, i);
        ASSERT_TRUE(SetVar("friction", i, c.friction));
        ASSERT_TRUE(SetVar("gravity", i, c.gravity));
        ASSERT_TRUE(SetVar("gravity_direction", i, c.gravityDirection));
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_FLOAT_EQ(GetVar("x", i), c.x);
        EXPECT_FLOAT_EQ(GetVar("y", i), c.y);
        EXPECT_FLOAT_EQ(GetVar("speed", i), c.speed);
        Command_Destroy(i);
    }
}
