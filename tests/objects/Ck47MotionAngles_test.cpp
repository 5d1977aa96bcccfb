// Angles too large for the float product with pi (from some 1.08e38
// degrees on), stepped as a frame steps them: motion_add, the gravity
// direction and the path orientation name the same angle as their remainder
// of a full turn, as motion_set's direction does.
#include <cmath>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Ck47MotionAngles : pathfollow::PathFollowTest {
    // An open straight path from (0, 0) to (100, 0).
    static double Ck47MotionStraightPath()
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
        return path;
    }
    void ExpectSameMotion(CInstance* a, CInstance* b)
    {
        for (const char* v : {"x", "y", "hspeed", "vspeed", "direction", "speed"}) {
            SCOPED_TRACE(v);
            EXPECT_TRUE(std::isfinite(GetVar(v, a))) << GetVar(v, a);
            EXPECT_EQ(GetVar(v, a), GetVar(v, b));
        }
    }
};

// The huge angles and their remainders of a full turn (as floats).
constexpr double kCk47MotionHugeAngles[] = {3e38, -3e38, 1.5e38, -1.2e38};

double Ck47MotionTurnRemainder(double degrees)
{
    return std::fmod(static_cast<float>(degrees), 360.0f);
}

}  // namespace

// motion_add refused such a direction, saying the speed went past the float
// range, while motion_set took it.
TEST_F(Ck47MotionAngles, MotionAddTakesAHugeDirection)
{
    for (double d : kCk47MotionHugeAngles) {
        SCOPED_TRACE(d);
        CInstance* huge = Make(0, 100, 100);
        CInstance* turned = Make(0, 100, 100);
        objcheck::Real("motion_add", {Num(d), Num(4)}, huge);
        objcheck::Real("motion_add", {Num(Ck47MotionTurnRemainder(d)), Num(4)}, turned);
        EXPECT_EQ(GetVar("speed", huge), 4);
        ExpectSameMotion(huge, turned);
        Command_Destroy(huge);
        huge->RemoveFromCollisionTree();
        Command_Destroy(turned);
        turned->RemoveFromCollisionTree();
    }
}

// A gravity of such a direction pulled nothing, step after step.
TEST_F(Ck47MotionAngles, GravityOfAHugeDirectionPulls)
{
    for (double d : kCk47MotionHugeAngles) {
        SCOPED_TRACE(d);
        CInstance* huge = Make(0, 100, 100);
        CInstance* turned = Make(0, 100, 100);
        ASSERT_TRUE(SetVar("gravity", huge, 0.5));
        ASSERT_TRUE(SetVar("gravity", turned, 0.5));
        ASSERT_TRUE(SetVar("gravity_direction", huge, d));
        ASSERT_TRUE(SetVar("gravity_direction", turned, Ck47MotionTurnRemainder(d)));
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_NEAR(GetVar("speed", huge), 1.5, 1e-5);
        ExpectSameMotion(huge, turned);
        Command_Destroy(huge);
        huge->RemoveFromCollisionTree();
        Command_Destroy(turned);
        turned->RemoveFromCollisionTree();
    }
}

// A path of such an orientation held its follower in place, and at the end
// of a continued path shifted its start by no number: the follower stayed
// lost once the orientation was made small again.
TEST_F(Ck47MotionAngles, PathOfAHugeOrientationIsFollowedAndContinued)
{
    const double path = Ck47MotionStraightPath();
    for (double d : kCk47MotionHugeAngles) {
        SCOPED_TRACE(d);
        CInstance* huge = Make(0, 0, 0);
        CInstance* turned = Make(0, 0, 0);
        objcheck::Real("path_start", {Num(path), Num(30), Num(2), Num(0)}, huge);
        objcheck::Real("path_start", {Num(path), Num(30), Num(2), Num(0)}, turned);
        ASSERT_TRUE(SetVar("path_orientation", huge, d));
        ASSERT_TRUE(SetVar("path_orientation", turned, Ck47MotionTurnRemainder(d)));
        for (int step = 0; step < 5; ++step) {  // past the end at the fourth
            Run_MoveInstances();
            SCOPED_TRACE(step);
            ExpectSameMotion(huge, turned);
        }
        EXPECT_GT(std::hypot(GetVar("x", huge), GetVar("y", huge)), 100);
        ASSERT_TRUE(SetVar("path_orientation", huge, 0));
        ASSERT_TRUE(SetVar("path_orientation", turned, 0));
        Run_MoveInstances();
        ExpectSameMotion(huge, turned);
        Command_Destroy(huge);
        huge->RemoveFromCollisionTree();
        Command_Destroy(turned);
        turned->RemoveFromCollisionTree();
    }
}

// path_rotate refused such an angle, saying a point would leave the float
// range.
TEST_F(Ck47MotionAngles, PathRotatesByAHugeAngle)
{
    for (double d : kCk47MotionHugeAngles) {
        SCOPED_TRACE(d);
        double paths[2];
        for (double& path : paths) {
            path = objcheck::Real("path_add", {});
            objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
            objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
        }
        objcheck::Real("path_rotate", {Num(paths[0]), Num(d)});
        objcheck::Real("path_rotate", {Num(paths[1]), Num(Ck47MotionTurnRemainder(d))});
        EXPECT_NE(objcheck::Real("path_get_point_y", {Num(paths[0]), Num(0)}), 0);
        for (int32_t n = 0; n < 2; ++n)
            for (const char* getter : {"path_get_point_x", "path_get_point_y"}) {
                SCOPED_TRACE(testing::Message() << getter << " " << n);
                EXPECT_EQ(objcheck::Real(getter, {Num(paths[0]), Num(n)}),
                          objcheck::Real(getter, {Num(paths[1]), Num(n)}));
            }
    }
}
