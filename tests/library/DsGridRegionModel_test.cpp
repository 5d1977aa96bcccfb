// The grid's rectangle, disc and grid-to-grid operations against a plain
// model, over random grids and corners: swapped corners, corners left of and
// above the grid, corners past its far side, destinations hanging off any
// edge, a source rectangle moved within its own grid (which must read every
// cell before it is overwritten), and disc centres and radii that are
// negative, NaN or infinite.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

// Each test gets a fresh fixture, so both draw from seed 2024 and a failing trial comes back the
// same on the next run.
struct Check24Ds_GridModel : QuietDsTest {
    uint32_t seed = 2024;
    int Rand(int lo, int hi)
    {
        // Unsigned arithmetic wraps without undefined behaviour. The low bits of such a generator
        // repeat after a few steps, so the result is taken from bit 8 upward. Rand(-3, 8) spans 12
        // values: a remainder of 0 gives -3 and one of 11 gives 8.
        seed = seed * 1103515245u + 12345u;
        return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    }
};

// A grid of small whole numbers, both in the engine and as a vector.
V Check24Ds_GridModel_Fill(Check24Ds_GridModel& t, int w, int h, std::vector<double>* cells)
{
    // Cells are drawn from 1 to 9 and never 0, so multiplying one by 2 or 3 always changes it.
    V g = Call("ds_grid_create", {V(w), V(h)});
    // The model lies row by row at x + y * w: in a grid 3 wide, cell (2, 1) is element 5.
    cells->assign(static_cast<size_t>(w * h), 0.0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            const double v = t.Rand(1, 9);
            (*cells)[static_cast<size_t>(x + y * w)] = v;
            Call("ds_grid_set", {g, V(x), V(y), V(v)});
        }
    return g;
}

// The numbers follow the order of the name arrays in both tests: 0 sets, 1 adds, 2 multiplies.
// Reordering an array means changing this too.
double Check24Ds_GridModel_Apply(int op, double cell, double value)
{
    return op == 0 ? value : op == 1 ? cell + value : cell * value;
}

// The first cell where the grid differs from the model, or "".
std::string Check24Ds_GridModel_Diff(const V& g, int w, int h, const std::vector<double>& want)
{
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // Small whole numbers and their sums and products are exact in a double, so the
            // comparison needs no tolerance.
            const double got = Call("ds_grid_get", {g, V(x), V(y)}).Num();
            if (got != want[static_cast<size_t>(x + y * w)])
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(got) +
                       ", not " + std::to_string(want[static_cast<size_t>(x + y * w)]);
        }
    return "";
}

}  // namespace

TEST_F(Check24Ds_GridModel, GridRegionsMatchACopyOfTheSourceRectangle)
{
    const char* ops[] = {"ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region"};
    for (int trial = 0; trial < 1500; ++trial) {
        const int w = Rand(1, 6), h = Rand(1, 6);
        // One trial in three moves a rectangle within a single grid; then s is the same handle as
        // d.
        const bool same = Rand(0, 2) == 0;
        const int sw = same ? w : Rand(1, 6), sh = same ? h : Rand(1, 6);
        std::vector<double> dst, src;
        V d = Check24Ds_GridModel_Fill(*this, w, h, &dst);
        V s = same ? d : Check24Ds_GridModel_Fill(*this, sw, sh, &src);
        // This copy is taken before anything changes. The model reads only from src and writes
        // only to want, so overlapping cells keep their old values as sources.
        if (same) src = dst;
        const int op = Rand(0, 2);
        const int x1 = Rand(-3, 8), y1 = Rand(-3, 8), x2 = Rand(-3, 8), y2 = Rand(-3, 8);
        const int xpos = Rand(-4, 8), ypos = Rand(-4, 8);
        // The clipped source rectangle lands with its first column and row at
        // (xpos, ypos); what falls outside the destination is dropped.
        const int lx = std::max(std::min(x1, x2), 0), hx = std::min(std::max(x1, x2), sw - 1);
        // Corners 4 and -2 over 3 rows give 0 to 2. Corners -3 and -1 give 0 to -1, so the loop
        // below does not run.
        const int ly = std::max(std::min(y1, y2), 0), hy = std::min(std::max(y1, y2), sh - 1);
        std::vector<double> want = dst;
        for (int x = lx; x <= hx; ++x)
            for (int y = ly; y <= hy; ++y) {
                // The offset counts from the clipped corner, not the given one: with corners -2
                // and 1 and xpos 3, source column 0 lands in column 3, not 5.
                const int tx = xpos + x - lx, ty = ypos + y - ly;
                if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                double& c = want[static_cast<size_t>(tx + ty * w)];
                c = Check24Ds_GridModel_Apply(op, c, src[static_cast<size_t>(x + y * sw)]);
            }
        Call(ops[op], {d, s, V(x1), V(y1), V(x2), V(y2), V(xpos), V(ypos)});
        const std::string diff = Check24Ds_GridModel_Diff(d, w, h, want);
        ASSERT_EQ(diff, "") << ops[op] << " " << w << "x" << h << " from " << sw << "x" << sh << (same ? " (same)" : "")
                            << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") at " << xpos << "," << ypos;
        // Frees whatever the trial made, whether that was one grid or two.
        DS_FreeAll();
    }
}

