// mp_potential_step boxed in with rotate-on-the-spot turns by the max
// rotation, which mp_potential_settings raises to at least 1 but takes up
// to infinity: the turn gave a direction of no number, and the speed set
// next moved the instance to no place.
#include <cmath>
#include <limits>

#include "ObjCheckBoxes.h"
#include "TestValues.h"
#include "objects/MotionPlanning.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t CHECK24_PLANNER = 0, CHECK24_WALL = 1;

struct Check24Obj_PotentialTurn : objcheck::BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"planner"}, ObjectDef{"wall"}}));
        g_PotentialSettings = PotentialSettings{};
    }
    void TearDown() override
    {
        g_PotentialSettings = PotentialSettings{};
        BoxGameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check24Obj_PotentialTurn, BoxedInTurnByAnInfiniteRotationKeepsTheDirection)
{
    CInstance* self = Make(CHECK24_PLANNER, 100, 100);
    // Solid walls on every side: no direction is free.
    for (int32_t k = -1; k <= 1; ++k)
        for (int32_t m = -1; m <= 1; ++m) {
            if (k == 0 && m == 0) continue;
            CInstance* w = Make(CHECK24_WALL, 100.0f + 16.0f * k, 100.0f + 16.0f * m);
            w->m_instanceFlags |= INSTANCE_SOLID;
            w->UpdateCollisionTree();
        }
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double maxrot;
        float direction;  // after one boxed-in step from 10
    } cases[] = {{45, 55}, {inf, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "max rotation " << c.maxrot);
        objcheck::Real("mp_potential_settings", {Num(c.maxrot), Num(10), Num(3), Num(1)});
        self->SetDirection(10);
        EXPECT_EQ(objcheck::Real("mp_potential_step", {Num(400), Num(100), Num(4), Num(0)}, self), 0.0);
        EXPECT_EQ(self->m_direction, c.direction);
        EXPECT_EQ(self->m_x, 100);
        EXPECT_EQ(self->m_y, 100);
        // The direction carries the next speed.
        self->SetSpeed(3);
        EXPECT_TRUE(std::isfinite(self->m_hspeed) && std::isfinite(self->m_vspeed));
        self->SetSpeed(0);
    }
}
