// Motion built-ins given a direction, speed, point or grid that is no finite
// number: the cosine of an infinite angle, 0 times an infinite speed along an
// axis and a snap to an infinite (or a too fine) grid are no numbers, and
// self was put at no place (move_contact and move_outside went on stepping
// there, every place of no number being free) or given speeds of none, which
// the next step turned into such a place. Each leaves self as it was.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t CHECK20_MOVER = 0, CHECK20_WALL = 1;

struct Check20CollideMotion : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"mover"}, ObjectDef{"wall"}}));
    }
};

}  // namespace

TEST_F(Check20CollideMotion, ContactAndOutsideWithoutAFiniteDirectionStayPut)
{
    const double inf = std::numeric_limits<double>::infinity();
    CInstance* self = Make(CHECK20_MOVER, 100, 100);
    CInstance* wall = Make(CHECK20_WALL, 300, 300);
    wall->m_instanceFlags |= INSTANCE_SOLID;
    wall->UpdateCollisionTree();
    struct Case {
        const char* name;
        float x, y;  // free for contact, inside the wall for outside
    } cases[] = {{"move_contact_solid", 100, 100},
                 {"move_contact_all", 100, 100},
                 {"move_outside_solid", 300, 300},
                 {"move_outside_all", 300, 300}};
    for (const Case& c : cases) {
        for (double direction : {std::nan(""), inf, -inf}) {
            SCOPED_TRACE(testing::Message() << c.name << " direction " << direction);
            self->SetPosition(c.x, c.y);
            objcheck::Real(c.name, {Num(direction), Num(5)}, self);
            EXPECT_EQ(self->m_x, c.x);
            EXPECT_EQ(self->m_y, c.y);
        }
    }
    // A finite direction still moves: out of the wall, whose box ends at 308, to the right.
    self->SetPosition(300, 300);
    objcheck::Real("move_outside_solid", {Num(0), Num(20)}, self);
    EXPECT_EQ(self->m_x, 316);
}

TEST_F(Check20CollideMotion, MotionWithoutFiniteArgumentsIsKept)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    CInstance* self = Make(CHECK20_MOVER, 100, 100);
    struct Case {
        const char* name;
        std::vector<double> args;
    } cases[] = {
        {"motion_set", {nan, 3}},          {"motion_set", {inf, 3}},          {"motion_set", {0, inf}},
        {"motion_set", {90, nan}},         {"motion_add", {nan, 3}},          {"motion_add", {-inf, 3}},
        {"motion_add", {0, inf}},          {"motion_add", {0, nan}},          {"move_towards_point", {nan, 100, 3}},
        {"move_towards_point", {200, nan, 3}}, {"move_towards_point", {200, 100, inf}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.args[0] << ", " << c.args[1]);
        self->SetHSpeed(2);
        self->SetVSpeed(0);
        std::vector<RValue> args;
        for (double v : c.args) args.push_back(Num(v));
        objcheck::Real(c.name, std::move(args), self);
        EXPECT_EQ(self->m_hspeed, 2);
        EXPECT_EQ(self->m_vspeed, 0);
        EXPECT_EQ(self->m_speed, 2);
        EXPECT_EQ(self->m_direction, 0);
    }
    // A point at infinity has a direction: towards it at the speed given.
    objcheck::Real("move_towards_point", {Num(inf), Num(100), Num(3)}, self);
    EXPECT_EQ(self->m_hspeed, 3);
    EXPECT_EQ(self->m_vspeed, 0);
    objcheck::Real("motion_set", {Num(90), Num(4)}, self);
    EXPECT_EQ(self->m_vspeed, -4);
}

TEST_F(Check20CollideMotion, SnapToAGridOfNoFiniteLineKeepsThePlace)
{
    CInstance* self = Make(CHECK20_MOVER, 100, 37);
    for (double grid : {std::numeric_limits<double>::infinity(), 1e-40}) {
        SCOPED_TRACE(grid);
        objcheck::Real("move_snap", {Num(grid), Num(grid)}, self);
        EXPECT_EQ(self->m_x, 100);
        EXPECT_EQ(self->m_y, 37);
    }
    objcheck::Real("move_snap", {Num(16), Num(1e-40)}, self);
    EXPECT_EQ(self->m_x, 96);
    EXPECT_EQ(self->m_y, 37);
}
