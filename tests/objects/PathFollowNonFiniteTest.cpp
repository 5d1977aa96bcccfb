// Following a path whose scale or orientation a script set to no finite
// number, stepped as a frame steps it: the follower holds its place and
// motion, and follows on once the value is finite again.
#include <cmath>
#include <limits>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check22Path_Follow : pathfollow::PathFollowTest {
    // An open straight path from (0, 0) to (100, 0).
    static double StraightPath()
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
        return path;
    }
};

}  // namespace

// A scale or orientation of no finite number (or a scale so large that the
// place lies beyond the float range) put the follower at no number, its
// direction too, and it stayed lost once the path ended. It now holds where
// it is; given a finite value again it follows on from there.
TEST_F(Check22Path_Follow, ScaleOrOrientationOfNoFiniteNumberHoldsTheFollower)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* variable;
        double bad, good;
    };
    const Case cases[] = {{"path_scale", inf, 1},      {"path_scale", -inf, 1},      {"path_scale", nan, 1},
                          {"path_scale", 1e38, 1},     {"path_orientation", inf, 0}, {"path_orientation", -inf, 0},
                          {"path_orientation", nan, 0}};
    const double path = StraightPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.variable << " = " << c.bad);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(path), Num(4), Num(0), Num(0)}, i);
        Run_MoveInstances();
        ASSERT_EQ(GetVar("x", i), 14);
        ASSERT_TRUE(SetVar(c.variable, i, c.bad));
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 14);
        EXPECT_EQ(GetVar("y", i), 20);
        EXPECT_EQ(GetVar("direction", i), 0);
        EXPECT_EQ(GetVar("speed", i), 0);
        ASSERT_TRUE(SetVar(c.variable, i, c.good));
        Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 18);
        EXPECT_EQ(GetVar("y", i), 20);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}

// A path continued at its end (end action 2) while its orientation is no
// number shifted the path's start by no number, so the follower was lost
// for good; the start now stays, and the path continues from its end once
// the orientation is finite again.
TEST_F(Check22Path_Follow, ContinuedPathKeepsItsStartThroughAnOrientationOfNoNumber)
{
    const double path = StraightPath();
    CInstance* i = Make(0, 0, 0);
    objcheck::Real("path_start", {Num(path), Num(50), Num(2), Num(0)}, i);
    Run_MoveInstances();
    ASSERT_EQ(GetVar("x", i), 50);
    ASSERT_TRUE(SetVar("path_orientation", i, std::nan("")));
    for (int step = 0; step < 4; ++step) Run_MoveInstances();
    EXPECT_EQ(GetVar("x", i), 50);
    ASSERT_TRUE(SetVar("path_orientation", i, 0));
    Run_MoveInstances();  // the end: continued from a start 100 along
    EXPECT_EQ(GetVar("x", i), 100);
    Run_MoveInstances();
    EXPECT_EQ(GetVar("x", i), 150);
    EXPECT_EQ(GetVar("y", i), 0);
}
