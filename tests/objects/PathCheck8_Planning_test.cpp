// The route planners and the motion-planning grids called through the table
// as game code calls them: goals at infinity refused with a line, routes that
// float positions can no longer carry ended after a bounded number of steps,
// and grid built-ins given a struct whose valueOf destroys the grid or the
// path they work on.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "NativeMember.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "objects/CollisionTree.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { CHECK8_PLANNER = 0, CHECK8_BLOCKER = 1 };

std::function<void()> g_Check8PlanAction;  // what the valueOf below runs
double g_Check8PlanValue = 1;              // and the number it gives

void F_Check8PlanValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_Check8PlanAction) g_Check8PlanAction();
    RValue_SetReal(&r, g_Check8PlanValue);
}

// A struct converting to value through the valueOf above, running action.
RValue Check8PlanStruct(std::function<void()> action, double value)
{
    g_Check8PlanAction = std::move(action);
    g_Check8PlanValue = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_Check8PlanValueOf);
    return v;
}

struct Check8Planning : GameTest {
    std::unique_ptr<objcheck::SpriteHooks> sprites;
    int32_t path = -1;

    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"blocker"};
        wall.solid = true;
        ASSERT_TRUE(LoadGame({ObjectDef{"planner"}, wall}));
        sprites = std::make_unique<objcheck::SpriteHooks>();
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        g_PotentialSettings = PotentialSettings{};
        Path_FreeAll();
        path = Path_Add();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        g_Check8PlanAction = nullptr;
        Function_Free();
        MotionGrid_FreeAll();
        Path_FreeAll();
        CollisionTree_Reset();
        CollisionTree_Free();
        sprites.reset();
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(objcheck::SPRITE_BOX);
        return i;
    }
    // The route built-in's arguments: path, goal, step, then the factor for
    // the potential forms, then checkall or the object.
    std::vector<RValue> RouteArgs(const std::string& name, double xgoal, double ygoal, double step) const
    {
        std::vector<RValue> args{Num(path), Num(xgoal), Num(ygoal), Num(step)};
        if (name.find("potential") != std::string::npos) args.push_back(Num(4));
        args.push_back(Num(name.find("_object") != std::string::npos ? CHECK8_BLOCKER : 0));
        return args;
    }
};

const char* const kCheck8RoutePlanners[] = {"mp_linear_path", "mp_linear_path_object", "mp_potential_path",
                                            "mp_potential_path_object"};

}  // namespace

// A goal at infinity, or one whose distance is no finite number, has no
// route: every route planner refuses it with a line, leaving the path and
// the instance as they were (the linear planner reported such a route found,
// the potential planner stepped towards it some 2^24 times).
TEST_F(Check8Planning, RoutesToAGoalAtInfinityAreRefusedWithALine)
{
    CInstance* self = Make(CHECK8_PLANNER, 0, 0);
    self->SetDirection(45);
    Path_Data(path)->AddPoint(7, 7, 100);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double xgoal, ygoal;
    };
    const Case cases[] = {{inf, 0}, {-inf, 0}, {0, inf}, {inf, -inf}, {nan, 0}, {3e38, -3e38}};
    for (const Case& c : cases) {
        for (const char* name : kCheck8RoutePlanners) {
            SCOPED_TRACE(testing::Message() << name << " to " << c.xgoal << "," << c.ygoal);
            ConsoleCapture capture;
            EXPECT_EQ(objcheck::Real(name, RouteArgs(name, c.xgoal, c.ygoal, 4), self), 0.0);
            const std::string line = capture.error.Text();
            EXPECT_NE(line.find(std::string(name) + " :: no route from (0, 0)"), std::string::npos) << line;
            ASSERT_EQ(Path_Data(path)->GetNumPoints(), 1);
            EXPECT_EQ(Path_Data(path)->GetPoint(0).x, 7);
            EXPECT_EQ(self->m_x, 0);
            EXPECT_EQ(self->m_y, 0);
            EXPECT_NEAR(self->m_direction, 45, 1e-4);
        }
    }
    // A step that is not a number would jump to the goal past the wall: the
    // linear route refuses it as the potential one does.
    Make(CHECK8_BLOCKER, 60, 0);
    EXPECT_EQ(objcheck::Real("mp_linear_path", RouteArgs("mp_linear_path", 120, 0, nan), self), 0.0);
    EXPECT_EQ(Path_Data(path)->GetNumPoints(), 1);
    // Finite goals still have their routes.
    EXPECT_EQ(objcheck::Real("mp_linear_path", RouteArgs("mp_linear_path", 0, 40, 4), self), 1.0);
    EXPECT_EQ(Path_Data(path)->GetPoint(Path_Data(path)->GetNumPoints() - 1).y, 40);
}

