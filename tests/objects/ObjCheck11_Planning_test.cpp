// A potential step whose step size is not a number: no step is taken and the
// goal is not reached, as for the linear step (it jumped onto the goal past
// the wall between and reported the goal reached).
#include <cmath>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { OBJCHECK11_PLANNER = 0, OBJCHECK11_WALL = 1 };

struct ObjCheck11Planning : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"planner"}, wall}));
    }
};

}  // namespace

TEST_F(ObjCheck11Planning, APotentialStepOfNoSizeKeepsTheInstancesPlace)
{
    // The planner at (10, 20), the goal at (100, 20), a wall between.
    CInstance* self = Make(OBJCHECK11_PLANNER, 10, 20);
    Make(OBJCHECK11_WALL, 50, 20);
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double last;  // checkall, or the object planned against
    };
    for (const Case& c : {Case{"mp_linear_step", 0}, Case{"mp_potential_step", 0}, Case{"mp_potential_step", 1},
                          Case{"mp_potential_step_object", OBJCHECK11_WALL}}) {
        for (const bool onSpot : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << c.last << (onSpot ? ", turning on the spot" : ""));
            objcheck::Real("mp_potential_settings", {Num(30), Num(10), Num(3), Num(onSpot)});
            self->SetPosition(10, 20);
            self->SetDirection(0);
            EXPECT_EQ(objcheck::Real(c.name, {Num(100), Num(20), Num(nan), Num(c.last)}, self), 0.0);
            EXPECT_EQ(self->m_x, 10);
            EXPECT_EQ(self->m_y, 20);
            EXPECT_EQ(self->m_direction, 0);
        }
    }
    // A step of a size still steps.
    EXPECT_EQ(objcheck::Real("mp_potential_step", {Num(100), Num(20), Num(4), Num(0)}, self), 0.0);
    EXPECT_EQ(self->m_x, 14);
}
