// Motion built-ins through the table and the frame's motion step, given
// motions whose sum lies past the float range.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ConsoleCapture.h"
#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Check32Path_Motion = pathfollow::PathFollowTest;

}  // namespace

// motion_add summed the velocity in float: two additions of 3e38 gave an
// infinite hspeed (and speed) that no later motion takes back, and the next
// frame put self at infinity. Such an addition keeps the motion (the console
// says why); one that stays in range still adds, also up to near the range.
TEST_F(Check32Path_Motion, MotionAddPastTheFloatRangeKeepsTheMotion)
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

// A follower turned and scaled by path_orientation and path_scale written
// after path_start: the path's offset from its first point is rotated
// counter-clockwise on screen and scaled, the advance is divided by the
// scale, and continue shifts the start by the turned and scaled path.
TEST_F(Check32Path_Motion, OrientationAndScaleTurnTheFollowedPath)
{
    struct Case {
        std::pair<double, double> from, to;  // the open straight path
        double speed, orientation, scale;
        int32_t action;
        std::vector<std::pair<double, double>> places;  // after each frame
        int32_t indexAfter;
    } cases[] = {
        {{0, 0}, {10, 0}, 5, 90, 2, 2, {{100, 45}, {100, 40}, {100, 35}, {100, 30}, {100, 25}, {100, 20}}, 0},
        {{20, 20}, {60, 20}, 10, 180, 0.5, 0, {{90, 50}, {80, 50}, {80, 50}}, -1},
        {{0, 0}, {0, 10}, -4, 270, 1, 3, {{94, 50}, {98, 50}, {100, 50}, {96, 50}}, 0},
    };
    CInstance* self = Make(0, 100, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", scale " << c.scale << ", action "
                                        << c.action);
        self->SetPosition(100, 50);
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        objcheck::Real("path_add_point", {Num(path), Num(c.from.first), Num(c.from.second), Num(100)});
        objcheck::Real("path_add_point", {Num(path), Num(c.to.first), Num(c.to.second), Num(100)});
        objcheck::Real("path_start", {Num(path), Num(c.speed), Num(c.action), Num(0)}, self);
        ASSERT_TRUE(SetVar("path_orientation", self, c.orientation));
        ASSERT_TRUE(SetVar("path_scale", self, c.scale));
        for (size_t f = 0; f < c.places.size(); ++f) {
            Run_AdvanceInstances(room);
            Run_MoveInstances();
            EXPECT_NEAR(self->m_x, c.places[f].first, 1e-4) << "frame " << f + 1;
            EXPECT_NEAR(self->m_y, c.places[f].second, 1e-4) << "frame " << f + 1;
            EXPECT_EQ(self->m_speed, 0);
        }
        EXPECT_EQ(self->m_pathTimeline->pathIndex, c.indexAfter == -1 ? -1 : static_cast<int32_t>(path));
    }
}