// A goal farther than float positions step towards: each step stops moving
// the instance only some 2^24 steps out, each adding a point to the route
// (which the path regenerated whole every time). The planners end such a
// route after 2^20 steps with a line; a long route short of that is found.
TEST_F(Check8Planning, RoutesBeyondTheStepBoundEndWithALine)
{
    CInstance* self = Make(CHECK8_PLANNER, 0, 0);
    constexpr int32_t kBound = 1 << 20;
    // 2^60 away (its square still a finite float), so every step is exactly 4.
    const double far = std::ldexp(1.0, 60);
    for (const char* name : {"mp_linear_path", "mp_potential_path_object"}) {
        SCOPED_TRACE(name);
        ConsoleCapture capture;
        EXPECT_EQ(objcheck::Real(name, RouteArgs(name, far, 0, 4), self), 0.0);
        EXPECT_NE(std::string(capture.error.Text()).find(std::string(name) + " :: no route within 1048576 steps"),
                  std::string::npos);
        CPath* p = Path_Data(path);
        EXPECT_EQ(p->GetNumPoints(), kBound + 1);  // the start and one point a step
        EXPECT_EQ(p->GetPoint(kBound).x, 4.0f * kBound);
        EXPECT_EQ(p->GetLength(), 4.0f * kBound);
        EXPECT_EQ(self->m_x, 0);
    }
    // 50,000 steps: the whole route, each point once.
    EXPECT_EQ(objcheck::Real("mp_linear_path", RouteArgs("mp_linear_path", 0, 50000, 1), self), 1.0);
    CPath* p = Path_Data(path);
    ASSERT_EQ(p->GetNumPoints(), 50001);
    EXPECT_EQ(p->GetPoint(25000).y, 25000);
    EXPECT_EQ(p->GetLength(), 50000);
    EXPECT_EQ(p->GetYAt(0.5f), 25000);
}

// Each grid built-in with a struct argument whose valueOf destroys the grid:
// the built-in finds the grid once its arguments are read and does nothing
// (it wrote into or read the freed grid before).
TEST_F(Check8Planning, GridBuiltInsWhoseArgumentDestroysTheGridDoNothing)
{
    Make(CHECK8_BLOCKER, 8, 8);
    struct Case {
        const char* name;
        int32_t count, numbers;  // arguments, those read as numbers (a Boolean has no valueOf)
        double result;           // what the built-in gives on a missing grid (NaN: none)
    };
    const Case cases[] = {{"mp_grid_add_cell", 3, 3, std::nan("")},
                          {"mp_grid_clear_cell", 3, 3, std::nan("")},
                          {"mp_grid_get_cell", 3, 3, -1},
                          {"mp_grid_add_rectangle", 5, 5, std::nan("")},
                          {"mp_grid_clear_rectangle", 5, 5, std::nan("")},
                          {"mp_grid_add_instances", 3, 2, std::nan("")},
                          {"mp_grid_path", 7, 6, 0}};
    for (const Case& c : cases) {
        for (int32_t at = 1; at < c.numbers; ++at) {
            SCOPED_TRACE(testing::Message() << c.name << " argument " << at);
            const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(4), Num(16), Num(16)});
            ASSERT_GE(grid, 0);
            // Cell (1, 1) and points in it; the path argument names the path.
            std::vector<RValue> args{Num(grid), Num(1), Num(1), Num(1), Num(1), Num(1), Num(0)};
            args.resize(size_t(c.count));
            if (std::string(c.name) == "mp_grid_path") args[1] = Num(path);
            if (std::string(c.name) == "mp_grid_add_instances") args[1] = Num(CHECK8_BLOCKER);
            const double value = args[size_t(at)].val;
            args[size_t(at)] = Check8PlanStruct([grid] { objcheck::Real("mp_grid_destroy", {Num(grid)}); }, value);
            const double r = objcheck::Real(c.name, std::move(args));
            if (std::isnan(c.result)) EXPECT_TRUE(std::isnan(r)) << r;
            else EXPECT_EQ(r, c.result);
            EXPECT_EQ(MotionGrid_Get(static_cast<int32_t>(grid)), nullptr);
            EXPECT_EQ(Path_Data(path)->GetNumPoints(), 0);
        }
    }
    // A valueOf that destroys nothing: the arguments still count in order.
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(4), Num(16), Num(16)});
    objcheck::Real("mp_grid_add_cell", {Num(grid), Check8PlanStruct(nullptr, 2), Num(3)});
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(2), Num(3)}), -1);
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Check8PlanStruct(nullptr, 2), Num(3)}), -1);
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(grid), Num(3), Num(2)}), 0);
}

