// The motion planners called with no self while errors are suppressed (a
// debugger watch evaluated with no instance selected): the instance-context
// report returns, and the planner went on to read the kind of a missing
// self. Each now reports, plans nothing and leaves its result alone.
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "core/Error.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check24Obj_PlannerSelf : objcheck::BoxGameTest {
    int32_t path = -1;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"planner"}, ObjectDef{"wall"}}));
        Path_FreeAll();
        path = Path_Add();
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        Path_FreeAll();
        BoxGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check24Obj_PlannerSelf, NoSelfWithErrorsSuppressedPlansNothing)
{
    Make(1, 50, 50);
    CPath* p = Path_Data(path);
    p->AddPoint(7, 7, 100);
    const struct {
        const char* name;
        std::vector<RValue> args;
    } cases[] = {
        {"mp_linear_step", {Num(10), Num(10), Num(1), Num(1)}},
        {"mp_linear_step_object", {Num(10), Num(10), Num(1), Num(1)}},
        {"mp_linear_path", {Num(path), Num(10), Num(10), Num(1), Num(1)}},
        {"mp_linear_path_object", {Num(path), Num(10), Num(10), Num(1), Num(1)}},
        {"mp_potential_step", {Num(10), Num(10), Num(1), Num(1)}},
        {"mp_potential_step_object", {Num(10), Num(10), Num(1), Num(1)}},
        {"mp_potential_path", {Num(path), Num(10), Num(10), Num(1), Num(2), Num(1)}},
        {"mp_potential_path_object", {Num(path), Num(10), Num(10), Num(1), Num(2), Num(1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        RValue r = CallBuiltin(c.name, c.args, nullptr, nullptr);
        g_ErrorSuppress = false;
        EXPECT_TRUE(g_ErrorFlag);  // the missing instance was reported
        EXPECT_EQ(r.kind & KIND_MASK, static_cast<uint32_t>(VALUE_UNDEFINED));
        RValue_Release(&r);
        // The route's path is untouched.
        ASSERT_EQ(p->GetNumPoints(), 1);
        EXPECT_EQ(p->GetPoint(0).x, 7);
    }
}
