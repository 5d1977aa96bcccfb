// List positions and grid coordinates and sizes past the 32-bit range: they
// count past the end (or before the start) of the structure, never as the
// position of their low word, so 2^32 does not name item 0 or column 0.
#include <cmath>
#include <string>
#include <vector>

#include "DsTestUtil.h"

using namespace ds_test;

namespace Ck43Ds {

using Ck43DsWidePositions = DsTest;

// 2^32 and its neighbours up to 2^32 + 3 are exact as doubles, and their low 32-bit words are 0 to
// 3. Cut to 32 bits, they would land on real items, cells or sizes of the small structures below,
// so a wrong conversion shows as a changed value.
const double kTwo32 = std::ldexp(1.0, 32);

// The list's items as numbers, read through the built-ins.
std::vector<double> Ck43DsListItems(const V& l)
{
    std::vector<double> out;
    const int32_t n = static_cast<int32_t>(Call("ds_list_size", {l}).Num());
    for (int32_t i = 0; i < n; ++i) out.push_back(Call("ds_list_find_value", {l, V(i)}).Num());
    return out;
}

// The 3 x 3 grid's cells as numbers, row by row, read through ds_grid_get.
std::vector<double> Ck43DsGridCells(const V& g)
{
    std::vector<double> out;
    // Rows are the outer loop, so cell (x, y) lands at index 3 * y + x, and the expected lists
    // below read as row 0, row 1, row 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) out.push_back(Call("ds_grid_get", {g, V(x), V(y)}).Num());
    return out;
}

// A 3 x 3 grid whose cell (x, y) holds x + 10 y.
V Ck43DsCountedGrid()
{
    V g = Call("ds_grid_create", {V(3), V(3)});
    // Every cell gets a different value that spells its place, so 21 can only be column 1 of row
    // 2.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) Call("ds_grid_set", {g, V(x), V(y), V(x + 10 * y)});
    return g;
}

TEST_F(Ck43DsWidePositions, ListPositionsPastTheRangeNameNoItem)
{
    struct Case {
        const char* name;
        double position;
    };
    // The finite positions have low words 0, 1 or 2, each an item of the three-item list; minus
    // infinity has no low word and must count as before the start.
    const Case cases[] = {
        {"ds_list_delete", kTwo32},      {"ds_list_delete", kTwo32 + 1},  {"ds_list_insert", kTwo32},
        {"ds_list_insert", -kTwo32},     {"ds_list_insert", -kTwo32 + 2}, {"ds_list_mark_as_map", kTwo32},
        {"ds_list_mark_as_list", kTwo32}, {"ds_list_set", -kTwo32},    {"ds_list_delete", -INFINITY},
        {"ds_list_insert", -INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        // Each case gets its own list, so a change made by one cannot hide or imitate a change in
        // the next.
        V l = Call("ds_list_create");
        Call("ds_list_add", {l, V(10), V(20), V(30)});
        CaptureRelease console;
        // The 5 handed to the other built-ins would appear among the items if an insert or set
        // went through.
        const V r = (std::string(c.name) == "ds_list_delete") ? Call(c.name, {l, V(c.position)})
                                                               : Call(c.name, {l, V(c.position), V(5)});
        EXPECT_EQ(Ck43DsListItems(l), (std::vector<double>{10, 20, 30}));
        // The kind is checked too, because a position that names no item gives undefined; a
        // boolean 0 shows that item 0 is there and unmarked. Both marking cases have low word 0,
        // so item 0 is the one to look at.
        EXPECT_TRUE(Call("ds_list_is_map", {l, V(0)}).Kind() == VALUE_BOOL &&
                    Call("ds_list_is_map", {l, V(0)}).Num() == 0);
        EXPECT_TRUE(Call("ds_list_is_list", {l, V(0)}).Num() == 0);
        Call("ds_list_destroy", {l});
    }
}

TEST_F(Ck43DsWidePositions, ListReadsPastTheRangeFindNothing)
{
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, V(10), V(20), V(30)});
    // Item 1 holds 20, which a position cut to its low word would return.
    EXPECT_TRUE(Call("ds_list_find_value", {l, V(kTwo32 + 1)}).IsUndefined());
    EXPECT_TRUE(Call("ds_list_is_map", {l, V(kTwo32)}).IsUndefined());
    EXPECT_TRUE(Call("ds_list_is_list", {l, V(kTwo32)}).IsUndefined());
    EXPECT_EQ(Call("ds_list_mark_as_list", {l, V(kTwo32)}).Num(), -1);
}

TEST_F(Ck43DsWidePositions, ListWritesPastTheRangeAreRefused)
{
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, V(10), V(20), V(30)});
    EXPECT_NE(ReportOf([&] { Call("ds_list_replace", {l, V(kTwo32), V(5)}); }).find("out-of-bounds"),
              std::string::npos);
    // A set past the end within the range grows the list, so a refusal has to be reported here
    // rather than taken as growth.
    EXPECT_NE(ReportOf([&] { Call("ds_list_set", {l, V(kTwo32 + 1), V(5)}); }), "");
    EXPECT_NE(ReportOf([&] { Call("ds_list_set_post", {l, V(kTwo32), V(5)}); }), "");
    EXPECT_NE(ReportOf([&] { Call("ds_list_set_pre", {l, V(-kTwo32), V(5)}); }).find("negative"),
              std::string::npos);
    EXPECT_EQ(Ck43DsListItems(l), (std::vector<double>{10, 20, 30}));
}

