// Paths built point by point as the planners and game code build them, and
// an instance following a path whose position is set to a value that is not
// a number.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check8Paths : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"follower"}}));
        EnterMotionBuiltins();
    }
    void TearDown() override
    {
        LeaveMotionBuiltins();
        BoxGameTest::TearDown();
    }
    static double Check8Var(const char* name, CInstance* self)
    {
        RValue v;
        RValue_InitReal(&v, 0);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v);
        const double d = v.val;
        RValue_Release(&v);
        return d;
    }
};

// Bit for bit, so that a value that is not a number matches itself.
bool Check8SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// A straight path extended one point at a time (its polyline grown, not
// generated anew each time) holds the polyline, distances and length of the
// same points generated at once, open or closed, through points that are
// far apart, repeated or not numbers; a point inserted before the end or a
// smooth path still regenerates it whole.
TEST_F(Check8Paths, APathBuiltPointByPointMatchesOneGeneratedAtOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<PathPoint> points = {{0, 0, 100},     {30, 40, 50},  {30, 40, 100}, {-1e30f, 7, 0},
                                           {0.1f, 0.2f, 1}, {nan, 3, 100}, {5, 5, 200},   {1e19f, -1e19f, 100}};
    for (const bool closed : {false, true}) {
        for (size_t n = 0; n <= points.size(); ++n) {
            SCOPED_TRACE(testing::Message() << (closed ? "closed" : "open") << ", " << n << " points");
            CPath whole;
            whole.Load(0, closed, 4, points.data(), static_cast<int32_t>(n));
            const double p = objcheck::Real("path_add", {});
            objcheck::Real("path_set_closed", {Num(p), Num(closed)});
            for (size_t i = 0; i < n; ++i)
                objcheck::Real("path_add_point", {Num(p), Num(points[i].x), Num(points[i].y), Num(points[i].speed)});
            const CPath* built = Path_Data(static_cast<int32_t>(p));
            ASSERT_EQ(built->GetGeneratedCount(), whole.GetGeneratedCount());
            for (int32_t i = 0; i < whole.GetGeneratedCount(); ++i) {
                const PathGenPoint &a = built->GetGenerated()[i], &b = whole.GetGenerated()[i];
                EXPECT_TRUE(Check8SameBits(a.x, b.x) && Check8SameBits(a.y, b.y) && Check8SameBits(a.speed, b.speed) &&
                            Check8SameBits(a.distance, b.distance))
                    << i << ": " << a.x << "," << a.y << " at " << a.distance << " for " << b.x << "," << b.y << " at "
                    << b.distance;
            }
            EXPECT_TRUE(Check8SameBits(built->GetLength(), whole.GetLength()));
        }
    }
    // Inserted before the end, and the same on a smooth path.
    const double p = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(p), Num(0)});
    objcheck::Real("path_add_point", {Num(p), Num(0), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(p), Num(100), Num(0), Num(100)});
    objcheck::Real("path_insert_point", {Num(p), Num(1), Num(50), Num(50), Num(100)});
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_length", {Num(p)}), 2 * std::sqrt(5000.0f));
    EXPECT_EQ(objcheck::Real("path_get_x", {Num(p), Num(0.5)}), 50);
    objcheck::Real("path_set_kind", {Num(p), Num(1)});
    objcheck::Real("path_add_point", {Num(p), Num(100), Num(100), Num(100)});
    CPath smooth;
    const PathPoint corners[] = {{0, 0, 100}, {50, 50, 100}, {100, 0, 100}, {100, 100, 100}};
    smooth.Load(1, false, 4, corners, 4);
    EXPECT_EQ(Path_Data(static_cast<int32_t>(p))->GetGeneratedCount(), smooth.GetGeneratedCount());
    EXPECT_EQ(objcheck::Real("path_get_length", {Num(p)}), smooth.GetLength());
}

// path_position set to a value that is not a number: the path is sampled at
// its start, so the follower keeps a place on its path (it went to a place
// that is not a number and stayed there after the path ended); path_get_x
// and path_get_y at such a fraction give the start as well.
TEST_F(Check8Paths, APathPositionThatIsNotANumberSamplesTheStart)
{
    const double p = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(p), Num(0)});
    objcheck::Real("path_add_point", {Num(p), Num(20), Num(30), Num(100)});
    objcheck::Real("path_add_point", {Num(p), Num(120), Num(30), Num(100)});
    const double nan = std::nan("");
    EXPECT_EQ(objcheck::Real("path_get_x", {Num(p), Num(nan)}), 20);
    EXPECT_EQ(objcheck::Real("path_get_y", {Num(p), Num(nan)}), 30);
    EXPECT_EQ(objcheck::Real("path_get_speed", {Num(p), Num(nan)}), 100);
    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        CInstance* i = Make(0, 200, 300);
        objcheck::Real("path_start", {Num(p), Num(10), Num(0), Num(absolute)}, i);
        Run_MoveInstances();
        RValue value;
        RValue_InitReal(&value, nan);
        ASSERT_TRUE(Variable_SetBuiltIn(i, Variable_BuiltIn_Find("path_position"), NO_ARRAY_INDEX, &value));
        for (int step = 0; step < 2; ++step) Run_MoveInstances();
        // At the start of the path: its first point, or where the instance began.
        EXPECT_EQ(Check8Var("x", i), absolute ? 20 : 200);
        EXPECT_EQ(Check8Var("y", i), absolute ? 30 : 300);
        objcheck::Real("path_end", {}, i);
        Run_MoveInstances();
        EXPECT_EQ(Check8Var("x", i), absolute ? 20 : 200);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
}
