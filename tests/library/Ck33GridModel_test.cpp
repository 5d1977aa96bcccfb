// Grids of mixed strings and numbers against a plain model over long random
// runs: single cells, rectangles, discs and grid rectangles (also within one
// grid) with each cell operation, resizes, copies and clears, and the
// reductions, searches and sorts over what they hold. Strings join on an add,
// replace a number on an add and stop a multiply; the extremes and searches
// order a number and a text as the value comparison does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

// Runs 6000 random steps over three grids, each step calling built-ins by name and doing the same
// to the Ck33GridModel at the same index. Ck33GridApply holds the rules for one cell, while
// Ck33GridRegion and Ck33GridDisc decide which cells a call covers and hand them to a visitor,
// which changes them or feeds a Ck33GridSummary. Every step starts from what the earlier ones
// left, so Ck33GridDiff compares all three grids after each, and the first difference ends the
// test.
struct Ck33GridModelTest : QuietDsTest {};

// The flag tells which of n and s holds the value. The default is the number 0, which is what the
// model expects in a new cell.
struct Ck33GridCell {
    bool text = false;
    double n = 0;
    std::string s;
};

struct Ck33GridModel {
    int w = 0, h = 0;
    std::vector<Ck33GridCell> cells;
    // Row by row: with w = 3, cell (2,1) is element 5. Nothing is checked, so callers clip first.
    Ck33GridCell& At(int x, int y) { return cells[static_cast<size_t>(x + y * w)]; }
    // Keeps the cells that both sizes share and fills the rest with 0. The copy goes through a
    // fresh model because the element of a cell depends on the width: at w = 3 cell (0,1) is
    // element 3, at w = 5 it is element 5.
    void Resize(int nw, int nh)
    {
        Ck33GridModel fresh;
        fresh.w = nw;
        fresh.h = nh;
        fresh.cells.assign(static_cast<size_t>(nw * nh), Ck33GridCell{});
        for (int x = 0; x < std::min(nw, w); ++x)
            for (int y = 0; y < std::min(nh, h); ++y) fresh.At(x, y) = At(x, y);
        *this = fresh;
    }
};

// Cell operations 1 set, 2 add, 3 multiply.
void Ck33GridApply(int op, Ck33GridCell& cell, const Ck33GridCell& v)
{
    // A set replaces the cell, and so does an add between a text and a number, in either
    // direction.
    if (op == 1 || (op == 2 && cell.text != v.text)) {
        cell = v;
    } else if (op == 2 && cell.text) {
        // The kinds are equal by now, so v is a text too.
        cell.s += v.s;
    } else if (!cell.text && !v.text) {
        // A multiply with a text on either side gets past all branches and leaves the cell as it
        // was.
        cell.n = op == 2 ? cell.n + v.n : cell.n * v.n;
    }
}

// The value comparison for numbers and texts that hold no number.
int Ck33GridCompare(const Ck33GridCell& a, const Ck33GridCell& b)
{
    // A text and a number give 1 whichever comes first, so the order of the arguments matters to
    // callers. Ck33GridSummary passes the extreme so far as the first one.
    if (a.text != b.text) return 1;
    if (a.text) {
        const int c = strcmp(a.s.c_str(), b.s.c_str());
        return c == 0 ? 0 : (c < 0 ? -1 : 1);
    }
    const double d = a.n - b.n;
    // Numbers within 1e-8 of each other count as equal.
    return std::fabs(d) <= 1e-8 ? 0 : (d < 0 ? -1 : 1);
}

V Ck33GridValue(const Ck33GridCell& c) { return c.text ? V(c.s.c_str()) : V(c.n); }

std::string Ck33GridText(const V& v)
{
    // The quotes keep a text apart from a number that prints alike.
    return v.Kind() == VALUE_STRING ? "'" + v.Text() + "'" : std::to_string(v.Num());
}

std::string Ck33GridText(const Ck33GridCell& c) { return c.text ? "'" + c.s + "'" : std::to_string(c.n); }

// The first cell where the grid differs from the model, or "".
std::string Ck33GridDiff(const V& g, Ck33GridModel& m)
{
    // The size comes first, since the cells below are looked up by the model's own width and
    // height.
    if (Call("ds_grid_width", {g}).Num() != m.w || Call("ds_grid_height", {g}).Num() != m.h) return "size";
    for (int x = 0; x < m.w; ++x)
        for (int y = 0; y < m.h; ++y) {
            const V got = Call("ds_grid_get", {g, V(x), V(y)});
            const Ck33GridCell& want = m.At(x, y);
            // The kind has to match as well as the value, and numbers are compared exactly,
            // without the tolerance of Ck33GridCompare.
            const bool same = want.text ? got.Kind() == VALUE_STRING && got.Text() == want.s
                                        : got.Kind() == VALUE_NUMBER && got.Num() == want.n;
            if (!same)
                return "cell " + std::to_string(x) + "," + std::to_string(y) + " is " + Ck33GridText(got) + ", not " +
                       Ck33GridText(want);
        }
    return "";
}

