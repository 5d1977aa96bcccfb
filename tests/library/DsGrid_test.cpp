/*
 * Calls the grid built-ins by name on small grids with known cells and compares a picture of the
 * whole grid with the expected one, so a stray write beside the intended cells fails too. The
 * pictures are read from the pool's own cells rather than through ds_grid_get. What a call prints
 * is gathered by CaptureRelease, and what it raises by ReportOf. Later tests copy cells into a
 * motion planning grid, with a callback steered by file-level variables that disturbs the copy
 * halfway, and load CSV files from a temporary folder.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DsTestUtil.h"
#include "core/Struct.h"
#include "library/DsGrid.h"
#include "objects/MotionPlanning.h"
#include "platform/LoadSave.h"
#include "platform/Random.h"

using namespace ds_test;

namespace {

struct DsGridTest : DsTest {};

// The index goes to the slots unchecked, so the handle must name a live grid. The pointer is
// borrowed from the pool and must not be used after the grid is destroyed.
CDS_Grid* GridOf(const V& h)
{
    return g_DsGridPool.slots[h.Index()];
}

// Rows of cell texts: numbers as integers, strings quoted, undefined "u".
std::vector<std::string> Picture(const V& h)
{
    // A height of 0 or less gives no rows at all; a width of 0 gives one empty text per row.
    CDS_Grid* g = GridOf(h);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < g->m_height; ++y) {
        std::string row;
        for (int32_t x = 0; x < g->m_width; ++x) {
            const RValue* c = g->Cell(x, y);
            // No cell's text is empty, since even an empty string shows its two quotes, so an
            // empty row means the first cell.
            if (!row.empty()) row += ' ';
            // Every other kind is read as a double and cut to a whole number, so 1.5 would show as
            // 1.
            if (c->kind == VALUE_STRING) row += std::string("'") + RValue_GetText(c) + "'";
            else if (c->kind == VALUE_UNDEFINED) row += "u";
            else row += std::to_string(static_cast<long long>(c->val));
        }
        rows.push_back(row);
    }
    return rows;
}

// A grid whose cell (x, y) holds 10 * y + x.
V Numbered(int w, int h)
{
    // Cell (2, 1) holds 12. While the grid is at most 10 wide, each value names the one place it
    // came from.
    V g = Call("ds_grid_create", {V(w), V(h)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Call("ds_grid_set", {g, V(x), V(y), V(10 * y + x)});
    return g;
}

}  // namespace

TEST_F(DsGridTest, CellOperationsOnStringsAndNumbers)
{
    // Adding joins two strings and sums two numbers, but when the kinds differ the added value
    // replaces the cell: "a" plus 2 is 2, and 3 plus "x" is "x". Multiplying leaves the cell as it
    // was when either side is a string.
    struct {
        const char* op;
        V cell, value;
        std::string expected;  // text of a string result, else the number
    } cases[] = {
        {"ds_grid_add", V("a"), V("b"), "'ab'"},  {"ds_grid_add", V("a"), V(2), "2"},
        {"ds_grid_add", V(3), V(2), "5"},         {"ds_grid_add", V(3), V("x"), "'x'"},
        {"ds_grid_add", V(true), V(2), "3"},      {"ds_grid_multiply", V("a"), V(2), "'a'"},
        {"ds_grid_multiply", V(3), V("a"), "3"},  {"ds_grid_multiply", V(3), V(2), "6"},
        {"ds_grid_multiply", V::Int64(4), V(0.5), "2"},
    };
    for (auto& c : cases) {
        V g = Call("ds_grid_create", {V(1), V(1)});
        Call("ds_grid_set", {g, V(0), V(0), c.cell});
        Call(c.op, {g, V(0), V(0), c.value});
        EXPECT_EQ(Picture(g)[0], c.expected) << c.op;
        Call("ds_grid_destroy", {g});
    }
    // A joined text keeps at most 1,023 bytes.
    V g = Call("ds_grid_create", {V(1), V(1)});
    Call("ds_grid_set", {g, V(0), V(0), V(std::string(1000, 'a').c_str())});
    Call("ds_grid_add", {g, V(0), V(0), V(std::string(100, 'b').c_str())});
    // The joined text would be 1,100 bytes long; only the length is checked here.
    EXPECT_EQ(strlen(RValue_GetText(GridOf(g)->Cell(0, 0))), 1023u);
    // The pre and post forms.
    EXPECT_EQ(Call("ds_grid_set_pre", {g, V(0), V(0), V(4)}).Num(), 4);
    // The post form answers with the value it replaces, the 4 written just before, while the pre
    // form answered with the value it wrote. The read below shows that 5 did go in.
    EXPECT_EQ(Call("ds_grid_set_post", {g, V(0), V(0), V(5)}).Num(), 4);
    EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(0)}).Num(), 5);
}

TEST_F(DsGridTest, SingleCellsOutsideTheGridPrintAndChangeNothing)
{
    V g = Call("ds_grid_create", {V(3), V(2)});
    CaptureRelease release;
    Call("ds_grid_set", {g, V(3), V(0), V(1)});
    V got = Call("ds_grid_get", {g, V(3), V(0)});
    Call("ds_grid_add", {g, V(0), V(-1), V(1)});
    EXPECT_TRUE(got.IsUndefined());
    std::string line = "Grid " + std::to_string(g.Index()) + ", index out of bounds writing [3,0] - size is [3,2]\n";
    // The first line is expected twice because ds_grid_get reports its bad read in the same words
    // as a write. The third comes from the add at row -1.
    EXPECT_EQ(release.Text(), line + line + "Grid " + std::to_string(g.Index()) +
                                  ", index out of bounds writing [0,-1] - size is [3,2]\n");
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"0 0 0", "0 0 0"}));

    // Release mode: silent, and still nothing outside the cells is touched.
    DsGrid_SetReleaseMode(false);
    // A capture of its own, because the first one already holds three lines.
    CaptureRelease quiet;
    Call("ds_grid_set", {g, V(3), V(0), V(1)});
    Call("ds_grid_set", {g, V(-100), V(100000), V(1)});
    EXPECT_TRUE(Call("ds_grid_get", {g, V(7), V(7)}).IsUndefined());
    // The last cell of the grid must still be reachable, which a bound one too tight would
    // prevent.
    Call("ds_grid_set", {g, V(2), V(1), V(9)});
    EXPECT_EQ(Call("ds_grid_get", {g, V(2), V(1)}).Num(), 9);
    EXPECT_EQ(quiet.Text(), "");
    EXPECT_FALSE(g_DsChecks);
}

TEST_F(DsGridTest, RegionsClipAndDiscsSelectByDistance)
{
    // The corners come in reverse order and still select columns and rows 2 to 5.
    V g = Call("ds_grid_create", {V(7), V(7)});
    Call("ds_grid_set_region", {g, V(5), V(5), V(2), V(2), V(1)});
    // Clamping both corners to 0 would paint the first column with 9; a region with no cell in the
    // grid has to be dropped instead.
    Call("ds_grid_set_region", {g, V(-5), V(0), V(-1), V(6), V(9)});  // entirely left of 0
    Call("ds_grid_add_region", {g, V(6), V(0), V(100), V(0), V(3)});  // clipped to column 6
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"0 0 0 0 0 0 3", "0 0 0 0 0 0 0", "0 0 1 1 1 1 0", "0 0 1 1 1 1 0",
                                                    "0 0 1 1 1 1 0", "0 0 1 1 1 1 0", "0 0 0 0 0 0 0"}));

    V d = Call("ds_grid_create", {V(4), V(4)});
    // The four nearest cells lie about 0.707 from this centre, so a radius of 0 reaches none of
    // them.
    Call("ds_grid_set_disk", {d, V(1.5), V(1.5), V(0), V(7)});
    EXPECT_EQ(Call("ds_grid_get_sum", {d, V(0), V(0), V(3), V(3)}).Num(), 0);
    // The squared distance of those four cells is 0.25 + 0.25 = 0.5, within 0.75 squared, which is
    // 0.5625. The next nearest are at 2.5.
    Call("ds_grid_set_disk", {d, V(1.5), V(1.5), V(0.75), V(1)});
    EXPECT_EQ(Picture(d), (std::vector<std::string>{"0 0 0 0", "0 1 1 0", "0 1 1 0", "0 0 0 0"}));
    // The disc holds the four cells (0, 0) to (1, 1), as 1 + 1 = 2 is within 2.25, but only (1, 1)
    // is not 0, so it alone changes, from 1 to 5.
    Call("ds_grid_multiply_disk", {d, V(0), V(0), V(1.5), V(5)});
    // Radius 1 takes (3, 3), (2, 3) and (3, 2). Cell (2, 2) is at squared distance 2 and keeps its
    // 1.
    Call("ds_grid_add_disk", {d, V(3), V(3), V(1), V(2)});
    EXPECT_EQ(Picture(d), (std::vector<std::string>{"0 0 0 0", "0 5 1 0", "0 1 1 2", "0 0 2 2"}));
    // Centres and radii that are not numbers of the grid touch nothing.
    Call("ds_grid_set_disk", {d, V(std::nan("")), V(1), V(2), V(9)});
    // A centre of 1e300 fits no integer type, so it has to be ruled out or clipped before it is
    // turned into a cell index.
    Call("ds_grid_set_disk", {d, V(1e300), V(-1e300), V(1e10), V(9)});
    EXPECT_EQ(Call("ds_grid_value_exists", {d, V(0), V(0), V(3), V(3), V(9)}).Num(), 0);
}

TEST_F(DsGridTest, GridRegionsCopyInAnOverlapSafeOrder)
{
    // Source and destination are one grid. Copying 0 1 2 onto columns 1 to 3 from left to right
    // would give 0 0 0 0, since each write would land on the next cell to be read.
    struct {
        int x1, y1, x2, y2, xpos, ypos;
        std::vector<std::string> expected;
    } cases[] = {
        // (0,0)-(2,0) moved one to the right: every cell keeps its own value.
        {0, 0, 2, 0, 1, 0, {"0 0 1 2", "10 11 12 13", "20 21 22 23"}},
        // and one to the left (reversed corners), one down.
        {3, 1, 1, 0, 0, 1, {"0 1 2 3", "1 2 3 13", "11 12 13 23"}},
        // xpos = -1 starts at the second source column, into column 0.
        {0, 2, 2, 2, -1, 0, {"21 22 2 3", "10 11 12 13", "20 21 22 23"}},
        // a destination overhanging the right and bottom edges is clipped.
        {0, 0, 3, 2, 2, 1, {"0 1 2 3", "10 11 0 1", "20 21 10 11"}},
    };
    for (auto& c : cases) {
        V g = Numbered(4, 3);
        Call("ds_grid_set_grid_region", {g, g, V(c.x1), V(c.y1), V(c.x2), V(c.y2), V(c.xpos), V(c.ypos)});
        EXPECT_EQ(Picture(g), c.expected) << c.x1 << "," << c.y1 << " -> " << c.xpos << "," << c.ypos;
        Call("ds_grid_destroy", {g});
    }
    V dst = Call("ds_grid_create", {V(2), V(2)});
    V src = Numbered(2, 2);
    Call("ds_grid_clear", {dst, V(1)});
    // Every cell holds 1, so the add gives 1 2 over 11 12.
    Call("ds_grid_add_grid_region", {dst, src, V(0), V(0), V(1), V(1), V(0), V(0)});
    // A region of one cell: the source's (1, 1), which is 11, multiplies the destination's (0, 0),
    // which is 1.
    Call("ds_grid_multiply_grid_region", {dst, src, V(1), V(1), V(1), V(1), V(0), V(0)});
    EXPECT_EQ(Picture(dst), (std::vector<std::string>{"11 2", "11 12"}));
}

TEST_F(DsGridTest, ReductionsOverRegionsAndDiscs)
{
    V g = Call("ds_grid_create", {V(3), V(1)});
    Call("ds_grid_set", {g, V(0), V(0), V(1)});
    Call("ds_grid_set", {g, V(1), V(0), V(2)});
    Call("ds_grid_set", {g, V(2), V(0), V("x")});
    // The string is left out of the count as well as the sum: 3 / 2, not 3 / 3.
    EXPECT_EQ(Call("ds_grid_get_mean", {g, V(0), V(0), V(2), V(0)}).Num(), 1.5);
    // The disc covers all three cells and skips the string, while ds_grid_get_sum over the same
    // cells raises an error. The two forms must not be merged without keeping that difference.
    EXPECT_EQ(Call("ds_grid_get_disk_sum", {g, V(1), V(0), V(1)}).Num(), 3);
    EXPECT_EQ(Call("ds_grid_get_disk_mean", {g, V(1), V(0), V(1)}).Num(), 1.5);
    EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(1), V(0)}).Num(), 3);
    EXPECT_EQ(ReportOf([&] { Call("ds_grid_get_sum", {g, V(0), V(0), V(2), V(0)}); }),
              "ds_grid_get_sum argument 1 incorrect type (string) expecting a Number (ZBGR)");
    // With nothing to count the mean is 0, not the result of a division by zero.
    EXPECT_EQ(Call("ds_grid_get_mean", {g, V(2), V(0), V(2), V(0)}).Num(), 0);  // no numbers
    // A region wholly off the grid has no largest value, so the answer is undefined rather than 0.
    EXPECT_TRUE(Call("ds_grid_get_max", {g, V(5), V(0), V(9), V(0)}).IsUndefined());

    // The string sits between two numbers, so the search meets a change of kind in both
    // directions. It warns but carries on, and still finds the 3 behind the string.
    V m = Call("ds_grid_create", {V(3), V(1)});
    Call("ds_grid_set", {m, V(0), V(0), V(1)});
    Call("ds_grid_set", {m, V(1), V(0), V("a")});
    Call("ds_grid_set", {m, V(2), V(0), V(3)});
    {
        CaptureRelease release;
        V max = Call("ds_grid_get_max", {m, V(0), V(0), V(2), V(0)});
        EXPECT_EQ(release.Text(), "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
        EXPECT_EQ(max.Num(), 3);
    }
    {
        CaptureRelease release;
        Call("ds_grid_get_disk_min", {m, V(1), V(0), V(1)});
        EXPECT_EQ(release.Text(), "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    }
    // With the mode off the mix is no longer reported. The first call covers a single number and
    // the second the mixed row.
    DsGrid_SetReleaseMode(false);
    CaptureRelease quiet;
    EXPECT_EQ(Call("ds_grid_get_min", {m, V(0), V(0), V(0), V(0)}).Num(), 1);
    Call("ds_grid_get_max", {m, V(0), V(0), V(2), V(0)});
    EXPECT_EQ(quiet.Text(), "");
}

TEST_F(DsGridTest, SearchesVisitColumnsFirst)
{
    // The two 7s tell the visiting order apart: column by column (2, 4) comes first, row by row it
    // would be (3, 1). A failed search answers -1 for a coordinate and 0 for existence.
    V g = Call("ds_grid_create", {V(5), V(5)});
    Call("ds_grid_set", {g, V(3), V(1), V(7)});
    Call("ds_grid_set", {g, V(2), V(4), V(7)});
    struct {
        const char* name;
        std::vector<V> args;
        double expected;
    } cases[] = {
        {"ds_grid_value_x", {g, V(0), V(0), V(4), V(4), V(7)}, 2},
        {"ds_grid_value_y", {g, V(0), V(0), V(4), V(4), V(7)}, 4},
        {"ds_grid_value_exists", {g, V(0), V(0), V(4), V(4), V(7)}, 1},
        {"ds_grid_value_exists", {g, V(0), V(0), V(1), V(4), V(7)}, 0},
        {"ds_grid_value_x", {g, V(0), V(0), V(1), V(4), V(7)}, -1},
        {"ds_grid_value_disk_x", {g, V(3), V(1), V(0.5), V(7)}, 3},
        {"ds_grid_value_disk_y", {g, V(3), V(3), V(2), V(7)}, 4},
        {"ds_grid_value_disk_exists", {g, V(0), V(0), V(1), V(7)}, 0},
        {"ds_grid_value_disk_y", {g, V(0), V(0), V(1), V(7)}, -1},
    };
    for (auto& c : cases) EXPECT_EQ(Call(c.name, c.args).Num(), c.expected) << c.name;
}

TEST_F(DsGridTest, ResizeCopyAndClear)
{
    V g = Numbered(3, 3);
    // Cells keep their coordinates, not their place in memory: column 2 goes, the three old rows
    // keep their first two values, and the new row is filled with 0.
    Call("ds_grid_resize", {g, V(2), V(4)});
    EXPECT_EQ(Call("ds_grid_width", {g}).Num(), 2);
    EXPECT_EQ(Call("ds_grid_height", {g}).Num(), 4);
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"0 1", "10 11", "20 21", "0 0"}));
    Call("ds_grid_resize", {g, V(0), V(5)});
    EXPECT_EQ(Call("ds_grid_width", {g}).Num(), 0);
    EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(9), V(9)}).Num(), 0);
    // Growing again from no cells starts at 0; the values held before the shrink do not come back.
    Call("ds_grid_resize", {g, V(2), V(1)});
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"0 0"}));

    V src = Numbered(2, 2);
    V dst = Call("ds_grid_create", {V(5), V(5)});
    // The destination takes the source's size as well as its cells, shrinking from 5 x 5 to 2 x 2.
    Call("ds_grid_copy", {dst, src});
    EXPECT_EQ(Picture(dst), (std::vector<std::string>{"0 1", "10 11"}));
    // Copying a grid onto itself must keep its cells, which would be lost if the destination were
    // emptied before the source was read.
    Call("ds_grid_copy", {dst, dst});
    EXPECT_EQ(Picture(dst), (std::vector<std::string>{"0 1", "10 11"}));
    Call("ds_grid_clear", {dst, V("z")});
    EXPECT_EQ(Picture(dst), (std::vector<std::string>{"'z' 'z'", "'z' 'z'"}));

    // Sizes below 1 keep their numbers and have no cells; sizes no memory
    // could hold are reported.
    V empty = Call("ds_grid_create", {V(-3), V(4)});
    EXPECT_EQ(Call("ds_grid_width", {empty}).Num(), -3);
    EXPECT_FALSE(GridOf(empty)->HasCells());
    Call("ds_grid_set_region", {empty, V(0), V(0), V(5), V(5), V(1)});
    Call("ds_grid_shuffle", {empty});
    // 100,000 x 100,000 is 10,000,000,000 cells, a count that does not even fit 32 bits, so the
    // product has to be worked out in a wider type.
    EXPECT_NE(ReportOf([&] { Call("ds_grid_create", {V(100000), V(100000)}); }), "");
    // A refused resize must leave the old cells in place, so the size has to be judged before they
    // are given up.
    EXPECT_NE(ReportOf([&] { Call("ds_grid_resize", {src, V(100000), V(100000)}); }), "");
    EXPECT_EQ(Picture(src), (std::vector<std::string>{"0 1", "10 11"}));
}

TEST_F(DsGridTest, ReadRefusesASideTheTextCannotHold)
{
    V g = Numbered(2, 2);
    const std::string kept = Call("ds_grid_write", {g}).Text();
    // The texts are hex digits of 32-bit numbers, lowest byte first: 5B020373 is 0x7303025B, the
    // width 1929577051 named in the report. The grid must come through each refusal unchanged,
    // which is why its text was kept beforehand.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        // 9 bytes: the height is cut short and read as 0.
        {"5B0200005B02037300", "ds_grid_read() - a grid of 1929577051 x 0 does not fit the text\n"},
        {"5B0200005B02037300000000", "ds_grid_read() - a grid of 1929577051 x 0 does not fit the text\n"},
        {"5B02000000000000FFFFFF7F", "ds_grid_read() - a grid of 0 x 2147483647 does not fit the text\n"},
    };
    for (const auto& c : cases) {
        CaptureRelease capture;
        Call("ds_grid_read", {g, V(c.text)});
        EXPECT_EQ(capture.Text(), c.line) << c.text;
        EXPECT_EQ(Call("ds_grid_write", {g}).Text(), kept) << c.text;
    }
    // A text that holds its grid still reads: one number, and an empty grid.
    Call("ds_grid_read", {g, V("5B020000" "01000000" "01000000" "00000000" "000000000000F03F")});
    // After the width and height of 1 the text holds one cell: a 0 for its kind, then the eight
    // bytes of the double 1.0.
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"1"}));
    Call("ds_grid_read", {g, V("5B0200000000000000000000")});
    EXPECT_EQ(Call("ds_grid_width", {g}).Num(), 0);
    // An empty grid a script made as wide as it likes writes at once.
    V wide = Call("ds_grid_create", {V(2000000000), V(0)});
    // 2,000,000,000 is 0x77359400, stored as 00943577, and the height of 0 follows. With no cells
    // to write, the time taken must not depend on the width.
    EXPECT_EQ(Call("ds_grid_write", {wide}).Text(), "5B0200000094357700000000");
}

TEST_F(DsGridTest, SortMovesWholeRows)
{
    V g = Call("ds_grid_create", {V(2), V(4)});
    // Each row pairs its key with a letter for its first position, so a sort that moved only the
    // key column would leave the letters in the order a, b, c, d.
    double keys[] = {3, 1, 4, 2};
    for (int y = 0; y < 4; ++y) {
        Call("ds_grid_set", {g, V(0), V(y), V(keys[y])});
        Call("ds_grid_set", {g, V(1), V(y), V(std::string(1, char('a' + y)).c_str())});
    }
    Call("ds_grid_sort", {g, V(2), V(true)});  // column out of range: no change
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"3 'a'", "1 'b'", "4 'c'", "2 'd'"}));
    Call("ds_grid_sort", {g, V(0), V(true)});
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"1 'b'", "2 'd'", "3 'a'", "4 'c'"}));
    // Strings sort as well as numbers, and false means descending: d, c, b, a.
    Call("ds_grid_sort", {g, V(1), V(false)});
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"2 'd'", "4 'c'", "1 'b'", "3 'a'"}));
}

TEST_F(DsGridTest, ShuffleDrawsFourNumbersPerRound)
{
    RandomState before, after, expected;
    V one = Call("ds_grid_create", {V(1), V(1)});
    // The generator's state is kept, the shuffle is run, and then the same state is put back so
    // that the expected draws start from the same point.
    Random_GetState(&before);
    Call("ds_grid_shuffle", {one});
    Random_GetState(&after);
    Random_SetState(&before);
    // Eight rounds of four draws. Even a single cell, which cannot move, has to use them all, or
    // the random numbers a game draws afterwards from the same seed would differ.
    for (int i = 0; i < 32; ++i) Random_Int(1);
    Random_GetState(&expected);
    EXPECT_EQ(memcmp(after.words, expected.words, sizeof after.words), 0);
    EXPECT_EQ(after.index, expected.index);

    V g = Numbered(3, 3);
    Call("ds_grid_shuffle", {g});
    std::vector<double> cells;
    // Sorting the cells leaves the order open and checks only that the shuffle neither lost nor
    // doubled a value.
    for (int i = 0; i < 9; ++i) cells.push_back(GridOf(g)->m_cells[i].val);
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(cells, (std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
}

TEST_F(DsGridTest, MotionPlanningGridTakesTheCells)
{
    V g = Call("ds_grid_create", {V(2), V(2)});
    // No motion grid has been made yet, so index 3 names none.
    EXPECT_EQ(ReportOf([&] { Call("ds_grid_to_mp_grid", {g, V(3)}); }),
              "ds_grid_to_mp_grid :: Invalid source or destination grid");
    const int32_t mp = MotionGrid_Create(0, 0, 2, 2, 8, 8);
    ASSERT_GE(mp, 0);
    Call("ds_grid_set", {g, V(1), V(0), V(7)});
    Call("ds_grid_to_mp_grid", {g, V(mp)});
    // A cell that is not 0 becomes -1 and a 0 stays 0, at the same x and y in both grids.
    EXPECT_EQ(MotionGrid_Get(mp)->Cell(1, 0), -1);
    EXPECT_EQ(MotionGrid_Get(mp)->Cell(0, 1), 0);
    MotionGrid_Destroy(mp);
}

// What the function of ds_grid_to_mp_grid does at its second call.
enum class MidCopy { Raise, DestroyGrid, ResizeGrid, DestroyMotionGrid };
// The callback is a plain function with a fixed signature and cannot capture anything, so the test
// passes it the action and the grids through these variables. They must be set anew for each case.
MidCopy g_midCopy;
int32_t g_midCopyCalls = 0, g_midCopyGrid = -1, g_midCopyMotionGrid = -1;

void MidCopyFunction(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // The result is set before anything else, so the first call answers 1 and its cell is copied
    // before the second call interferes.
    RValue_InitReal(&result, 1);
    // The counter goes on past 2, so a copy that failed to stop would show as three or four calls.
    if (++g_midCopyCalls != 2) return;
    switch (g_midCopy) {
    case MidCopy::Raise: Error_Report("raised by the function"); break;
    case MidCopy::DestroyGrid: Call("ds_grid_destroy", {V(g_midCopyGrid)}); break;
    case MidCopy::ResizeGrid: Call("ds_grid_resize", {V(g_midCopyGrid), V(1), V(1)}); break;
    case MidCopy::DestroyMotionGrid: MotionGrid_Destroy(g_midCopyMotionGrid); break;
    }
}

TEST_F(DsGridTest, MotionPlanningFunctionMayChangeEitherGrid)
{
    const struct {
        MidCopy act;
        const char* report;
    } cases[] = {
        {MidCopy::Raise, "raised by the function"},
        {MidCopy::DestroyGrid, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
        {MidCopy::ResizeGrid, "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
        {MidCopy::DestroyMotionGrid, "ds_grid_to_mp_grid :: Invalid source or destination grid"},
    };
    for (const auto& c : cases) {
        V g = Call("ds_grid_create", {V(2), V(2)});
        // A counted string fills every cell, so a reference that a call failed to let go can be
        // seen in its count.
        V text("a cell text that each call of the function is handed");
        Call("ds_grid_clear", {g, text});
        const int32_t mp = MotionGrid_Create(0, 0, 2, 2, 8, 8);
        ASSERT_GE(mp, 0);
        V function;
        function.v.pObj = JS_NewBuiltinFunction(MidCopyFunction, 3, false);
        function.v.flags = 0;
        function.v.kind = VALUE_STRUCT;
        g_midCopy = c.act;
        g_midCopyCalls = 0;
        g_midCopyGrid = g.Index();
        g_midCopyMotionGrid = mp;
        // Taken after the clear, so whatever the cells hold of the text is already counted.
        const int32_t references = text.v.pRefString->count.load();
        EXPECT_EQ(ReportOf([&] { Call("ds_grid_to_mp_grid", {g, V(mp), function}); }), c.report);
        // The grid has four cells, so two calls mean the copy stopped at once, before the third.
        EXPECT_EQ(g_midCopyCalls, 2);
        // The cell handed to the function is let go however the call ended.
        if (c.act == MidCopy::Raise) {
            // Destroying or shrinking the grid may drop references held by its cells too, so the
            // count is compared only in the case that leaves the grid alone.
            EXPECT_EQ(text.v.pRefString->count.load(), references);
        }
        // There is no motion grid left to look at, or to destroy, in the case that destroyed it.
        // In the others the first cell keeps its -1, as the copy is not undone.
        if (MotionGrid_Get(mp)) {
            EXPECT_EQ(MotionGrid_Get(mp)->Cell(0, 0), -1);
            MotionGrid_Destroy(mp);
        }
    }
}

TEST_F(DsGridTest, CsvFilesLoadIntoGridsOfStrings)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "ostrel_dscsv_XXXXXX").string();
    // mkdtemp writes the folder's final name over the X characters, so it needs the string's own
    // writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    std::string root = fs::canonical(pattern).string();
    fs::create_directories(root + "/save");
    fs::create_directories(root + "/bundle");
    LoadSave_SetBundleFolder((root + "/bundle").c_str());
    LoadSave_SetSaveFolder((root + "/save").c_str());
    // The blank second line makes no row, the quoted field keeps its comma and turns the doubled
    // quotes into single ones, and the grid is 2 wide like its first line. The short row leaves a
    // number 0 in its second cell, and the third field of the last row is dropped. Binary mode
    // keeps the \r\n endings as written.
    std::ofstream(root + "/bundle/t.csv", std::ios::binary) << "name,score\r\n\r\n\"Lee, \"\"Ace\"\"\",12\r\nshort\r\nx,1,extra";

    int32_t index = Support_LoadCSV("t.csv");
    ASSERT_GE(index, 0);
    // The loader returns a bare index, which is wrapped here as a grid handle for the calls below.
    V g = V::Ref(REFTYPE_DS_GRID, index);
    EXPECT_EQ(Picture(g), (std::vector<std::string>{"'name' 'score'", "'Lee, \"Ace\"' '12'", "'short' 0", "'x' '1'"}));
    EXPECT_EQ(Call("ds_grid_get", {g, V(1), V(1)}).Kind(), VALUE_STRING);  // 12 stays text
    EXPECT_EQ(Support_LoadCSV("missing.csv"), -1);
    std::ofstream(root + "/bundle/empty.csv", std::ios::binary) << "";
    // A file with no content gives no grid, the same -1 as a missing file or a null name.
    EXPECT_EQ(Support_LoadCSV("empty.csv"), -1);
    EXPECT_EQ(Support_LoadCSV(nullptr), -1);

    // DsGrid_SetCellString ignores what it cannot place.
    CDS_Grid* grid = GridOf(g);
    // Column 2 is the first one past a width of 2. This call and the next three each have one
    // thing wrong: the column, the row, the grid or the text.
    DsGrid_SetCellString(grid, 2, 0, "x");
    DsGrid_SetCellString(grid, 0, -1, "x");
    DsGrid_SetCellString(nullptr, 0, 0, "x");
    DsGrid_SetCellString(grid, 0, 0, nullptr);
    // Fills the cell that the short row left as 0.
    DsGrid_SetCellString(grid, 1, 2, "set");
    EXPECT_EQ(Picture(g)[0], "'name' 'score'");
    EXPECT_EQ(Picture(g)[2], "'short' 'set'");

    // The folders are process-wide settings, so they are reset before the folder they point to is
    // removed.
    LoadSave_SetBundleFolder(nullptr);
    LoadSave_SetSaveFolder(nullptr);
    fs::remove_all(root);
}
