// The route planners called through the table as game code calls them:
// goals at infinity refused with a line, routes that float positions can no
// longer carry ended after a bounded number of steps.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/CollisionTree.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { AUDIT8_PLANNER = 0, AUDIT8_BLOCKER = 1 };

struct Audit8Planning : GameTest {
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
        args.push_back(Num(name.find("_object") != std::string::npos ? AUDIT8_BLOCKER : 0));
        return args;
    }
};

const char* const kAudit8RoutePlanners[] = {"mp_linear_path", "mp_linear_path_object", "mp_potential_path",
                                            "mp_potential_path_object"};

}  // namespace

// A goal at infinity, or one whose distance is no finite number, has no
// route: every route planner refuses it with a line, leaving the path and
// the instance as they were (the linear planner reported such a route found,
// the potential planner stepped towards it some 2^24 times).
TEST_F(Audit8Planning, RoutesToAGoalAtInfinityAreRefusedWithALine)
{
    CInstance* self = Make(AUDIT8_PLANNER, 0, 0);
    self->SetDirection(45);
    Path_Data(path)->AddPoint(7, 7, 100);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        double xgoal, ygoal;
    };
    const Case cases[] = {{inf, 0}, {-inf, 0}, {0, inf}, {inf, -inf}, {nan, 0}, {3e38, -3e38}};
    for (const Case& c : cases) {
        for (const char* name : kAudit8RoutePlanners) {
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
    Make(AUDIT8_BLOCKER, 60, 0);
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
TEST_F(Audit8Planning, RoutesBeyondTheStepBoundEndWithALine)
{
    CInstance* self = Make(AUDIT8_PLANNER, 0, 0);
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
