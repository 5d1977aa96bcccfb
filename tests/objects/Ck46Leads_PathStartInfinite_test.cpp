// path_start, absolute, on a path of infinite length (a point added at
// infinity): the instance was placed at the infinite end point and stayed
// lost there. It now stays where it is, as following such a path holds it;
// an end point that is finite is still where it starts.
#include <cmath>
#include <limits>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Ck46LeadsPathStartInfinite = pathfollow::PathFollowTest;

}  // namespace

TEST_F(Ck46LeadsPathStartInfinite, AbsoluteStartAtAnInfiniteEndPointKeepsThePlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double firstX, secondX, speed;
        double x, y;  // where the instance is once started
    };
    const Case cases[] = {
        {0, inf, -4, 10, 20},   // started at the end, which is at +inf
        {0, -inf, -4, 10, 20},  // at -inf
        {-inf, 0, 4, 10, 20},   // started at the start, which is at -inf
        {inf, 0, 4, 10, 20},    // at +inf
        {0, inf, 4, 0, 5},      // a finite start is still where it begins
        {-inf, 30, -4, 30, 5},  // and a finite end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstX << " to " << c.secondX << " at speed " << c.speed);
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        objcheck::Real("path_add_point", {Num(path), Num(c.firstX), Num(5), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(c.secondX), Num(5), Num(100)});
        ASSERT_TRUE(std::isinf(objcheck::Real("path_get_length", {Num(path)})));
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(path), Num(c.speed), Num(0), Num(1)}, i);
        ASSERT_NE(i->m_pathTimeline, nullptr);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, static_cast<int32_t>(path));  // started all the same
        EXPECT_EQ(GetVar("x", i), c.x);
        EXPECT_EQ(GetVar("y", i), c.y);
        for (int step = 0; step < 2; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), c.x);
        EXPECT_EQ(GetVar("y", i), c.y);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}