// Visits the model's cells of a rectangle or a disc (x outer, y inner).
template <typename F>
void Ck33GridRegion(Ck33GridModel& m, int x1, int y1, int x2, int y2, F&& f)
{
    // The corners may come in any order and lie outside. With a width of 3, x1 = 4 and x2 = -2
    // visit columns 0 to 2; a rectangle wholly outside, or an empty grid, visits nothing.
    for (int x = std::max(0, std::min(x1, x2)); x <= std::min(m.w - 1, std::max(x1, x2)); ++x)
        for (int y = std::max(0, std::min(y1, y2)); y <= std::min(m.h - 1, std::max(y1, y2)); ++y) f(x, y, m.At(x, y));
}

// The rim belongs to the disc. The bounding box only matters for a negative radius, whose square
// is positive again: with xm = 0.5 and r = -0.5 the columns would have to be at least 1 and at
// most 0, so none is visited, though column 0 is within 0.5 of the centre.
template <typename F>
void Ck33GridDisc(Ck33GridModel& m, double xm, double ym, double r, F&& f)
{
    for (int x = 0; x < m.w; ++x)
        for (int y = 0; y < m.h; ++y)
            if (x >= std::floor(xm - r) && x <= std::ceil(xm + r) && y >= std::floor(ym - r) &&
                y <= std::ceil(ym + r) && (x - xm) * (x - xm) + (y - ym) * (y - ym) <= r * r)
                f(x, y, m.At(x, y));
}

// What the reductions and searches of a set of visited cells give.
struct Ck33GridSummary {
    double sum = 0;
    int numbers = 0;
    // These point into the visited model, so they hold only until that model is resized or
    // assigned. Null means that no cell was visited.
    const Ck33GridCell* max = nullptr;
    const Ck33GridCell* min = nullptr;
    // The position of the first match, or -1 for none, which is also what the value searches are
    // expected to return.
    int foundX = -1, foundY = -1;
    const Ck33GridCell* probe;
    explicit Ck33GridSummary(const Ck33GridCell* p) : probe(p) {}
    void operator()(int x, int y, const Ck33GridCell& c)
    {
        // Texts count neither in the sum nor in the divisor of the mean.
        if (!c.text) {
            sum += c.n;
            ++numbers;
        }
        if (max == nullptr) {
            max = min = &c;
        } else {
            // Across kinds the comparison gives 1, so the maximum stays and the minimum is
            // replaced. For the cells 2, 'a', 3 the maximum goes 2, 2, 3 and the minimum 2, 'a',
            // 3.
            if (Ck33GridCompare(*max, c) < 0) max = &c;
            if (Ck33GridCompare(*min, c) > 0) min = &c;
        }
        // Only the first match is kept, so the result depends on the visiting order, columns
        // outside and rows inside.
        if (foundX < 0 && Ck33GridCompare(c, *probe) == 0) {
            foundX = x;
            foundY = y;
        }
    }
    double Mean() const { return numbers ? sum / numbers : 0; }
};

std::string Ck33GridExtreme(const V& got, const Ck33GridCell* want)
{
    // With no cell visited the built-in has to return undefined. An empty string means agreement,
    // so a failed check prints both values.
    if (want == nullptr) return got.IsUndefined() ? "" : "not undefined";
    return Ck33GridText(got) == Ck33GridText(*want) ? "" : Ck33GridText(got) + ", not " + Ck33GridText(*want);
}

}  // namespace

