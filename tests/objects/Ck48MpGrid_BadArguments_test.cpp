// The motion-planning built-ins given bad arguments from game code: grids of
// no, negative, undefined or too many cells, cells and places outside a grid
// or undefined, destroyed grids and paths, and planners given undefined or
// huge steps and settings. None may crash or write outside a grid, and a
// refused call leaves the path and the instance as they were.
#include <cmath>
#include <limits>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "PathFollowTest.h"
#include "objects/MotionPlanning.h"

using testval::Num;

namespace {

struct Ck48MpGrid : pathfollow::PathFollowTest {
    void TearDown() override
    {
        MotionGrid_FreeAll();
        objcheck::Real("mp_potential_settings", {Num(30), Num(10), Num(3), Num(1)});
        PathFollowTest::TearDown();
    }
};

constexpr double kCk48Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double kCk48Inf = std::numeric_limits<double>::infinity();

}  // namespace

// Sizes no grid can have are refused (-1); ones of no cells make a grid in
// which no cell lies, every query answering as outside.
TEST_F(Ck48MpGrid, CreateRefusesSizesNoGridHas)
{
    const struct {
        double cols, rows, cw, ch;
        bool made;
    } cases[] = {
        {65536, 65536, 1, 1, false}, {4e9, 4e9, 1, 1, false},
        {-1, 5, 1, 1, false},        {5, -1, 1, 1, false},
        {5, 5, 0, 1, false},         {5, 5, 1, -3, false},
        {5, 5, kCk48Nan, 1, false},  {kCk48Inf, kCk48Inf, 1, 1, false},
        {2147483647, 0, 1, 1, true}, {0, 0, 1, 1, true},
        {kCk48Nan, 5, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << " of " << c.cw << " x " << c.ch);
        ConsoleCapture console;
        const double id =
            objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(c.cols), Num(c.rows), Num(c.cw), Num(c.ch)});
        if (!c.made) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GE(id, 0);
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("mp_grid_add_cell", {Num(id), Num(0), Num(0)});
        objcheck::Real("mp_grid_add_rectangle", {Num(id), Num(-1e12), Num(-1e12), Num(1e12), Num(1e12)});
        objcheck::Real("mp_grid_clear_rectangle", {Num(id), Num(0), Num(0), Num(kCk48Inf), Num(kCk48Nan)});
        EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(0), Num(0)}), -1);
        EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(0), Num(0), Num(0), Num(0), Num(1)}), 0);
        objcheck::Real("mp_grid_draw", {Num(id)});
        objcheck::Real("mp_grid_clear_all", {Num(id)});
        objcheck::Real("mp_grid_destroy", {Num(id)});
    }
}

