// Following a path that changes under the follower, through the built-ins
// and the built-in variables, stepped as a frame steps it.
#include <cmath>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check20Paths_Follow : pathfollow::PathFollowTest {};

}  // namespace

// A path whose point is changed to no number while an instance follows it has
// no length to advance by: the instance holds its place, as it does when the
// path is deleted, rather than taking a place that is no number.
TEST_F(Check20Paths_Follow, PathChangedToNoNumberHoldsTheFollower)
{
    for (const double bad : {std::nan(""), double(INFINITY)}) {
        SCOPED_TRACE(bad);
        Path_FreeAll();
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(200), Num(0), Num(100)});
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(path), Num(4), Num(0), Num(1)}, i);
        Run_MoveInstances();
        ASSERT_EQ(GetVar("x", i), 4);
        objcheck::Real("path_change_point", {Num(path), Num(2), Num(bad), Num(0), Num(100)});
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 4);
        EXPECT_EQ(GetVar("y", i), 0);
        EXPECT_EQ(GetVar("speed", i), 0);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}

// A path position written as no number holds the instance at the start of
// the path; it is at neither end, so the end of the path is never reported.
TEST_F(Check20Paths_Follow, PositionOfNoNumberReportsNoEnd)
{
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(path), Num(0)});
    objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(path), Num(100), Num(0), Num(100)});
    for (const int32_t action : {0, 1, 2, 3}) {
        SCOPED_TRACE(action);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(path), Num(4), Num(action), Num(1)}, i);
        RValue value;
        RValue_InitReal(&value, std::nan(""));
        ASSERT_TRUE(Variable_SetBuiltIn(i, Variable_BuiltIn_Find("path_position"), NO_ARRAY_INDEX, &value));
        int32_t ends = 0;
        for (int step = 0; step < 3; ++step) ends += i->AdvancePath() ? 1 : 0;
        EXPECT_EQ(ends, 0);
        EXPECT_EQ(GetVar("x", i), 0);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, path);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}
