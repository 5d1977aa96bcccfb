// Motion and planner steps given infinities: a potential step of infinite
// size towards a goal at infinity found the goal within the step and put the
// instance there, at a place that is no number away from anything.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

struct Check18MotMotion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"walker"}, ObjectDef{"post"}}));
    }
};

}  // namespace

TEST_F(Check18MotMotion, AnInfiniteStepToAGoalAtInfinityKeepsThePlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    CInstance* self = Make(0, 10, 20);
    self->SetDirection(45);
    struct Case {
        const char* name;
        double xgoal, ygoal;
    } cases[] = {{"mp_potential_step", inf, 20},        {"mp_potential_step", 10, -inf},
                 {"mp_potential_step", -inf, inf},      {"mp_potential_step_object", inf, 20},
                 {"mp_potential_step_object", 10, inf}, {"mp_linear_step", inf, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " to " << c.xgoal << "," << c.ygoal);
        objcheck::Real(c.name, {Num(c.xgoal), Num(c.ygoal), Num(inf), Num(std::strstr(c.name, "_object") ? 1 : 0)}, self);
        EXPECT_EQ(self->m_x, 10);
        EXPECT_EQ(self->m_y, 20);
        EXPECT_NEAR(self->m_direction, 45, 1e-4);
    }
    // A finite goal within an infinite step is taken.
    EXPECT_EQ(objcheck::Real("mp_potential_step", {Num(30), Num(20), Num(inf), Num(0)}, self), 1.0);
    EXPECT_EQ(self->m_x, 30);
}
