// Motion built-ins through the table and the frame's motion step, given
// motions whose sum lies past the float range.
#include <cmath>
#include <string>

#include "ConsoleCapture.h"
#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Audit32Path_Motion = pathfollow::PathFollowTest;

}  // namespace

// motion_add summed the velocity in float: two additions of 3e38 gave an
// infinite hspeed (and speed) that no later motion takes back, and the next
// frame put self at infinity. Such an addition keeps the motion (the console
// says why); one that stays in range still adds, also up to near the range.
TEST_F(Audit32Path_Motion, MotionAddPastTheFloatRangeKeepsTheMotion)
{
    struct Case {
        double direction, speed;  // motion_set first
        double addDirection, addLength;
        float hspeed, vspeed;  // after the addition
        bool refused;
    } cases[] = {
        {0, 3e38, 0, 3e38, 3e38f, 0, true},      {90, 3e38, 90, 3e38, 0, -3e38f, true},
        {180, 2e38, 180, 2e38, -2e38f, 0, true}, {0, 3e38, 180, 3e38, 0, 0, false},
        {0, 1e38, 0, 2e38, 3e38f, 0, false},     {0, 4, 90, 3, 4, -3, false},
    };
    CInstance* self = Make(0, 100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "motion " << c.direction << ", " << c.speed << " plus " << c.addDirection
                                        << ", " << c.addLength);
        self->SetPosition(100, 100);
        objcheck::Real("motion_set", {Num(c.direction), Num(c.speed)}, self);
        ConsoleCapture console;
        objcheck::Real("motion_add", {Num(c.addDirection), Num(c.addLength)}, self);
        // The float sine and cosine of a right angle are not quite 0.
        const double near = 1e-6 * std::fmax(c.speed, c.addLength);
        EXPECT_NEAR(self->m_hspeed, c.hspeed, near);
        EXPECT_NEAR(self->m_vspeed, c.vspeed, near);
        EXPECT_TRUE(std::isfinite(self->m_speed));
        EXPECT_EQ(std::string(console.error.Text()).find("motion_add") != std::string::npos, c.refused)
            << console.error.Text();
        Run_AdvanceInstances(room);
        Run_MoveInstances();
        EXPECT_TRUE(std::isfinite(self->m_x) && std::isfinite(self->m_y)) << self->m_x << ", " << self->m_y;
    }
}