TEST_F(Ck43DsWidePositions, GridCellsPastTheRangeAreOutOfBounds)
{
    V g = Ck43DsCountedGrid();
    const std::vector<double> before = Ck43DsGridCells(g);
    CaptureRelease console;
    // Cut to low words, the set, set_pre and add calls would change cells (0, 0), (0, 1) and (2,
    // 2).
    Call("ds_grid_set", {g, V(kTwo32), V(0), V(99)});
    Call("ds_grid_set_pre", {g, V(0), V(kTwo32 + 1), V(99)});
    Call("ds_grid_add", {g, V(kTwo32 + 2), V(kTwo32 + 2), V(99)});
    Call("ds_grid_multiply", {g, V(-kTwo32), V(0), V(99)});
    EXPECT_TRUE(Call("ds_grid_get", {g, V(kTwo32 + 1), V(0)}).IsUndefined());
    EXPECT_TRUE(Call("ds_grid_set_post", {g, V(kTwo32), V(0), V(99)}).IsUndefined());
    EXPECT_EQ(Ck43DsGridCells(g), before);
    EXPECT_NE(console.Text().find("index out of bounds"), std::string::npos);
}

TEST_F(Ck43DsWidePositions, GridRegionsPastTheRangeReachTheFarEdge)
{
    V g = Ck43DsCountedGrid();
    // Row 0 from column 2 to past the end: the last cell only.
    Call("ds_grid_set_region", {g, V(2), V(0), V(kTwo32), V(0), V(7)});
    EXPECT_EQ(Ck43DsGridCells(g), (std::vector<double>{0, 1, 7, 10, 11, 12, 20, 21, 22}));
    // The far edge is held to column 2, so the whole row is summed, including the 7 just written;
    // an edge cut to column 0 would give 0.
    EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(kTwo32), V(0)}).Num(), 0 + 1 + 7);
    EXPECT_EQ(Call("ds_grid_get_max", {g, V(0), V(0), V(kTwo32), V(kTwo32)}).Num(), 22);
    // Row 1 averages (10 + 11 + 12) / 3 = 11, while an edge cut to column 1 would give 10.5.
    EXPECT_EQ(Call("ds_grid_get_mean", {g, V(0), V(1), V(kTwo32 + 1), V(1)}).Num(), 11);
    EXPECT_EQ(Call("ds_grid_value_exists", {g, V(0), V(0), V(kTwo32), V(kTwo32), V(22)}).Num(), 1);
    // The left edge before the start is held to column 0, and 21 sits in cell (1, 2), so the
    // answer is 1.
    EXPECT_EQ(Call("ds_grid_value_x", {g, V(-kTwo32), V(0), V(kTwo32), V(kTwo32), V(21)}).Num(), 1);
    // A destination past the end takes nothing.
    Call("ds_grid_set_grid_region", {g, g, V(0), V(0), V(0), V(0), V(kTwo32 + 1), V(0)});
    // Cut to its low word, the destination would be cell (1, 0), whose 1 would become the 0 of
    // cell (0, 0).
    EXPECT_EQ(Ck43DsGridCells(g), (std::vector<double>{0, 1, 7, 10, 11, 12, 20, 21, 22}));
}

TEST_F(Ck43DsWidePositions, GridSortByAColumnPastTheRangeChangesNothing)
{
    V g = Ck43DsCountedGrid();
    // Column 0 already ascends, so the sort asks for descending order: taken as column 0, 2^32
    // would turn the rows round to 20, 10, 0.
    Call("ds_grid_sort", {g, V(kTwo32), V(false)});
    EXPECT_EQ(Ck43DsGridCells(g), (std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
}

TEST_F(Ck43DsWidePositions, GridSizesPastTheRangeAreTooLarge)
{
    // A width cut to its low word would quietly make an ordinary 3 x 3 grid.
    EXPECT_NE(ReportOf([&] { Call("ds_grid_create", {V(kTwo32 + 3), V(3)}); }).find("too large"), std::string::npos);
    V g = Ck43DsCountedGrid();
    EXPECT_NE(ReportOf([&] { Call("ds_grid_resize", {g, V(kTwo32 + 1), V(3)}); }).find("too large"),
              std::string::npos);
    // The refusal must come before the grid is touched; a width cut to 1 would have dropped
    // columns 1 and 2.
    EXPECT_EQ(Call("ds_grid_width", {g}).Num(), 3);
    EXPECT_EQ(Ck43DsGridCells(g), (std::vector<double>{0, 1, 2, 10, 11, 12, 20, 21, 22}));
}

}  // namespace Ck43Ds
