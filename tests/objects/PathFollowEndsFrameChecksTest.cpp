// Following paths through path_start and the frame's motion step: every end
// action at either end of the path, started relative or absolute, with the
// End of Path events the walker hears; paths deleted, refilled and edited
// under a follower; and the short smooth paths a follower starts on or not.
#include <cmath>
#include <string>
#include <vector>

#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check28Path_Frames : pathfollow::PathFollowTest {
    objtest::ObjectDef Walker() const override
    {
        return ObjectDef{"walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, LogEvent}}};
    }
    // A path of the given points (speed 100 each), open unless closed.
    static double MakePath(const std::vector<std::pair<double, double>>& points, bool closed = false, int kind = 0)
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(closed ? 1 : 0)});
        objcheck::Real("path_set_kind", {Num(path), Num(kind)});
        for (const auto& [x, y] : points) objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
        return path;
    }
    static int32_t PathIndex(const CInstance* i) { return i->m_pathTimeline ? i->m_pathTimeline->pathIndex : -2; }
    // One frame's share of motion: previous places, then the motion step.
    void Frame()
    {
        Run_AdvanceInstances(room);
        Run_MoveInstances();
    }
    void Drop(CInstance* i)
    {
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
        room->RemoveDestroyedInstances(false);
    }
};

}  // namespace

// The open line (0, 0) - (10, 0) walked at 4 a frame: each end action, forward
// and backward, from the walker's own place (100, 50) or from the path's. The
// overshoot past an end is lost, restart and continue carry the position to
// the other end, reverse turns the speed, stop and any other action end the
// following (the other action at the far end, 1, from either end).
TEST_F(Check28Path_Frames, EachEndActionAtEitherEndThroughTheFrame)
{
    struct Case {
        int32_t action;
        double speed;
        bool absolute;
        std::vector<double> xs;  // x after each of six frames
        std::vector<int> ends;   // the frames (from 1) whose End of Path ran
        double speedAfter;
        int32_t indexAfter;
    };
    const Case cases[] = {
        {0, 4, false, {104, 108, 110, 110, 110, 110}, {3}, 4, -1},
        {0, -4, true, {6, 2, 0, 0, 0, 0}, {3}, -4, -1},
        {1, 4, true, {4, 8, 0, 4, 8, 0}, {3, 6}, 4, 0},
        {1, -4, false, {106, 102, 110, 106, 102, 110}, {3, 6}, -4, 0},
        {2, 4, false, {104, 108, 110, 114, 118, 120}, {3, 6}, 4, 0},
        {2, -4, true, {6, 2, 0, -4, -8, -10}, {3, 6}, -4, 0},
        {3, 4, true, {4, 8, 10, 6, 2, 0}, {3, 6}, 4, 0},
        {3, -4, false, {106, 102, 100, 104, 108, 110}, {3, 6}, -4, 0},
        {7, 4, true, {4, 8, 10, 10, 10, 10}, {3}, 4, -1},
        {7, -4, true, {6, 2, 10, 10, 10, 10}, {3}, -4, -1},
    };
    const double path = MakePath({{0, 0}, {10, 0}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << ", speed " << c.speed
                                        << (c.absolute ? ", absolute" : ", relative"));
        Log().clear();
        CInstance* walker = Make(0, 100, 50);
        objcheck::Real("path_start", {Num(path), Num(c.speed), Num(c.action), Num(c.absolute ? 1 : 0)}, walker);
        EXPECT_EQ(GetVar("x", walker), c.absolute ? (c.speed < 0 ? 10 : 0) : 100);
        std::vector<double> xs;
        std::vector<int> ends;
        for (int frame = 1; frame <= 6; ++frame) {
            const size_t before = Log().size();
            Frame();
            xs.push_back(GetVar("x", walker));
            if (Log().size() > before) ends.push_back(frame);
            EXPECT_EQ(GetVar("y", walker), c.absolute ? 0 : 50);
        }
        ASSERT_EQ(xs.size(), c.xs.size());
        for (size_t k = 0; k < xs.size(); ++k) EXPECT_NEAR(xs[k], c.xs[k], 1e-4) << "frame " << k + 1;
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(GetVar("path_speed", walker), c.speedAfter);
        EXPECT_EQ(PathIndex(walker), c.indexAfter == 0 ? static_cast<int32_t>(path) : c.indexAfter);
        // The path moved it; its own motion stays at rest.
        EXPECT_EQ(GetVar("speed", walker), 0);
        EXPECT_EQ(GetVar("hspeed", walker), 0);
        Drop(walker);
    }
}