TEST_F(Ck33GridModelTest, MixedCellsFollowTheModelThroughEveryOperation)
{
    // The seed is fixed, so a failing step can be reached again by running the test again.
    std::mt19937 rng(33);
    // Both ends are included: rand(0, 2) gives 0, 1 or 2.
    auto rand = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    auto value = [&] {
        Ck33GridCell c;
        // One value in three is a text of a single letter from a to c; few letters and small whole
        // numbers make matches in the searches likely.
        if (rand(0, 2) == 0) {
            c.text = true;
            c.s = std::string(1, static_cast<char>('a' + rand(0, 2)));
        } else {
            c.n = rand(-3, 5);
        }
        return c;
    };
    std::vector<V> grids;
    std::vector<Ck33GridModel> models(3);
    for (Ck33GridModel& m : models) {
        m.Resize(rand(1, 5), rand(1, 5));
        grids.push_back(Call("ds_grid_create", {V(m.w), V(m.h)}));
    }
    const char* opNames[] = {"", "set", "add", "multiply"};
    for (int step = 0; step < 6000; ++step) {
        // Forms 0 to 3 change cells with the drawn operation, 4 to 6 resize, copy and clear, 7 and
        // 8 only read, and 9 sorts.
        const int gi = rand(0, 2), op = rand(1, 3), form = rand(0, 9);
        const V& g = grids[static_cast<size_t>(gi)];
        Ck33GridModel& m = models[static_cast<size_t>(gi)];
        const Ck33GridCell v = value();
        const std::string opName = opNames[op];
        std::string what;
        auto apply = [&](int, int, Ck33GridCell& c) { Ck33GridApply(op, c, v); };
        if (form == 0) {
            // Reaches one cell past each side; a write out there must change nothing, so the model
            // skips it.
            const int x = rand(-1, m.w), y = rand(-1, m.h);
            what = "ds_grid_" + opName;
            Call(what.c_str(), {g, V(x), V(y), Ck33GridValue(v)});
            if (x >= 0 && y >= 0 && x < m.w && y < m.h) Ck33GridApply(op, m.At(x, y), v);
        } else if (form == 1) {
            const int x1 = rand(-2, 6), y1 = rand(-2, 6), x2 = rand(-2, 6), y2 = rand(-2, 6);
            what = "ds_grid_" + opName + "_region";
            Call(what.c_str(), {g, V(x1), V(y1), V(x2), V(y2), Ck33GridValue(v)});
            Ck33GridRegion(m, x1, y1, x2, y2, apply);
        } else if (form == 2) {
            // Quarters are exact in a double, so cells right on the rim are decided without
            // rounding. The radius runs from -0.5 to 3.
            const double xm = rand(-4, 24) / 4.0, ym = rand(-4, 24) / 4.0, r = rand(-2, 12) / 4.0;
            what = "ds_grid_" + opName + "_disk";
            Call(what.c_str(), {g, V(xm), V(ym), V(r), Ck33GridValue(v)});
            Ck33GridDisc(m, xm, ym, r, apply);
        } else if (form == 3) {
            // The source as it was before the call, also when it is the destination.
            const int si = rand(0, 2);
            Ck33GridModel src = models[static_cast<size_t>(si)];
            // Near the rectangle's own corner: a rectangle moved within its
            // grid mostly overlaps itself.
            const int x1 = rand(-1, 5), y1 = rand(-1, 5), x2 = rand(-1, 5), y2 = rand(-1, 5);
            const int xpos = std::max(std::min(x1, x2), 0) + rand(-2, 2);
            const int ypos = std::max(std::min(y1, y2), 0) + rand(-2, 2);
            what = "ds_grid_" + opName + "_grid_region";
            Call(what.c_str(), {g, grids[static_cast<size_t>(si)], V(x1), V(y1), V(x2), V(y2), V(xpos), V(ypos)});
            // Offsets count from the clipped corner, not the given one: with x1 = -1, x2 = 2 and
            // xpos = 1, source column 0 lands in column 1. Cells that land outside the destination
            // are dropped.
            const int lx = std::max(std::min(x1, x2), 0), ly = std::max(std::min(y1, y2), 0);
            Ck33GridRegion(src, x1, y1, x2, y2, [&](int x, int y, const Ck33GridCell& c) {
                const int tx = xpos + x - lx, ty = ypos + y - ly;
                if (tx >= 0 && ty >= 0 && tx < m.w && ty < m.h) Ck33GridApply(op, m.At(tx, ty), c);
            });
        } else if (form == 4) {
            // Either side may become 0, so later steps also run on empty grids until a resize or a
            // copy gives them cells again.
            const int w = rand(0, 5), h = rand(0, 5);
            what = "ds_grid_resize";
            Call(what.c_str(), {g, V(w), V(h)});
            m.Resize(w, h);
        } else if (form == 5) {
            const int si = rand(0, 2);
            what = "ds_grid_copy";
            Call(what.c_str(), {g, grids[static_cast<size_t>(si)]});
            m = models[static_cast<size_t>(si)];
        } else if (form == 6) {
            what = "ds_grid_clear";
            Call(what.c_str(), {g, Ck33GridValue(v)});
            for (Ck33GridCell& c : m.cells) c = v;
        } else if (form == 7) {
            const int x1 = rand(-2, 6), y1 = rand(-2, 6), x2 = rand(-2, 6), y2 = rand(-2, 6);
            what = "region reductions";
            // v is the value searched for here, not one to be written.
            Ck33GridSummary want(&v);
            Ck33GridRegion(m, x1, y1, x2, y2, [&](int x, int y, Ck33GridCell& c) { want(x, y, c); });
            const std::vector<V> area{g, V(x1), V(y1), V(x2), V(y2)};
            std::vector<V> search = area;
            search.push_back(Ck33GridValue(v));
            ASSERT_EQ(Call("ds_grid_get_mean", area).Num(), want.Mean()) << step;
            ASSERT_EQ(Ck33GridExtreme(Call("ds_grid_get_max", area), want.max), "") << step;
            ASSERT_EQ(Ck33GridExtreme(Call("ds_grid_get_min", area), want.min), "") << step;
            ASSERT_EQ(Call("ds_grid_value_exists", search).Num(), want.foundX >= 0 ? 1 : 0) << step;
            ASSERT_EQ(Call("ds_grid_value_x", search).Num(), want.foundX) << step;
            ASSERT_EQ(Call("ds_grid_value_y", search).Num(), want.foundY) << step;
        } else if (form == 8) {
            const double xm = rand(-4, 24) / 4.0, ym = rand(-4, 24) / 4.0, r = rand(-2, 12) / 4.0;
            what = "disc reductions";
            Ck33GridSummary want(&v);
            Ck33GridDisc(m, xm, ym, r, [&](int x, int y, Ck33GridCell& c) { want(x, y, c); });
            const std::vector<V> disc{g, V(xm), V(ym), V(r)};
            std::vector<V> search = disc;
            search.push_back(Ck33GridValue(v));
            // Compared exactly, as the mean is; the model adds its cells column by column.
            ASSERT_EQ(Call("ds_grid_get_disk_sum", disc).Num(), want.sum) << step;
            ASSERT_EQ(Call("ds_grid_get_disk_mean", disc).Num(), want.Mean()) << step;
            ASSERT_EQ(Ck33GridExtreme(Call("ds_grid_get_disk_max", disc), want.max), "") << step;
            ASSERT_EQ(Ck33GridExtreme(Call("ds_grid_get_disk_min", disc), want.min), "") << step;
            ASSERT_EQ(Call("ds_grid_value_disk_exists", search).Num(), want.foundX >= 0 ? 1 : 0) << step;
            ASSERT_EQ(Call("ds_grid_value_disk_x", search).Num(), want.foundX) << step;
            ASSERT_EQ(Call("ds_grid_value_disk_y", search).Num(), want.foundY) << step;
        } else if (m.w > 0 && m.h > 0) {
            // Distinct numbers as keys, so that the order is defined.
            const int column = rand(0, m.w - 1);
            const bool ascending = rand(0, 1) == 1;
            what = "ds_grid_sort";
            for (int y = 0; y < m.h; ++y) {
                // 7919 leaves 62 when divided by the prime 97, so the at most five rows get
                // different keys: at step 0 they are 0, 62, 27, 89 and 54.
                const double key = (y * 7919 + step) % 97;
                Call("ds_grid_set", {g, V(column), V(y), V(key)});
                m.At(column, y) = Ck33GridCell{false, key, ""};
            }
            Call(what.c_str(), {g, V(column), V(ascending)});
            // Entry y will name the old row that moves to row y. With the keys of step 0 and an
            // ascending sort that is 0, 2, 4, 1, 3.
            std::vector<int> rows(static_cast<size_t>(m.h));
            for (int y = 0; y < m.h; ++y) rows[static_cast<size_t>(y)] = y;
            std::sort(rows.begin(), rows.end(), [&](int a, int b) {
                return ascending ? m.At(column, a).n < m.At(column, b).n : m.At(column, a).n > m.At(column, b).n;
            });
            // Whole rows move, not just the key column. They are written to a copy because m is
            // still being read.
            Ck33GridModel sorted = m;
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x) sorted.At(x, y) = m.At(x, rows[static_cast<size_t>(y)]);
            m = sorted;
        }
        // All grids are compared, not only the one drawn, so a change that reaches another grid
        // shows at the step that made it, as does a reduction that alters a cell.
        for (size_t i = 0; i < grids.size(); ++i)
            ASSERT_EQ(Ck33GridDiff(grids[i], models[i]), "")
                << "step " << step << " " << what << " on grid " << gi << ", grid " << i << " differs";
    }
}
