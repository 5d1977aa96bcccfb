// Point edits through the built-ins at indices outside a path's points, on
// straight and smooth, open and closed paths of none to three points: they
// change nothing (points, length, places along it), reads there give the
// fixed point (0, 0, 1), and the edits at the last valid indices still act.
#include <cmath>
#include <limits>
#include <vector>

#include "PathFollowTest.h"

using testval::Num;

namespace Ck38Path {

struct Ck38Path_PointIndices : pathfollow::PathFollowTest {
    static double R(const char* name, std::initializer_list<RValue> args) { return objcheck::Real(name, args); }
    // Everything a script can read of a path: its points and its places.
    static std::vector<double> Snapshot(double path)
    {
        std::vector<double> s = {R("path_get_number", {Num(path)}), R("path_get_length", {Num(path)})};
        for (int32_t k = 0; k < R("path_get_number", {Num(path)}); ++k)
            for (const char* get : {"path_get_point_x", "path_get_point_y", "path_get_point_speed"})
                s.push_back(R(get, {Num(path), Num(k)}));
        for (double t : {-1.0, 0.0, 0.3, 0.5, 1.0, 2.0})
            for (const char* get : {"path_get_x", "path_get_y", "path_get_speed"})
                s.push_back(R(get, {Num(path), Num(t)}));
        return s;
    }
};

}  // namespace Ck38Path

using namespace Ck38Path;

TEST_F(Ck38Path_PointIndices, EditsOutsideThePointsChangeNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double points[3][2] = {{10, 20}, {60, 20}, {60, 80}};
    for (int32_t kind : {0, 1})
        for (int32_t closed : {0, 1})
            for (int32_t n = 0; n <= 3; ++n) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " closed " << closed << " points " << n);
                const double path = R("path_add", {});
                R("path_set_kind", {Num(path), Num(kind)});
                R("path_set_closed", {Num(path), Num(closed)});
                for (int32_t k = 0; k < n; ++k)
                    R("path_add_point", {Num(path), Num(points[k][0]), Num(points[k][1]), Num(50 + 25 * k)});
                const std::vector<double> before = Snapshot(path);
                // +inf and 1e20 saturate to -1 as 32-bit indices; the 32-bit ends stay as they are.
                for (double at : {-1.0, static_cast<double>(n) + 1, 2147483647.0, -2147483648.0, inf, 1e20})
                    R("path_insert_point", {Num(path), Num(at), Num(1), Num(2), Num(3)});
                for (double at : {-1.0, static_cast<double>(n), static_cast<double>(n) + 1, 2147483647.0, inf}) {
                    R("path_change_point", {Num(path), Num(at), Num(1), Num(2), Num(3)});
                    R("path_delete_point", {Num(path), Num(at)});
                    EXPECT_EQ(R("path_get_point_x", {Num(path), Num(at)}), 0) << "at " << at;
                    EXPECT_EQ(R("path_get_point_y", {Num(path), Num(at)}), 0) << "at " << at;
                    EXPECT_EQ(R("path_get_point_speed", {Num(path), Num(at)}), 1) << "at " << at;
                }
                EXPECT_EQ(Snapshot(path), before);

                // At the bounds: insert at the count appends, change and delete
                // reach the last point.
                R("path_insert_point", {Num(path), Num(n), Num(5), Num(7), Num(100)});
                EXPECT_EQ(R("path_get_number", {Num(path)}), n + 1);
                EXPECT_EQ(R("path_get_point_x", {Num(path), Num(n)}), 5);
                R("path_change_point", {Num(path), Num(n), Num(9), Num(7), Num(100)});
                EXPECT_EQ(R("path_get_point_x", {Num(path), Num(n)}), 9);
                R("path_delete_point", {Num(path), Num(n)});
                EXPECT_EQ(Snapshot(path), before);
            }
}
