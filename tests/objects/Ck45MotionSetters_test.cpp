// The motion variables written with a value of no number, or a direction or
// speed that is infinite. The cosine of such a direction is no number, and
// so is 0 times it, so even an instance at rest got hspeed and vspeed of no
// number; an infinite speed gave infinite ones. The frame's motion step then
// put the instance at no place for good (every later step added to that
// place). The motion is kept as it was and the write is reported on the
// error console.
#include <cmath>
#include <limits>
#include <string>

#include "ConsoleCapture.h"
#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using testval::Num;

namespace Ck45MotionSetters {

struct Ck45MotionSetters : pathfollow::PathFollowTest {
    void Ck45Frame()
    {
        Run_AdvanceInstances(room);
        Run_MoveInstances();
    }
};

TEST_F(Ck45MotionSetters, AWriteOfNoNumberOrAnInfiniteDirectionOrSpeedKeepsTheMotion)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Motion {
        double speed, direction;
    };
    struct Write {
        const char* var;
        double value;
    };
    const Write writes[] = {{"direction", nan}, {"direction", inf}, {"direction", -inf}, {"speed", nan},
                            {"speed", inf},     {"speed", -inf},    {"hspeed", nan},     {"vspeed", nan}};
    for (const Motion& m : {Motion{0, 0}, Motion{2, 90}, Motion{5, 225}}) {
        for (const Write& w : writes) {
            SCOPED_TRACE(testing::Message() << "speed " << m.speed << " direction " << m.direction << ", " << w.var
                                            << " = " << w.value);
            CInstance* self = Make(0, 100, 100);
            ASSERT_TRUE(SetVar("speed", self, m.speed));
            ASSERT_TRUE(SetVar("direction", self, m.direction));
            const float h = self->m_hspeed, v = self->m_vspeed;
            ConsoleCapture capture;
            EXPECT_TRUE(SetVar(w.var, self, w.value));
            const std::string said = capture.error.Text();
            EXPECT_EQ(said.rfind(w.var, 0), 0u) << said;
            EXPECT_NE(said.find("the motion is kept"), std::string::npos) << said;
            EXPECT_EQ(GetVar("speed", self), static_cast<float>(m.speed));
            EXPECT_EQ(GetVar("direction", self), static_cast<float>(m.direction));
            EXPECT_EQ(GetVar("hspeed", self), h);
            EXPECT_EQ(GetVar("vspeed", self), v);
            Ck45Frame();
            EXPECT_EQ(self->m_x, 100 + h);
            EXPECT_EQ(self->m_y, 100 + v);
            Command_Destroy(self);
        }
    }
}

// Finite writes, the largest included, still take effect.
TEST_F(Ck45MotionSetters, FiniteWritesStillTakeEffect)
{
    CInstance* self = Make(0, 100, 100);
    ASSERT_TRUE(SetVar("direction", self, 1e38));
    EXPECT_TRUE(std::isfinite(GetVar("direction", self)));
    EXPECT_GE(GetVar("direction", self), 0);
    EXPECT_LT(GetVar("direction", self), 360);
    ASSERT_TRUE(SetVar("speed", self, 0));
    ASSERT_TRUE(SetVar("hspeed", self, 3));
    ASSERT_TRUE(SetVar("vspeed", self, -4));
    EXPECT_EQ(GetVar("speed", self), 5);
    ASSERT_TRUE(SetVar("direction", self, 90));
    EXPECT_EQ(GetVar("hspeed", self), 0);
    EXPECT_EQ(GetVar("vspeed", self), -5);
    ASSERT_TRUE(SetVar("hspeed", self, 3e38));
    EXPECT_EQ(GetVar("hspeed", self), 3e38f);
    Command_Destroy(self);
}

// move_towards_point sets hspeed and vspeed to the offset before it sets the
// speed: towards a point at infinity the infinite offset is taken, and gives
// the heading, whatever the motion was before.
TEST_F(Ck45MotionSetters, TowardsAPointAtInfinityTakesItsHeading)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;
        float hspeed, vspeed;
    } cases[] = {{inf, 100, 3, 0}, {-inf, 100, -3, 0}, {100, inf, 0, 3}, {100, -inf, 0, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "towards (" << c.x << ", " << c.y << ")");
        CInstance* self = Make(0, 100, 100);
        ASSERT_TRUE(SetVar("speed", self, 2));
        ASSERT_TRUE(SetVar("direction", self, 135));
        objcheck::Real("move_towards_point", {Num(c.x), Num(c.y), Num(3)}, self);
        EXPECT_EQ(self->m_hspeed, c.hspeed);
        EXPECT_EQ(self->m_vspeed, c.vspeed);
        EXPECT_EQ(self->m_speed, 3);
        Command_Destroy(self);
    }
}

}  // namespace Ck45MotionSetters
