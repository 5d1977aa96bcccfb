// Closed paths followed through the frame at each end action, forwards from
// the walker's own place and backwards from the path's.
#include <string>
#include <utility>
#include <vector>

#include "PathFollowTest.h"
#include "runner/Run_GameStep.h"

using namespace objtest;
using testval::Num;

namespace {

using Ck34PathPlaces = std::vector<std::pair<double, double>>;

struct Ck34Path_Closed : pathfollow::PathFollowTest {
    objtest::ObjectDef Walker() const override
    {
        return ObjectDef{"walker", -1, {{EVENT_OTHER, OTHER_END_OF_PATH, LogEvent}}};
    }
    static double MakePath(const Ck34PathPlaces& points, bool closed)
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_closed", {Num(path), Num(closed ? 1 : 0)});
        for (const auto& [x, y] : points) objcheck::Real("path_add_point", {Num(path), Num(x), Num(y), Num(100)});
        return path;
    }
};

}  // namespace

// The closed square (0, 0) (10, 0) (10, 10) (0, 10), 40 long, walked at 15 a
// frame: its end is its start, so restart and continue go round again from
// there, reverse walks it back the other way round, and stop (or any other
// action) ends on the start. Backwards from the path's place the walk starts
// at position 1, which is the first point too.
TEST_F(Ck34Path_Closed, EachEndActionGoesRoundAClosedPath)
{
    struct Case {
        int32_t action;
        double speed;
        bool absolute;
        Ck34PathPlaces places;  // after each of six frames
        std::vector<int> ends;  // the frames (from 1) whose End of Path ran
        double speedAfter;
        bool following;
    };
    const Case cases[] = {
        {0, 15, false, {{110, 105}, {100, 110}, {100, 100}, {100, 100}, {100, 100}, {100, 100}}, {3}, 15, false},
        {1, 15, false, {{110, 105}, {100, 110}, {100, 100}, {110, 105}, {100, 110}, {100, 100}}, {3, 6}, 15, true},
        {2, 15, false, {{110, 105}, {100, 110}, {100, 100}, {110, 105}, {100, 110}, {100, 100}}, {3, 6}, 15, true},
        {3, 15, false, {{110, 105}, {100, 110}, {100, 100}, {105, 110}, {110, 100}, {100, 100}}, {3, 6}, 15, true},
        {5, 15, false, {{110, 105}, {100, 110}, {100, 100}, {100, 100}, {100, 100}, {100, 100}}, {3}, 15, false},
        {0, -15, true, {{5, 10}, {10, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, {3}, -15, false},
        {1, -15, true, {{5, 10}, {10, 0}, {0, 0}, {5, 10}, {10, 0}, {0, 0}}, {3, 6}, -15, true},
        {2, -15, true, {{5, 10}, {10, 0}, {0, 0}, {5, 10}, {10, 0}, {0, 0}}, {3, 6}, -15, true},
        {3, -15, true, {{5, 10}, {10, 0}, {0, 0}, {10, 5}, {0, 10}, {0, 0}}, {3, 6}, -15, true},
    };
    const double square = MakePath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    ASSERT_EQ(objcheck::Real("path_get_length", {Num(square)}), 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << ", speed " << c.speed);
        Log().clear();
        CInstance* walker = Make(0, 100, 100);
        objcheck::Real("path_start", {Num(square), Num(c.speed), Num(c.action), Num(c.absolute ? 1 : 0)}, walker);
        EXPECT_EQ(GetVar("x", walker), c.absolute ? 0 : 100);
        EXPECT_EQ(GetVar("y", walker), c.absolute ? 0 : 100);
        std::vector<int> ends;
        for (int frame = 1; frame <= 6; ++frame) {
            const size_t before = Log().size();
            Run_AdvanceInstances(room);
            Run_MoveInstances();
            EXPECT_NEAR(GetVar("x", walker), c.places[frame - 1].first, 1e-4) << "frame " << frame;
            EXPECT_NEAR(GetVar("y", walker), c.places[frame - 1].second, 1e-4) << "frame " << frame;
            if (Log().size() > before) ends.push_back(frame);
        }
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(GetVar("path_speed", walker), c.speedAfter);
        EXPECT_EQ(walker->m_pathTimeline->pathIndex, c.following ? static_cast<int32_t>(square) : -1);
        EXPECT_EQ(GetVar("speed", walker), 0);
        Command_Destroy(walker);
        walker->RemoveFromCollisionTree();
        room->RemoveDestroyedInstances(false);
    }
}
