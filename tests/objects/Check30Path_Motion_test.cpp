// Motion built-ins and planner steps given arguments that take self's place
// past the float range: a wrap margin that is infinite or too large, and a
// potential step of infinite length. Each keeps self at a finite place.
#include <cmath>
#include <limits>
#include <vector>

#include "ConsoleCapture.h"
#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"
#include "objects/Room.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t CHECK30PATH_WALKER = 0, CHECK30PATH_WALL = 1;

struct Check30Path_Motion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"walker"}, wall}));
        room->m_width = 640;
        room->m_height = 480;
        g_PotentialSettings = PotentialSettings{};
    }
    void TearDown() override
    {
        g_PotentialSettings = PotentialSettings{};
        BoxGameTest::TearDown();
    }
};

}  // namespace

// move_wrap adds the room's size and twice the margin: an infinite margin, or
// one whose double lies past the float range, gave self an infinite place
// (which no later wrap brings back). Self stays and the console says why; a
// margin of no number wraps nothing, and ordinary margins still wrap.
TEST_F(Check30Path_Motion, WrapMarginPastTheFloatRangeKeepsThePlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    CInstance* self = Make(CHECK30PATH_WALKER, -5, 500);
    struct Case {
        double margin;
        float x, y;    // self's place before the wrap
        float wx, wy;  // after it
        bool refused;  // a line on the console
    } cases[] = {
        {-inf, -5, 500, -5, 500, true}, {-inf, 700, 20, 700, 20, true},          {-3e38, 100, 100, 100, 100, true},
        {inf, -5, 500, -5, 500, false}, {std::nan(""), -5, 500, -5, 500, false}, {0, -5, 500, 635, 20, false},
        {10, 655, -11, -5, 489, false}, {-2, 100, 100, 100, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.margin << " from " << c.x << ", " << c.y);
        self->SetPosition(c.x, c.y);
        ConsoleCapture console;
        objcheck::Real("move_wrap", {Num(1), Num(1), Num(c.margin)}, self);
        EXPECT_EQ(self->m_x, c.wx);
        EXPECT_EQ(self->m_y, c.wy);
        EXPECT_EQ(std::string(console.error.Text()).find("move_wrap") != std::string::npos, c.refused)
            << console.error.Text();
    }
}

// A potential step of infinite length tries each direction at an infinite
// distance, a place that meets nothing: self was moved to infinity (or to no
// number along an upright direction). No direction is taken, so self turns
// on the spot by the max rotation, or stays as it is without turning; the
// _object form alike. A finite step still walks towards the goal.
TEST_F(Check30Path_Motion, PotentialStepOfInfiniteLengthKeepsAFinitePlace)
{
    const double inf = std::numeric_limits<double>::infinity();
    CInstance* self = Make(CHECK30PATH_WALKER, 100, 100);
    Make(CHECK30PATH_WALL, 400, 400);
    struct Case {
        const char* name;
        double goalX, goalY, last;  // last: checkall or the object
        bool onSpot;
    } cases[] = {
        {"mp_potential_step", 300, 100, 0, true},
        {"mp_potential_step", 100, 300, 1, true},
        {"mp_potential_step", inf, 100, 0, true},
        {"mp_potential_step_object", 300, 100, CHECK30PATH_WALL, true},
        {"mp_potential_step_object", -50, -70, -3, true},
        {"mp_potential_step", 300, 100, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " towards " << c.goalX << ", " << c.goalY
                                        << (c.onSpot ? ", turning on the spot" : ""));
        objcheck::Real("mp_potential_settings", {Num(30), Num(10), Num(3), Num(c.onSpot)});
        self->SetPosition(100, 100);
        objcheck::Real("motion_set", {Num(10), Num(0)}, self);
        EXPECT_EQ(objcheck::Real(c.name, {Num(c.goalX), Num(c.goalY), Num(-inf), Num(c.last)}, self), 0.0);
        EXPECT_EQ(self->m_x, 100);
        EXPECT_EQ(self->m_y, 100);
        EXPECT_EQ(self->m_direction, c.onSpot ? 40 : 10);
    }
    // A step of 5 towards (300, 100) from facing 10 degrees: the goal's direction is taken.
    self->SetPosition(100, 100);
    objcheck::Real("motion_set", {Num(10), Num(0)}, self);
    EXPECT_EQ(objcheck::Real("mp_potential_step", {Num(300), Num(100), Num(5), Num(0)}, self), 0.0);
    EXPECT_EQ(self->m_x, 105);
    EXPECT_EQ(self->m_y, 100);
}