// Cells and places out of range or undefined touch no cell, and a destroyed
// grid answers as no grid.
TEST_F(Ck48MpGrid, CellsOutsideAndDestroyedGridsTouchNothing)
{
    const double id = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(3), Num(10), Num(10)});
    ASSERT_GE(id, 0);
    const double bad[] = {-1, 4, kCk48Nan, kCk48Inf, -kCk48Inf, 4294967296.0, 2147483648.0, -2147483649.0};
    // Places outside the grid's 40 x 30 (one before it, on its far edge, and none a 32-bit number holds).
    const double badPlaces[] = {-1, 40, -2147483648.0, kCk48Nan, kCk48Inf, -kCk48Inf, 4294967296.0, 2147483648.0};
    // Bad grid ids (a cell of grid 0 named by NaN) and bad cells of the grid alike.
    for (double h : bad)
        for (double v : bad) {
            objcheck::Real("mp_grid_add_cell", {Num(h), Num(0), Num(0)});
            objcheck::Real("mp_grid_add_cell", {Num(id), Num(h), Num(v)});
        }
    for (int32_t h = 0; h < 4; ++h)
        for (int32_t v = 0; v < 3; ++v) EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(h), Num(v)}), 0);
    for (double h : bad) EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(h), Num(0)}), -1);
    const double path = objcheck::Real("path_add", {});
    objcheck::Real("path_add_point", {Num(path), Num(7), Num(7), Num(100)});
    for (double p : badPlaces) {
        EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(p), Num(5), Num(15), Num(15), Num(1)}), 0);
        EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(5), Num(5), Num(p), Num(p), Num(kCk48Nan)}),
                  0);
    }
    EXPECT_EQ(objcheck::Real("path_get_number", {Num(path)}), 1);
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(5), Num(5), Num(35), Num(25), Num(7)}), 1);
    objcheck::Real("mp_grid_destroy", {Num(id)});
    objcheck::Real("mp_grid_destroy", {Num(id)});
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(0), Num(0)}), -1);
    EXPECT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(5), Num(5), Num(5), Num(5), Num(0)}), 0);
    objcheck::Real("mp_grid_add_rectangle", {Num(id), Num(0), Num(0), Num(40), Num(40)});
    objcheck::Real("mp_grid_add_instances", {Num(id), Num(-3), Num(1)});
    objcheck::Real("mp_grid_draw", {Num(id)});
    // A destroyed path or none is reported.
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(3), Num(10), Num(10)});
    objcheck::Real("path_delete", {Num(path)});
    for (double p : {path, kCk48Nan, -1.0, 1e10}) {
        const std::string report = ReportedScriptError([&] {
            objcheck::Real("mp_grid_path", {Num(grid), Num(p), Num(5), Num(5), Num(15), Num(15), Num(0)});
        });
        EXPECT_EQ(report, "Trying to assign to a non-existing path.") << p;
    }
}

// Planners with undefined, infinite, huge or negative steps and settings
// keep the instance at a finite place.
TEST_F(Ck48MpGrid, PlannersKeepAFinitePlace)
{
    CInstance* self = Make(0, 100, 100);
    CInstance* wall = Make(0, 200, 100);
    ASSERT_TRUE(SetVar("solid", wall, 1));
    const double steps[] = {kCk48Nan, kCk48Inf, -kCk48Inf, 1e38, -5, 0, 3e38};
    const double goals[][2] = {{300, 100}, {100, 100}, {kCk48Nan, 5}, {kCk48Inf, 100}, {-3e38, 3e38}};
    const double settings[][3] = {
        {30, 10, 3}, {kCk48Nan, kCk48Nan, kCk48Nan}, {kCk48Inf, kCk48Inf, kCk48Inf}, {1e38, 1e-30, 1e38}, {-5, -5, -5}};
    const double path = objcheck::Real("path_add", {});
    for (const auto& s : settings)
        for (const auto& g : goals)
            for (double st : steps) {
                SCOPED_TRACE(testing::Message() << s[0] << "," << s[1] << "," << s[2] << " goal " << g[0] << "," << g[1]
                                                << " step " << st);
                objcheck::Real("mp_potential_settings", {Num(s[0]), Num(s[1]), Num(s[2]), Num(1)});
                for (const char* name :
                     {"mp_linear_step", "mp_potential_step", "mp_linear_step_object", "mp_potential_step_object"}) {
                    self->SetPosition(100, 100);
                    const bool object = std::string(name).find("_object") != std::string::npos;
                    objcheck::Real(name, {Num(g[0]), Num(g[1]), Num(st), Num(object ? 0 : 1)}, self);
                    EXPECT_TRUE(std::isfinite(self->m_x) && std::isfinite(self->m_y)) << name;
                    EXPECT_TRUE(std::isfinite(self->m_direction)) << name;
                }
                self->SetPosition(100, 100);
                objcheck::Real("mp_linear_path", {Num(path), Num(g[0]), Num(g[1]), Num(st), Num(0)}, self);
                EXPECT_EQ(self->m_x, 100);
                objcheck::Real("mp_potential_path", {Num(path), Num(g[0]), Num(g[1]), Num(st), Num(2), Num(0)}, self);
                EXPECT_EQ(self->m_x, 100);
                EXPECT_EQ(self->m_y, 100);
            }
}