TEST_F(Check24Ds_GridModel, RegionsAndDiscsTouchExactlyTheirCells)
{
    const char* regionOps[] = {"ds_grid_set_region", "ds_grid_add_region", "ds_grid_multiply_region"};
    const char* discOps[] = {"ds_grid_set_disk", "ds_grid_add_disk", "ds_grid_multiply_disk"};
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    // The lowest value is written as a difference because 2147483648 does not fit an int.
    const int32_t huge = 2147483647, lowest = -2147483647 - 1;
    for (int trial = 0; trial < 1500; ++trial) {
        const int w = Rand(1, 6), h = Rand(1, 6), op = Rand(0, 2);
        std::vector<double> cells;
        V g = Check24Ds_GridModel_Fill(*this, w, h, &cells);
        std::vector<double> want = cells;
        // Neither 0 nor 1, so a cell added to or multiplied twice shows: 4 doubled twice is 16,
        // not 8.
        const double value = Rand(2, 3);
        if (trial % 2 == 0) {
            // About a third of the corners are extremes. Between lowest and huge even the width x2
            // - x1 overflows 32 bits.
            auto corner = [&](int limit) {
                switch (Rand(0, 5)) {
                case 0: return huge;
                case 1: return lowest;
                default: return Rand(-3, limit + 2);
                }
            };
            const int32_t x1 = corner(w), y1 = corner(h), x2 = corner(w), y2 = corner(h);
            // The model walks the grid's cells and asks whether each is inside, so it needs no
            // clipping and no arithmetic on the corners.
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y)
                    if (x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) &&
                        y <= std::max(y1, y2)) {
                        double& c = want[static_cast<size_t>(x + y * w)];
                        c = Check24Ds_GridModel_Apply(op, c, value);
                    }
            Call(regionOps[op], {g, V(x1), V(y1), V(x2), V(y2), V(value)});
            const std::string diff = Check24Ds_GridModel_Diff(g, w, h, want);
            ASSERT_EQ(diff, "") << regionOps[op] << " " << w << "x" << h << " (" << x1 << "," << y1 << ")-(" << x2
                                << "," << y2 << ")";
        } else {
            // Finite numbers are quarters, which a double holds exactly, so a cell right on the
            // rim is decided without rounding.
            auto number = [&](int limit) {
                switch (Rand(0, 7)) {
                case 0: return nan;
                case 1: return inf;
                case 2: return -inf;
                default: return Rand(-4 * 4, (limit + 2) * 4) / 4.0;
                }
            };
            const double xm = number(w), ym = number(h);
            // An infinite radius about an infinite centre bounds nothing.
            double r = number(3);
            if (std::isinf(r) && (std::isinf(xm) || std::isinf(ym))) r = 1.5;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < h; ++y) {
                    const double dx = x - xm, dy = y - ym;
                    // The box matters for negative radii, because r * r loses the sign. About (1,
                    // 1), r = -1 leaves columns from 2 to 0, so nothing is touched, but r = -0.75
                    // leaves 1 to 1 and touches cell (1, 1). With a NaN the comparisons fail and
                    // no cell is touched.
                    if (std::floor(xm - r) <= x && x <= std::ceil(xm + r) && std::floor(ym - r) <= y &&
                        y <= std::ceil(ym + r) && dx * dx + dy * dy <= r * r) {
                        double& c = want[static_cast<size_t>(x + y * w)];
                        c = Check24Ds_GridModel_Apply(op, c, value);
                    }
                }
            Call(discOps[op], {g, V(xm), V(ym), V(r), V(value)});
            const std::string diff = Check24Ds_GridModel_Diff(g, w, h, want);
            ASSERT_EQ(diff, "") << discOps[op] << " " << w << "x" << h << " centre " << xm << "," << ym << " r " << r;
        }
        DS_FreeAll();
    }
}
