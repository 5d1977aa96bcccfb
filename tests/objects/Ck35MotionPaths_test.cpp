// Following paths through path_start and the frame's motion step, where a
// step along the path is shorter than the whole-number snap of the speed.
#include <cmath>
#include <utility>
#include <vector>

#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

struct Ck35MotionPaths : pathfollow::PathFollowTest {
    // An open straight path through the points, speed 100 at each.
    static double Ck35Path(const std::vector<std::pair<double, double>>& points)
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(0)});
        for (const auto& p : points)
            objcheck::Real("path_add_point", {Num(path), Num(p.first), Num(p.second), Num(100)});
        return path;
    }
    void Ck35Frame()
    {
        Run_AdvanceInstances(room);
        Run_MoveInstances();
    }
};

}  // namespace

// A line of 100 walked at 1 a frame sums its position in float to just short
// of 1 after 100 frames, and the 101st frame's step to the end is some 7e-5
// long: its speed was made 0 while hspeed kept the step, so the frame's
// motion added it once more, and after the path stopped the walker crept on
// by it every frame (0.007 in 100 frames) with a speed of 0. Each walker
// here ends on the path's last point, its hspeed, vspeed and speed 0, and
// stays there.
TEST_F(Ck35MotionPaths, AWalkerStopsOnTheLastPointAfterATinyLastStep)
{
    struct Case {
        std::vector<std::pair<double, double>> points;
        double speed;
        double direction;  // the line's heading (a step of some 1e-4 has it only roughly)
    } cases[] = {
        {{{0, 0}, {100, 0}}, 1, 0},      {{{0, 0}, {0, 100}}, 1, 270},        {{{0, 0}, {0, -100}}, 1, 90},
        {{{50, 50}, {150, 50}}, 0.1, 0}, {{{0, 0}, {60, 80}}, 1, 306.869904},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to (" << c.points.back().first << ", " << c.points.back().second << ") at "
                                        << c.speed);
        CInstance* self = Create(0, 300, 200);
        const double path = Ck35Path(c.points);
        objcheck::Real("path_start", {Num(path), Num(c.speed), Num(0), Num(1)}, self);
        int32_t frames = 0;
        while (self->m_pathTimeline->pathIndex >= 0 && frames < 5000) {
            Ck35Frame();
            ++frames;
            EXPECT_EQ(self->m_speed, 0) << "frame " << frames;
            EXPECT_EQ(self->m_hspeed, 0) << "frame " << frames;
            EXPECT_EQ(self->m_vspeed, 0) << "frame " << frames;
        }
        ASSERT_EQ(self->m_pathTimeline->pathIndex, -1);
        EXPECT_NEAR(self->m_direction, c.direction, 3);
        for (int32_t k = 0; k < 100; ++k) Ck35Frame();
        EXPECT_EQ(self->m_x, static_cast<float>(c.points.back().first));
        EXPECT_EQ(self->m_y, static_cast<float>(c.points.back().second));
        Command_Destroy(self);
    }
}