// Copying into a data grid of another size or a destroyed one is reported
// and writes nothing; grids of huge cells or far-off origins take instances
// and give routes without overflowing.
TEST_F(Ck48MpGrid, CopiesAndFarGridsStayInBounds)
{
    EnterBuiltinArea(BUILTIN_AREA_DS);  // the ds_grid built-ins
    const auto dsCreate = [](double w, double h) {
        RValue ds = CallBuiltin("ds_grid_create", {Num(w), Num(h)});
        const double d = ds.v32;
        RValue_Release(&ds);
        return d;
    };
    Make(0, 20, 20);
    const double id = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(3), Num(10), Num(10)});
    const double other = dsCreate(3, 4);
    const double same = dsCreate(4, 3);
    objcheck::Real("mp_grid_add_instances", {Num(id), Num(-3), Num(1)});
    EXPECT_NE(ReportedScriptError([&] { objcheck::Real("mp_grid_to_ds_grid", {Num(id), Num(other)}); }), "");
    objcheck::Real("mp_grid_to_ds_grid", {Num(id), Num(same)});
    RValue cell = CallBuiltin("ds_grid_get", {Num(same), Num(2), Num(2)});
    EXPECT_EQ(RValue_AsReal(&cell), -1);
    RValue_Release(&cell);
    RValue gone = CallBuiltin("ds_grid_destroy", {Num(same)});
    RValue_Release(&gone);
    EXPECT_NE(ReportedScriptError([&] { objcheck::Real("mp_grid_to_ds_grid", {Num(id), Num(same)}); }), "");
    objcheck::Real("mp_grid_destroy", {Num(id)});
    EXPECT_NE(ReportedScriptError([&] { objcheck::Real("mp_grid_to_ds_grid", {Num(id), Num(other)}); }), "");

    const double path = objcheck::Real("path_add", {});
    const double far[][4] = {{2147483000.0, 2147483000.0, 1073741824.0, 3},
                             {-2147483648.0, -2147483648.0, 1073741824.0, 4},
                             {-2147483648.0, 0, 2147483647.0, 2}};
    for (const auto& f : far) {
        SCOPED_TRACE(testing::Message() << f[0] << ", " << f[1] << " cells of " << f[2]);
        const double g =
            objcheck::Real("mp_grid_create", {Num(f[0]), Num(f[1]), Num(f[3]), Num(f[3]), Num(f[2]), Num(f[2])});
        ASSERT_GE(g, 0);
        objcheck::Real("mp_grid_add_instances", {Num(g), Num(-3), Num(1)});
        objcheck::Real("mp_grid_add_instances", {Num(g), Num(-3), Num(0)});
        objcheck::Real("mp_grid_add_rectangle", {Num(g), Num(-kCk48Inf), Num(-kCk48Inf), Num(f[0]), Num(f[1])});
        objcheck::Real("mp_grid_draw", {Num(g)});
        objcheck::Real("mp_grid_path",
                       {Num(g), Num(path), Num(f[0]), Num(f[1]), Num(2147483647), Num(2147483647), Num(1)});
        objcheck::Real("mp_grid_destroy", {Num(g)});
    }
}

// A goal at the far end of the float range is some 4.2e38 away, past the
// float range though both places are finite: the linear step still takes
// one step along the line towards it and turns that way.
TEST_F(Ck48MpGrid, LinearStepWalksTowardsAGoalAtTheEndOfTheFloatRange)
{
    CInstance* self = Make(0, 100, 100);
    for (const char* name : {"mp_linear_step", "mp_linear_step_object"}) {
        SCOPED_TRACE(name);
        self->SetPosition(100, 100);
        objcheck::Real("motion_set", {Num(45), Num(0)}, self);
        EXPECT_EQ(objcheck::Real(name, {Num(-3e38), Num(3e38), Num(10), Num(-3)}, self), 0);
        EXPECT_NEAR(self->m_x, 100 - 10 / std::sqrt(2.0), 1e-3);
        EXPECT_NEAR(self->m_y, 100 + 10 / std::sqrt(2.0), 1e-3);
        EXPECT_NEAR(GetVar("direction", self), 225, 1e-3);
    }
}
