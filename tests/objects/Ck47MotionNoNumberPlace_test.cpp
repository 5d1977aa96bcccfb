// A path follower whose x or y a script set to no number (a 0/0), stepped as
// a frame steps it: the path puts it back on its place on the path.
#include <cmath>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Ck47MotionNoNumberPlace = pathfollow::PathFollowTest;

}  // namespace

// The move from no number to the path's place is no number: it became
// hspeed and vspeed, the direction and (once the speed was cleared) the
// other speed component too, so the frame's motion step put the follower at
// no number on both axes, on the path and after its end.
TEST_F(Ck47MotionNoNumberPlace, FollowerAtNoNumberIsPutBackOnThePath)
{
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(path), Num(0)});
    objcheck::Real("path_add_point", {Num(path), Num(0), Num(40), Num(100)});
    objcheck::Real("path_add_point", {Num(path), Num(100), Num(40), Num(100)});
    for (const char* axis : {"x", "y"}) {
        SCOPED_TRACE(axis);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(path), Num(5), Num(0), Num(1)}, i);
        ASSERT_EQ(GetVar("x", i), 0);
        ASSERT_EQ(GetVar("y", i), 40);
        ASSERT_TRUE(SetVar(axis, i, std::nan("")));
        Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 5);
        EXPECT_EQ(GetVar("y", i), 40);
        for (const char* v : {"hspeed", "vspeed", "speed", "direction"}) EXPECT_EQ(GetVar(v, i), 0) << v;
        Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 10);
        EXPECT_EQ(GetVar("y", i), 40);
        EXPECT_EQ(GetVar("direction", i), 0);
        for (int step = 0; step < 25; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 100);
        EXPECT_EQ(GetVar("y", i), 40);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, -1);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}
