// The _object forms of the planners given `all` as their object, called
// through the table as game code calls them: they plan round every instance,
// solid or not, as the plain forms do with checkall.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/Command_Collision.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { PLANOBJ_PLANNER = 0, PLANOBJ_POST = 1 };
constexpr double kAll = -3;

struct Check22Path_PlanObjectAll : objcheck::BoxGameTest {
    int32_t path = -1;

    void SetUp() override
    {
        GameTest::SetUp();
        // The post is not solid: only a test against every instance sees it.
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"planner"}, ObjectDef{"post"}}));
        g_PotentialSettings = PotentialSettings{};
        Path_FreeAll();
        path = Path_Add();
    }
    void TearDown() override
    {
        Path_FreeAll();
        BoxGameTest::TearDown();
    }
    // Whether self placed at (x, y) meets the post.
    static bool OnPost(CInstance* self, float x, float y) { return Command_PlaceMeeting(self, PLANOBJ_POST, x, y); }
};

}  // namespace

// One step towards a goal beyond a post one step ahead: with all (as with
// the post's object) the planner does not step onto the post. It took all
// for the plain forms' solid-only test and walked into it.
TEST_F(Check22Path_PlanObjectAll, StepsKeepOffEveryInstance)
{
    // Boxes 16 wide about their origin: the post covers x 10..25, the planner
    // -8..7, so a step of 4 to the right meets the post.
    Make(PLANOBJ_POST, 18, 0);
    for (const char* name : {"mp_linear_step_object", "mp_potential_step_object"})
        for (const double target : {kAll, double(PLANOBJ_POST)}) {
            SCOPED_TRACE(testing::Message() << name << " with " << target);
            CInstance* self = Make(PLANOBJ_PLANNER, 0, 0);
            objcheck::Real(name, {Num(40), Num(0), Num(4), Num(target)}, self);
            EXPECT_FALSE(OnPost(self, self->m_x, self->m_y)) << self->m_x << "," << self->m_y;
            Command_Destroy(self);
            self->RemoveFromCollisionTree();
        }
    // The plain form without checkall still passes a post that is not solid.
    CInstance* self = Make(PLANOBJ_PLANNER, 0, 0);
    objcheck::Real("mp_linear_step", {Num(40), Num(0), Num(4), Num(0)}, self);
    EXPECT_EQ(self->m_x, 4);
}

// A route beyond the post: with all no point of it puts the planner on the
// post (the linear route stops short, the potential route goes round); it
// ran straight through before.
TEST_F(Check22Path_PlanObjectAll, RoutesKeepOffEveryInstance)
{
    Make(PLANOBJ_POST, 40, 0);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        double result;
    };
    for (const double target : {kAll, double(PLANOBJ_POST)}) {
        const Case cases[] = {
            {"mp_linear_path_object", {Num(path), Num(80), Num(0), Num(4), Num(target)}, 0},
            {"mp_potential_path_object", {Num(path), Num(80), Num(0), Num(4), Num(4), Num(target)}, 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " with " << target);
            CInstance* self = Make(PLANOBJ_PLANNER, 0, 0);
            EXPECT_EQ(objcheck::Real(c.name, c.args, self), c.result);
            const CPath* p = Path_Data(path);
            ASSERT_GT(p->GetNumPoints(), 1);
            for (int32_t k = 0; k < p->GetNumPoints(); ++k)
                EXPECT_FALSE(OnPost(self, p->GetPoint(k).x, p->GetPoint(k).y))
                    << "point " << k << " at " << p->GetPoint(k).x << "," << p->GetPoint(k).y;
            EXPECT_EQ(self->m_x, 0);  // put back
            Command_Destroy(self);
            self->RemoveFromCollisionTree();
        }
    }
}
