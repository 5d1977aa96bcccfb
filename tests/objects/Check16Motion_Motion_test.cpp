// Velocities, paths and planner goals far off in the float range (some 1e19
// and more): a float square overflows there, which made speeds, path lengths
// and distances infinite although each is a finite float.
#include <cmath>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check16Motion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}, ObjectDef{"wall"}}));
        EnterMotionBuiltins();
    }
    void TearDown() override
    {
        LeaveMotionBuiltins();
        BoxGameTest::TearDown();
    }
    static double Get16(const char* name, CInstance* self)
    {
        RValue v;
        RValue_InitReal(&v, 0);
        Variable_GetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v);
        const double d = v.val;
        RValue_Release(&v);
        return d;
    }
    static void Set16(const char* name, CInstance* self, double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        ASSERT_TRUE(Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v));
    }
};

}  // namespace

// hspeed and vspeed set by game code or by motion_add, and the speed they
// give; a direction set afterwards turns that speed (it turned infinity).
TEST_F(Check16Motion, FarVelocitiesKeepAFiniteSpeed)
{
    struct Case {
        double hspeed, vspeed, speed;
    } cases[] = {{2e19, 0, 2e19}, {0, -3e19, 3e19}, {3e19, 4e19, 5e19}, {-1e38, 1e38, 1.41421356e38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hspeed << ", " << c.vspeed);
        CInstance* i = Make(0, 100, 100);
        Set16("hspeed", i, c.hspeed);
        Set16("vspeed", i, c.vspeed);
        EXPECT_NEAR(Get16("speed", i), c.speed, c.speed * 1e-6);
        Set16("direction", i, 90);
        EXPECT_NEAR(Get16("vspeed", i), -c.speed, c.speed * 1e-6);
        EXPECT_LT(std::fabs(Get16("hspeed", i)), c.speed * 1e-6);
        // The same velocity through motion_add from rest.
        objcheck::Real("motion_set", {Num(0), Num(0)}, i);
        objcheck::Real("motion_add", {Num(0), Num(c.hspeed)}, i);
        objcheck::Real("motion_add", {Num(270), Num(c.vspeed)}, i);
        EXPECT_NEAR(Get16("speed", i), c.speed, c.speed * 1e-6);
    }
}

// A path from (0, 0) to (2e19, 0) is 2e19 long and its middle lies between
// them (it was infinitely long, and every place inside it no number).
TEST_F(Check16Motion, APathToAFarOffPointHasItsLength)
{
    const double p = objcheck::Real("path_add", {});
    objcheck::Real("path_set_closed", {Num(p), Num(0)});
    objcheck::Real("path_add_point", {Num(p), Num(0), Num(0), Num(100)});
    objcheck::Real("path_add_point", {Num(p), Num(2e19), Num(0), Num(100)});
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_length", {Num(p)}), 2e19f);
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_x", {Num(p), Num(0.5)}), 1e19f);
    objcheck::Real("path_set_closed", {Num(p), Num(1)});
    EXPECT_FLOAT_EQ(objcheck::Real("path_get_length", {Num(p)}), 4e19f);
}

// A goal 2e19 off is some finite distance away: a step goes towards it and
// a route reaches it (no step was taken and no route planned).
TEST_F(Check16Motion, APlannerGoalFarOffIsStillApproached)
{
    CInstance* i = Make(0, 100, 100);
    EXPECT_EQ(objcheck::Real("mp_linear_step", {Num(2e19), Num(100), Num(5), Num(0)}, i), 0.0);
    EXPECT_EQ(i->m_x, 105);
    EXPECT_EQ(i->m_y, 100);
    i->SetPosition(100, 100);
    for (const char* planner : {"mp_linear_path", "mp_potential_path"}) {
        SCOPED_TRACE(planner);
        const double p = objcheck::Real("path_add", {});
        std::vector<RValue> args = {Num(p), Num(2e19), Num(100), Num(1e19)};
        if (planner[3] == 'p') args.push_back(Num(2));  // the potential planner's factor
        args.push_back(Num(0));
        EXPECT_EQ(objcheck::Real(planner, std::move(args), i), 1.0);
        EXPECT_EQ(objcheck::Real("path_get_number", {Num(p)}), 3);
        EXPECT_FLOAT_EQ(objcheck::Real("path_get_length", {Num(p)}), 2e19f);
        EXPECT_EQ(i->m_x, 100);
    }
}

