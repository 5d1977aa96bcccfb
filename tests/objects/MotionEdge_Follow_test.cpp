// Motion at the edges of its numbers, through the built-ins and the
// built-in variables, stepped as a frame steps it: a path shrunk to a point
// or followed at a speed that is not a number, and random placement from a
// position that is not a number.
#include <cmath>

#include "PathFollowTest.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct MotionEdgeFollow : pathfollow::PathFollowTest {};

}  // namespace

// At scale 0 the speed factor is infinite; a path speed or a point speed of 0
// still moves nothing (no 0 times infinity), while any other speed reaches the
// end in one step.
TEST_F(MotionEdgeFollow, PathAtScaleZeroStandsStillWhileASpeedIsZero)
{
    struct Case {
        float pointSpeed, pathSpeed, position;
        int32_t index;
    };
    const Case cases[] = {
        {100, 0, 0, 0},  // a paused path
        {0, 4, 0, 0},    // a point that holds the instance
        {100, 4, 1, -1}, // the end at once, then stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point speed " << c.pointSpeed << ", path speed " << c.pathSpeed);
        Path_FreeAll();
        CPath* path = Path_Data(Path_Add());
        path->SetClosed(false);
        path->AddPoint(0, 0, c.pointSpeed);
        path->AddPoint(100, 0, c.pointSpeed);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(0), Num(4), Num(0), Num(0)}, i);
        ASSERT_TRUE(SetVar("path_scale", i, 0));
        ASSERT_TRUE(SetVar("path_speed", i, c.pathSpeed));
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 10);
        EXPECT_EQ(GetVar("y", i), 20);
        EXPECT_EQ(GetVar("path_position", i), c.position);
        EXPECT_EQ(i->m_pathTimeline->pathIndex, c.index);
        EXPECT_EQ(GetVar("speed", i), 0);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}

// The ranges that keep the box inside the room cannot be worked out from a
// position that is not a finite number: the whole room is the range then.
TEST_F(MotionEdgeFollow, RandomPlacementFromANonFinitePositionLandsInTheRoom)
{
    for (double at : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        SCOPED_TRACE(at);
        CInstance* i = Make(0, 100, 100);
        ASSERT_TRUE(SetVar("x", i, at));
        ASSERT_TRUE(SetVar("y", i, at));
        objcheck::Real("move_random", {Num(0), Num(0)}, i);
        const double x = GetVar("x", i), y = GetVar("y", i);
        EXPECT_TRUE(x >= 0 && x <= 640) << x;
        EXPECT_TRUE(y >= 0 && y <= 480) << y;
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}

// path_start with a speed that is not a number starts at the path's end (the
// speed is not at least 0) and stays there at every end action; so does an
// instance whose path speed becomes no number on the way.
TEST_F(MotionEdgeFollow, PathSpeedThatIsNotANumberHoldsThePlace)
{
    CPath* path = Path_Data(Path_Add());
    path->SetClosed(false);
    path->AddPoint(0, 0, 100);
    path->AddPoint(100, 0, 100);
    for (int32_t action : {0, 1, 2, 3, 7}) {
        SCOPED_TRACE(action);
        CInstance* i = Make(0, 10, 20);
        objcheck::Real("path_start", {Num(0), Num(std::nan("")), Num(action), Num(1)}, i);
        for (int step = 0; step < 3; ++step) Run_MoveInstances();
        EXPECT_EQ(GetVar("x", i), 100);
        EXPECT_EQ(GetVar("y", i), 0);
        EXPECT_EQ(GetVar("path_position", i), 1);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
    CInstance* i = Make(0, 10, 20);
    objcheck::Real("path_start", {Num(0), Num(4), Num(0), Num(0)}, i);
    Run_MoveInstances();
    ASSERT_EQ(GetVar("x", i), 14);
    ASSERT_TRUE(SetVar("path_speed", i, std::nan("")));
    for (int step = 0; step < 3; ++step) Run_MoveInstances();
    EXPECT_EQ(GetVar("x", i), 14);
    EXPECT_EQ(GetVar("y", i), 20);
    EXPECT_FLOAT_EQ(GetVar("path_position", i), 0.04);
}