// A path speed of 0 (or -0) moves nothing and reports no end; a start on a
// path of no length or on no path leaves path_index -1 and the walker where
// it stands.
TEST_F(Check28Path_Frames, StillAndRefusedStartsMoveNothing)
{
    const double line = MakePath({{0, 0}, {10, 0}});
    const double dot = MakePath({{30, 30}});
    const double empty = MakePath({});
    for (const double speed : {0.0, -0.0}) {
        SCOPED_TRACE(speed);
        Log().clear();
        CInstance* walker = Make(0, 100, 50);
        objcheck::Real("path_start", {Num(line), Num(speed), Num(1), Num(0)}, walker);
        for (int frame = 0; frame < 3; ++frame) Frame();
        EXPECT_EQ(GetVar("x", walker), 100);
        EXPECT_EQ(GetVar("path_position", walker), 0);
        EXPECT_TRUE(Log().empty());
        Drop(walker);
    }
    for (const double path : {dot, empty, line + 10}) {
        SCOPED_TRACE(path);
        CInstance* walker = Make(0, 100, 50);
        objcheck::Real("path_start", {Num(line), Num(4), Num(0), Num(0)}, walker);
        Frame();
        ASSERT_EQ(GetVar("x", walker), 104);
        objcheck::Real("path_start", {Num(path), Num(4), Num(0), Num(1)}, walker);
        EXPECT_EQ(PathIndex(walker), -1);
        Frame();
        EXPECT_EQ(GetVar("x", walker), 104);
        EXPECT_EQ(GetVar("y", walker), 50);
        Drop(walker);
    }
}

// A path deleted under its walker holds it where it is, with no End of Path;
// a path assigned into the emptied slot takes it on from its position there.
// Cleared, the path holds it again; given points again, it goes on.
TEST_F(Check28Path_Frames, PathDeletedRefilledAndClearedUnderTheWalker)
{
    const double path = MakePath({{0, 0}, {100, 0}});
    const double other = MakePath({{0, 0}, {0, 100}});
    Log().clear();
    CInstance* walker = Make(0, 10, 20);
    objcheck::Real("path_start", {Num(path), Num(10), Num(0), Num(1)}, walker);
    Frame();
    Frame();
    ASSERT_EQ(GetVar("x", walker), 20);
    EXPECT_EQ(objcheck::Real("path_delete", {Num(path)}), 1);
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(GetVar("x", walker), 20);
    EXPECT_EQ(GetVar("y", walker), 0);
    EXPECT_FLOAT_EQ(GetVar("path_position", walker), 0.2);
    EXPECT_EQ(PathIndex(walker), path);
    objcheck::Real("path_assign", {Num(path), Num(other)});
    Frame();
    // From the start (0, 0) kept at the first start, 0.3 along the new path.
    EXPECT_NEAR(GetVar("x", walker), 0, 1e-4);
    EXPECT_NEAR(GetVar("y", walker), 30, 1e-4);
    objcheck::Real("path_clear_points", {Num(path)});
    Frame();
    EXPECT_NEAR(GetVar("y", walker), 30, 1e-4);
    objcheck::Real("path_add_point", {Num(path), Num(0), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(path), Num(0), Num(50), Num(100)});
    Frame();
    EXPECT_NEAR(GetVar("y", walker), 25, 1e-4);  // 0.3 + 10 / 50 = 0.5 along 50
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_NEAR(GetVar("y", walker), 50, 1e-4);
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(PathIndex(walker), -1);
}