// move_and_collide by a vector or slide offset that is not finite, or whose
// length is past the float range, moves nothing and gives an empty array
// (self was put at no number, both coordinates); a vector of 1e30 has a
// finite length and is moved by (it too gave no number).
TEST_F(Check16Motion, MoveAndCollideTakesOnlyVectorsOfFiniteLength)
{
    const double nan = std::nan(""), inf = INFINITY;
    struct Case {
        double dx, dy, xoff, yoff, x;  // x: where self ends
    } cases[] = {
        {nan, 0, 0, 0, 100},    {0, nan, 0, 0, 100},     {inf, 0, 0, 0, 100},
        {-inf, inf, 0, 0, 100}, {3e38, 3e38, 0, 0, 100}, {5, 0, nan, 0, 100},
        {5, 0, 0, -inf, 100},   {1e30, 0, 0, 0, 1e30},   {5, 0, 1e-45, 0, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy << " sliding " << c.xoff << ", " << c.yoff);
        CInstance* i = Make(0, 100, 100);
        RValue r = CallBuiltin("move_and_collide", {Num(c.dx), Num(c.dy), Num(-3), Num(4), Num(c.xoff), Num(c.yoff)}, i,
                               nullptr);
        ASSERT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_ARRAY));
        EXPECT_EQ(Array_Length(r.pRefArray), 0);
        RValue_Release(&r);
        EXPECT_FLOAT_EQ(i->m_x, static_cast<float>(c.x));
        EXPECT_EQ(i->m_y, 100);
        Command_Destroy(i);
        i->RemoveFromCollisionTree();
    }
    // A slide offset too short to square in float still slides: along a
    // wall met on the way self stays at a place and lists the wall.
    CInstance* self = Make(0, 100, 100);
    Make(1, 116, 100);
    RValue r = CallBuiltin("move_and_collide", {Num(8), Num(0), Num(-3), Num(4), Num(0), Num(1e-45)}, self, nullptr);
    ASSERT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(Array_Length(r.pRefArray), 1);
    RValue_Release(&r);
    EXPECT_TRUE(std::isfinite(self->m_x) && std::isfinite(self->m_y)) << self->m_x << ", " << self->m_y;
    EXPECT_GE(self->m_y, 100);
}

// mp_grid_path finds the cells of its whole coordinates in integer
// arithmetic: a grid lying past 2^24 had its start and goal rounded to the
// nearest float first, one cell off (here onto a blocked cell and past the
// last column), and found no route.
TEST_F(Check16Motion, AGridFarOutFindsTheCellsOfItsCoordinates)
{
    constexpr double kLeft = 16777216;  // 2^24: the next whole numbers round to even
    const double g = objcheck::Real("mp_grid_create", {Num(kLeft), Num(0), Num(4), Num(1), Num(1), Num(1)});
    ASSERT_GE(g, 0);
    objcheck::Real("mp_grid_add_cell", {Num(g), Num(0), Num(0)});
    const double p = objcheck::Real("path_add", {});
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(g), Num(p), Num(kLeft + 1), Num(0), Num(kLeft + 3), Num(0), Num(0)}),
              1.0);
    EXPECT_EQ(objcheck::Real("path_get_number", {Num(p)}), 3);  // start, the centre of column 2, goal
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(g), Num(p), Num(kLeft), Num(0), Num(kLeft + 3), Num(0), Num(0)}),
              0.0);
    objcheck::Real("mp_grid_destroy", {Num(g)});
}

// The geometry edits of a path whose points lie past half the float range
// turn it about its middle (whose float sum was infinite: every point
// became no number, even for a rescale by 1).
TEST_F(Check16Motion, PathEditsFarOutTurnAboutTheMiddle)
{
    struct Case {
        const char* edit;
        std::vector<double> more;
        float x0, y0, x1, y1;  // the points after the edit
    } cases[] = {
        {"path_mirror", {}, 3e38f, 3e38f, 2e38f, 2e38f},
        {"path_flip", {}, 2e38f, 2e38f, 3e38f, 3e38f},
        {"path_rotate", {180}, 3e38f, 2e38f, 2e38f, 3e38f},
        {"path_rescale", {1, 1}, 2e38f, 3e38f, 3e38f, 2e38f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        const double p = objcheck::Real("path_add", {});
        objcheck::Real("path_add_point", {Num(p), Num(2e38), Num(3e38), Num(100)});
        objcheck::Real("path_add_point", {Num(p), Num(3e38), Num(2e38), Num(100)});
        std::vector<RValue> args = {Num(p)};
        for (double m : c.more) args.push_back(Num(m));
        objcheck::Real(c.edit, std::move(args));
        const float got[] = {static_cast<float>(objcheck::Real("path_get_point_x", {Num(p), Num(0)})),
                             static_cast<float>(objcheck::Real("path_get_point_y", {Num(p), Num(0)})),
                             static_cast<float>(objcheck::Real("path_get_point_x", {Num(p), Num(1)})),
                             static_cast<float>(objcheck::Real("path_get_point_y", {Num(p), Num(1)}))};
        const float want[] = {c.x0, c.y0, c.x1, c.y1};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e32) << k;
    }
}
