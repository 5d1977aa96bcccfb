// ds_grid_write and ds_grid_read of grids without cells, called by name as
// game code calls them: the shape a grid was made with survives the round
// trip, and a text claiming a side no grid could have is still refused.
#include "DsTestUtil.h"
#include "library/DsPool.h"

using namespace ds_test;

namespace {

struct DsCheck8GridTextTest : DsTest {};

}  // namespace

// A grid with a side of 0 (or made with a negative side, which writes as it
// is and reads as 0) writes its size and no cells; reading that text into a
// grid of cells gives it the same shape, and it writes the same text again.
TEST_F(DsCheck8GridTextTest, GridWithoutCellsKeepsItsShapeThroughText)
{
    const int32_t kLongest = static_cast<int32_t>(DS_MAX_SLOTS);
    const struct {
        int32_t w, h;          // as made
        int32_t readW, readH;  // as read back
    } cases[] = {
        {0, 2, 0, 2},
        {3, 0, 3, 0},
        {0, 0, 0, 0},
        {-3, 2, 0, 2},
        {2, -1, 2, 0},
        {0, kLongest, 0, kLongest},
        {kLongest, 0, kLongest, 0},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.w) + " x " + std::to_string(c.h);
        V made = Call("ds_grid_create", {V(c.w), V(c.h)});
        const std::string text = Call("ds_grid_write", {made}).Text();
        V target = Call("ds_grid_create", {V(2), V(2)});
        Call("ds_grid_set", {target, V(1), V(1), V(7)});
        CaptureRelease capture;
        Call("ds_grid_read", {target, V(text.c_str())});
        EXPECT_EQ(capture.Text(), "") << label;
        EXPECT_EQ(Call("ds_grid_width", {target}).Num(), c.readW) << label;
        EXPECT_EQ(Call("ds_grid_height", {target}).Num(), c.readH) << label;
        V again = Call("ds_grid_create", {V(c.readW), V(c.readH)});
        EXPECT_EQ(Call("ds_grid_write", {target}).Text(), Call("ds_grid_write", {again}).Text()) << label;
        Call("ds_grid_destroy", {made});
        Call("ds_grid_destroy", {target});
        Call("ds_grid_destroy", {again});
    }
}

// A side longer than any grid with cells could have is refused even with the
// other side 0: every later walk over its columns would pay for it.
TEST_F(DsCheck8GridTextTest, GridWithoutCellsPastTheLongestSideIsRefused)
{
    V g = Call("ds_grid_create", {V(2), V(2)});
    Call("ds_grid_set", {g, V(1), V(0), V(5)});
    const std::string kept = Call("ds_grid_write", {g}).Text();
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"5B02000001000008"
         "00000000",
         "ds_grid_read() - a grid of 134217729 x 0 does not fit the text\n"},
        {"5B02000000000000"
         "01000008",
         "ds_grid_read() - a grid of 0 x 134217729 does not fit the text\n"},
        {"5B02000000000000"
         "FFFFFF7F",
         "ds_grid_read() - a grid of 0 x 2147483647 does not fit the text\n"},
    };
    for (const auto& c : cases) {
        CaptureRelease capture;
        Call("ds_grid_read", {g, V(c.text)});
        EXPECT_EQ(capture.Text(), c.line) << c.text;
        EXPECT_EQ(Call("ds_grid_write", {g}).Text(), kept) << c.text;
    }
}