// A path position written in the step between two motion steps is where the
// next one goes on from, held to 0..1; written past the end it ends the path
// in that step.
TEST_F(Check28Path_Frames, PositionWrittenBetweenStepsIsWhereTheWalkerGoesOn)
{
    const double path = MakePath({{0, 0}, {100, 0}});
    struct Case {
        double written, speed;
        double x;
        bool ends;
    };
    const Case cases[] = {{0.5, 10, 60, false}, {2, 10, 100, true}, {-3, -10, 0, true}, {0.5, -10, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " at " << c.speed);
        Log().clear();
        CInstance* walker = Make(0, 0, 0);
        objcheck::Real("path_start", {Num(path), Num(c.speed), Num(0), Num(1)}, walker);
        Frame();
        RValue v;
        RValue_InitReal(&v, c.written);
        ASSERT_TRUE(Variable_SetBuiltIn(walker, Variable_BuiltIn_Find("path_position"), NO_ARRAY_INDEX, &v));
        EXPECT_EQ(GetVar("path_position", walker), std::fmin(std::fmax(c.written, 0), 1));
        Frame();
        EXPECT_NEAR(GetVar("x", walker), c.x, 1e-4);
        EXPECT_EQ(Log().size(), c.ends ? 1u : 0u);
        Drop(walker);
    }
}

// Smooth paths of one or two points: open, the points themselves (one point
// twice, of no length: no start on it); closed, two points smoothed into a
// loop through their middle, and a loop of no points at precision 0.
TEST_F(Check28Path_Frames, ShortSmoothPaths)
{
    const double one = MakePath({{30, 40}}, false, 1);
    EXPECT_EQ(objcheck::Real("path_get_length", {Num(one)}), 0);
    EXPECT_EQ(objcheck::Real("path_get_x", {Num(one), Num(0.5)}), 30);
    EXPECT_EQ(objcheck::Real("path_get_y", {Num(one), Num(1)}), 40);
    const double two = MakePath({{0, 0}, {30, 40}}, false, 1);
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_length", {Num(two)}), 50);
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_x", {Num(two), Num(0.5)}), 15);
    EXPECT_EQ(Path_Data(static_cast<int32_t>(two))->GetGeneratedCount(), 2);
    const double loop = MakePath({{0, 0}, {100, 0}}, true, 1);
    // The loop ends where it starts; each half is a curve from the middle
    // (50, 0) round one point and back, which reaches halfway out to it.
    EXPECT_EQ(objcheck::Real("path_get_x", {Num(loop), Num(0)}), objcheck::Real("path_get_x", {Num(loop), Num(1)}));
    double lo = 100, hi = 0;
    for (int k = 0; k <= 200; ++k) {
        const double x = objcheck::Real("path_get_x", {Num(loop), Num(k / 200.0)});
        lo = std::fmin(lo, x);
        hi = std::fmax(hi, x);
    }
    EXPECT_NEAR(hi, 75, 0.5);
    EXPECT_NEAR(lo, 25, 0.5);
    CInstance* walker = Make(0, 5, 5);
    objcheck::Real("path_start", {Num(one), Num(4), Num(0), Num(1)}, walker);
    EXPECT_EQ(PathIndex(walker), -1);
    objcheck::Real("path_start", {Num(loop), Num(4), Num(1), Num(1)}, walker);
    EXPECT_EQ(PathIndex(walker), loop);
    EXPECT_EQ(GetVar("x", walker), objcheck::Real("path_get_x", {Num(loop), Num(0)}));
    Frame();
    const double x = GetVar("x", walker);
    EXPECT_NE(x, objcheck::Real("path_get_x", {Num(loop), Num(0)}));
    objcheck::Real("path_set_precision", {Num(loop), Num(0)});
    EXPECT_EQ(objcheck::Real("path_get_length", {Num(loop)}), 0);
    Frame();
    EXPECT_EQ(GetVar("x", walker), x);  // held: the path has no length now
}
