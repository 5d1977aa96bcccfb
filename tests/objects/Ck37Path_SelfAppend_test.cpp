// A path appended to itself: its own points are copied while its point array
// grows, so the copy must read the points as they were, and the polyline is
// the one a path given the doubled points one by one has.
#include <string>
#include <utility>
#include <vector>

#include "PathFollowTest.h"

using namespace objtest;
using testval::Num;

namespace Ck37Path {

using Points = std::vector<std::pair<double, double>>;

struct Ck37Path_SelfAppend : pathfollow::PathFollowTest {
    static double MakePath(const Points& points, int32_t kind, bool closed)
    {
        const double path = objcheck::Real("path_add", {});
        objcheck::Real("path_set_kind", {Num(path), Num(kind)});
        objcheck::Real("path_set_closed", {Num(path), Num(closed ? 1 : 0)});
        for (size_t k = 0; k < points.size(); ++k)
            objcheck::Real("path_add_point", {Num(path), Num(points[k].first), Num(points[k].second),
                                              Num(50 + 10 * static_cast<double>(k))});
        return path;
    }
    static double Get(const char* name, double path, double at) { return objcheck::Real(name, {Num(path), Num(at)}); }
};

}  // namespace Ck37Path

using namespace Ck37Path;

// Straight and smooth, open and closed, with more points than the array's
// first allocation holds: after path_append (p, p) each path holds its points
// twice in order, and its length and its places along the way are those of a
// path made from the doubled points directly.
TEST_F(Ck37Path_SelfAppend, APathAppendedToItselfHoldsItsPointsTwice)
{
    struct Case {
        const char* name;
        Points points;
        int32_t kind;
        bool closed;
    };
    const Points zigzag = {{0, 0}, {40, 10}, {80, 0}, {120, 30}, {160, 0}, {200, 50}, {240, 0}, {280, 70}};
    const Case cases[] = {
        {"straight open", zigzag, 0, false}, {"straight closed", zigzag, 0, true},
        {"smooth open", zigzag, 1, false},   {"smooth closed", {{0, 0}, {100, 0}, {100, 100}}, 1, true},
        {"one point", {{7, 9}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double path = MakePath(c.points, c.kind, c.closed);
        objcheck::Real("path_append", {Num(path), Num(path)});
        Points doubled = c.points;
        doubled.insert(doubled.end(), c.points.begin(), c.points.end());
        const double fresh = MakePath(c.points, c.kind, c.closed);
        for (size_t k = 0; k < c.points.size(); ++k)
            objcheck::Real("path_add_point", {Num(fresh), Num(c.points[k].first), Num(c.points[k].second),
                                              Num(50 + 10 * static_cast<double>(k))});

        ASSERT_EQ(objcheck::Real("path_get_number", {Num(path)}), static_cast<double>(doubled.size()));
        for (size_t k = 0; k < doubled.size(); ++k) {
            const double n = static_cast<double>(k);
            EXPECT_EQ(Get("path_get_point_x", path, n), doubled[k].first) << "point " << k;
            EXPECT_EQ(Get("path_get_point_y", path, n), doubled[k].second) << "point " << k;
            EXPECT_EQ(Get("path_get_point_speed", path, n), 50 + 10 * static_cast<double>(k % c.points.size()))
                << "point " << k;
        }
        EXPECT_EQ(objcheck::Real("path_get_length", {Num(path)}), objcheck::Real("path_get_length", {Num(fresh)}));
        for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
            EXPECT_EQ(Get("path_get_x", path, t), Get("path_get_x", fresh, t)) << "at " << t;
            EXPECT_EQ(Get("path_get_y", path, t), Get("path_get_y", fresh, t)) << "at " << t;
            EXPECT_EQ(Get("path_get_speed", path, t), Get("path_get_speed", fresh, t)) << "at " << t;
        }
    }
    // An empty path appended to itself stays empty.
    const double empty = objcheck::Real("path_add", {});
    objcheck::Real("path_append", {Num(empty), Num(empty)});
    EXPECT_EQ(objcheck::Real("path_get_number", {Num(empty)}), 0);
    EXPECT_EQ(objcheck::Real("path_get_length", {Num(empty)}), 0);
}
