// Grid routes through the built-ins on many random grids, held against a
// search of the test's own: a route is found exactly when the goal's cell
// can be reached, runs through free cells only, never cuts a blocked corner,
// is as short as the shortest route (with or without diagonals), and leaves
// every cell as it was.
#include <cmath>
#include <cstdlib>
#include <deque>
#include <random>
#include <utility>
#include <vector>

#include "PathFollowTest.h"
#include "objects/MotionPlanning.h"

using testval::Num;

namespace {

struct Ck36MpGridSearch : pathfollow::PathFollowTest {
    void TearDown() override
    {
        MotionGrid_FreeAll();
        PathFollowTest::TearDown();
    }
};

struct Ck36MpGrid {
    int32_t left, top, cw, ch, cols, rows;
    std::vector<bool> blocked;  // column-major, as the engine keeps them
    bool Blocked(int32_t h, int32_t v) const { return blocked[size_t(v) + size_t(h) * size_t(rows)]; }
    bool Inside(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < cols && v < rows; }
    bool Free(int32_t h, int32_t v) const { return Inside(h, v) && !Blocked(h, v); }
    // The cell of a coordinate by floor (a place before the first cell is outside).
    static int32_t CellOf(int32_t c, int32_t origin, int32_t size)
    {
        return static_cast<int32_t>(std::floor((double(c) - origin) / size));
    }
    // Straight steps from (sh, sv) to (gh, gv); -1 when there is no route.
    int32_t Distance(int32_t sh, int32_t sv, int32_t gh, int32_t gv, bool diag = false) const
    {
        std::vector<int32_t> d(blocked.size(), -1);
        std::deque<std::pair<int32_t, int32_t>> q{{sh, sv}};
        d[size_t(sv) + size_t(sh) * rows] = 0;
        while (!q.empty()) {
            auto [h, v] = q.front();
            q.pop_front();
            const int32_t n = d[size_t(v) + size_t(h) * rows];
            if (h == gh && v == gv) return n;
            const int32_t steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
            for (int k = 0; k < (diag ? 8 : 4); ++k) {
                const int32_t nh = h + steps[k][0], nv = v + steps[k][1];
                if (!Free(nh, nv) || d[size_t(nv) + size_t(nh) * rows] >= 0) continue;
                if (k >= 4 && !(Free(nh, v) && Free(h, nv))) continue;
                d[size_t(nv) + size_t(nh) * rows] = n + 1;
                q.emplace_back(nh, nv);
            }
        }
        return -1;
    }
};

}  // namespace