// mp_grid_path whose coordinate's valueOf deletes the path the route goes
// into: reported as a missing path, nothing written (it wrote the route into
// the freed path before).
TEST_F(Check8Planning, GridPathWhoseArgumentDeletesThePathReportsIt)
{
    const double grid = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(4), Num(4), Num(16), Num(16)});
    for (int32_t at = 2; at < 6; ++at) {
        SCOPED_TRACE(at);
        const int32_t doomed = Path_Add();
        std::vector<RValue> args{Num(grid), Num(doomed), Num(8), Num(8), Num(40), Num(40), Num(1)};
        const double value = args[size_t(at)].val;
        args[size_t(at)] = Check8PlanStruct([doomed] { objcheck::Real("path_delete", {Num(doomed)}); }, value);
        EXPECT_EQ(ReportedScriptError([&] { CallBuiltin("mp_grid_path", std::move(args)); }),
                  "Trying to assign to a non-existing path.");
        EXPECT_FALSE(Path_Exists(doomed));
    }
    // With the path kept the route is found: start, the diagonal cell, goal.
    EXPECT_EQ(objcheck::Real("mp_grid_path",
                             {Num(grid), Num(path), Num(8), Num(8), Check8PlanStruct(nullptr, 40), Num(40), Num(1)}),
              1.0);
    ASSERT_EQ(Path_Data(path)->GetNumPoints(), 3);
    EXPECT_EQ(Path_Data(path)->GetPoint(1).x, 24);
    EXPECT_EQ(Path_Data(path)->GetPoint(2).x, 40);
}

// One planner step towards a goal that is no place (at infinity for the
// linear step, no number for either) or with a step that is no number: the
// step is not taken and the goal not reached (the instance went to a place
// that is no number, or jumped onto the goal, and the goal counted as reached).
TEST_F(Check8Planning, StepsTowardsAGoalThatIsNoPlaceKeepTheInstancesPlace)
{
    CInstance* self = Make(CHECK8_PLANNER, 10, 20);
    self->SetDirection(45);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        const char* name;
        double xgoal, ygoal, step;
    };
    const Case cases[] = {{"mp_linear_step", inf, 20, 4},         {"mp_linear_step", 10, -inf, 4},
                          {"mp_linear_step", nan, 20, 4},         {"mp_linear_step", 100, 20, nan},
                          {"mp_linear_step_object", inf, 0, 4},   {"mp_linear_step_object", 10, nan, 4},
                          {"mp_potential_step", nan, 20, 4},      {"mp_potential_step", 100, nan, 4},
                          {"mp_potential_step_object", nan, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " to " << c.xgoal << "," << c.ygoal << " by " << c.step);
        const double last = std::string(c.name).find("_object") != std::string::npos ? CHECK8_BLOCKER : 0;
        EXPECT_EQ(objcheck::Real(c.name, {Num(c.xgoal), Num(c.ygoal), Num(c.step), Num(last)}, self), 0.0);
        EXPECT_EQ(self->m_x, 10);
        EXPECT_EQ(self->m_y, 20);
        EXPECT_NEAR(self->m_direction, 45, 1e-4);
    }
    // Finite goals are stepped towards; the potential step heads for a goal
    // at infinity along its direction.
    EXPECT_EQ(objcheck::Real("mp_linear_step", {Num(10), Num(60), Num(4), Num(0)}, self), 0.0);
    EXPECT_EQ(self->m_y, 24);
    self->SetDirection(0);
    EXPECT_EQ(objcheck::Real("mp_potential_step", {Num(inf), Num(24), Num(4), Num(0)}, self), 0.0);
    EXPECT_EQ(self->m_x, 14);
    EXPECT_EQ(self->m_y, 24);
}
