// ds_set_precision is the epsilon of every comparison the structures make:
// map key lookups, finds, deletes, sorts. A precision that is not a number
// would make no number equal to itself, so it is refused with a line and the
// precision in force is kept.
#include <cmath>
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {
struct Check26Ds_Precision : DsTest {};
}  // namespace

TEST_F(Check26Ds_Precision, NotANumberIsRefusedAndMapsKeepOneValuePerKey)
{
    Call("ds_set_precision", {V(0.25)});
    EXPECT_EQ(ReportOf([] { Call("ds_set_precision", {V(std::nan(""))}); }),
              "ds_set_precision :: the precision is not a number");
    EXPECT_EQ(g_DsPrecision, 0.25);

    V m = Call("ds_map_create");
    EXPECT_EQ(Call("ds_map_add", {m, V(3), V("first")}).Num(), 1);
    EXPECT_EQ(Call("ds_map_add", {m, V(3), V("second")}).Num(), 0);
    EXPECT_EQ(Call("ds_map_size", {m}).Num(), 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, V(3)}).Text(), "first");
    V l = Call("ds_list_create");
    Call("ds_list_add", {l, V(7), V(8)});
    EXPECT_EQ(Call("ds_list_find_index", {l, V(8.1)}).Num(), 1);  // within 0.25

    // Negative numbers and infinity are stored as their size, as before.
    Call("ds_set_precision", {V(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
    Call("ds_set_precision", {V(-INFINITY)});
    EXPECT_EQ(g_DsPrecision, INFINITY);
}