// 400 random grids of odd cell sizes, some left and top below 0, with ends
// inside, outside and on blocked cells, each routed with and without
// diagonals.
TEST_F(Ck36MpGridSearch, RoutesAgreeWithAPlainSearchOnRandomGrids)
{
    std::mt19937 rng(3634);
    auto pick = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const double path = objcheck::Real("path_add", {});
    int routes = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        Ck36MpGrid g{pick(-30, 30), pick(-30, 30), pick(1, 9), pick(1, 9), pick(1, 8), pick(1, 8), {}};
        g.blocked.assign(size_t(g.cols) * g.rows, false);
        const double id =
            objcheck::Real("mp_grid_create", {Num(g.left), Num(g.top), Num(g.cols), Num(g.rows), Num(g.cw), Num(g.ch)});
        ASSERT_GE(id, 0);
        const int density = pick(0, 45);
        for (int32_t h = 0; h < g.cols; ++h)
            for (int32_t v = 0; v < g.rows; ++v)
                if (pick(0, 99) < density) {
                    g.blocked[size_t(v) + size_t(h) * g.rows] = true;
                    objcheck::Real("mp_grid_add_cell", {Num(id), Num(h), Num(v)});
                }
        // Mostly inside the grid; one end in five anywhere up to a cell and
        // two pixels beyond it.
        const auto coordinate = [&](int32_t origin, int32_t size, int32_t count) {
            if (pick(0, 4) == 0) return pick(origin - size - 2, origin + size * count + 2);
            return pick(origin, origin + size * count - 1);
        };
        const int32_t xs = coordinate(g.left, g.cw, g.cols), ys = coordinate(g.top, g.ch, g.rows);
        const int32_t xg = coordinate(g.left, g.cw, g.cols), yg = coordinate(g.top, g.ch, g.rows);
        const int32_t sh = Ck36MpGrid::CellOf(xs, g.left, g.cw), sv = Ck36MpGrid::CellOf(ys, g.top, g.ch);
        const int32_t gh = Ck36MpGrid::CellOf(xg, g.left, g.cw), gv = Ck36MpGrid::CellOf(yg, g.top, g.ch);
        const bool ends = g.Free(sh, sv) && g.Free(gh, gv);
        const int32_t shortest = ends ? g.Distance(sh, sv, gh, gv) : -1;
        for (const bool diag : {false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " diag " << diag << " grid " << g.cols << "x"
                                            << g.rows << " from " << xs << "," << ys << " to " << xg << "," << yg);
            // A marker route that a refused search keeps.
            objcheck::Real("path_clear_points", {Num(path)});
            objcheck::Real("path_add_point", {Num(path), Num(-999), Num(-999), Num(100)});
            const double found = objcheck::Real(
                "mp_grid_path", {Num(id), Num(path), Num(xs), Num(ys), Num(xg), Num(yg), Num(diag ? 1 : 0)});
            ASSERT_EQ(found, shortest >= 0 ? 1.0 : 0.0);
            for (int32_t h = 0; h < g.cols; ++h)
                for (int32_t v = 0; v < g.rows; ++v)
                    ASSERT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(h), Num(v)}), g.Blocked(h, v) ? -1 : 0);
            const int n = static_cast<int>(objcheck::Real("path_get_number", {Num(path)}));
            (shortest < 0 ? refused : routes) += 1;
            if (shortest < 0) {
                ASSERT_EQ(n, 1);
                continue;
            }
            ASSERT_EQ(objcheck::Real("path_get_point_x", {Num(path), Num(0)}), xs);
            ASSERT_EQ(objcheck::Real("path_get_point_y", {Num(path), Num(0)}), ys);
            ASSERT_EQ(objcheck::Real("path_get_point_x", {Num(path), Num(n - 1)}), xg);
            ASSERT_EQ(objcheck::Real("path_get_point_y", {Num(path), Num(n - 1)}), yg);
            // The cells of the route: the start's, every centre's, the goal's.
            std::vector<std::pair<int32_t, int32_t>> cells{{sh, sv}};
            for (int k = 1; k < n - 1; ++k) {
                const double px = objcheck::Real("path_get_point_x", {Num(path), Num(k)});
                const double py = objcheck::Real("path_get_point_y", {Num(path), Num(k)});
                const double fh = (px - g.left - g.cw * 0.5) / g.cw, fv = (py - g.top - g.ch * 0.5) / g.ch;
                ASSERT_EQ(fh, std::floor(fh)) << "point " << k << " is no cell centre";
                ASSERT_EQ(fv, std::floor(fv)) << "point " << k << " is no cell centre";
                cells.emplace_back(static_cast<int32_t>(fh), static_cast<int32_t>(fv));
            }
            cells.emplace_back(gh, gv);
            if (sh == gh && sv == gv) {
                ASSERT_EQ(n, 2);
                continue;
            }
            for (size_t k = 1; k < cells.size(); ++k) {
                const auto [ah, av] = cells[k - 1];
                const auto [bh, bv] = cells[k];
                ASSERT_TRUE(g.Free(bh, bv)) << "cell " << bh << "," << bv;
                const int32_t dh = bh - ah, dv = bv - av;
                ASSERT_TRUE(std::abs(dh) <= 1 && std::abs(dv) <= 1 && (dh != 0 || dv != 0)) << "step " << k;
                if (dh != 0 && dv != 0) {
                    ASSERT_TRUE(diag) << "a diagonal without diagonals, step " << k;
                    ASSERT_TRUE(g.Free(ah + dh, av) && g.Free(ah, av + dv)) << "a cut corner, step " << k;
                }
            }
            const int32_t steps = static_cast<int32_t>(cells.size()) - 1;
            if (!diag) {
                EXPECT_EQ(steps, shortest);
            } else {
                EXPECT_LE(steps, shortest);
                EXPECT_EQ(steps, g.Distance(sh, sv, gh, gv, true));
            }
        }
        objcheck::Real("mp_grid_destroy", {Num(id)});
    }
    EXPECT_GT(routes, 300);
    EXPECT_GT(refused, 100);
}

// From the middle of an open grid of 1101 x 1101 one-pixel cells the
// diagonal search front grows past the search queue's first 4096 cells; the
// route to each corner still takes the 550 diagonal steps, every cell is
// free again after it, and a second search reuses the grown queue.
TEST_F(Ck36MpGridSearch, ASearchFrontLargerThanTheFirstQueue)
{
    const double id = objcheck::Real("mp_grid_create", {Num(0), Num(0), Num(1101), Num(1101), Num(1), Num(1)});
    ASSERT_GE(id, 0);
    const double path = objcheck::Real("path_add", {});
    for (const auto& [gx, gy] : {std::pair{0, 0}, std::pair{1100, 1100}, std::pair{1100, 0}}) {
        ASSERT_EQ(objcheck::Real("mp_grid_path", {Num(id), Num(path), Num(550), Num(550), Num(gx), Num(gy), Num(1)}),
                  1.0);
        const int n = static_cast<int>(objcheck::Real("path_get_number", {Num(path)}));
        ASSERT_EQ(n, 551);
        for (int k = 1; k < n - 1; ++k) {
            const int sx = gx > 550 ? 1 : -1, sy = gy > 550 ? 1 : -1;
            ASSERT_EQ(objcheck::Real("path_get_point_x", {Num(path), Num(k)}), 550 + sx * k + 0.5) << k;
            ASSERT_EQ(objcheck::Real("path_get_point_y", {Num(path), Num(k)}), 550 + sy * k + 0.5) << k;
        }
    }
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(550), Num(550)}), 0);
    EXPECT_EQ(objcheck::Real("mp_grid_get_cell", {Num(id), Num(1000), Num(3)}), 0);
}
