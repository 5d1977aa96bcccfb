// ds_map_find_previous names the neighbour of the key a lookup finds, as
// ds_map_find_next does: keys that are equal only by the value comparison
// (the number 5 and the string "5", numbers within the precision) are
// different keys of the map and never stand for each other.
#include <gtest/gtest.h>

#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct DsCheck4MapTest : DsTest {};

TEST_F(DsCheck4MapTest, FindPreviousStepsFromTheKeyALookupFinds)
{
    // One bucket: the iteration order is the insertion order.
    V m = Call("ds_map_create", {V(1)});
    Call("ds_map_add", {m, V(5), V("number")});
    Call("ds_map_add", {m, V("a"), V(0)});
    Call("ds_map_add", {m, V("5"), V("text")});
    Call("ds_map_add", {m, V(1.0), V(0)});
    Call("ds_map_add", {m, V("b"), V(0)});
    Call("ds_map_add", {m, V(1.001), V(0)});
    g_DsPrecision = 0.01;  // 1.0 and 1.001 compare equal, yet hash apart: two keys
    ASSERT_EQ(Call("ds_map_size", {m}).Num(), 6);

    EXPECT_EQ(Call("ds_map_find_previous", {m, V("5")}).Text(), "a");
    EXPECT_EQ(Call("ds_map_find_previous", {m, V(1.001)}).Text(), "b");
    EXPECT_EQ(Call("ds_map_find_previous", {m, V("a")}).Num(), 5);
    EXPECT_TRUE(Call("ds_map_find_previous", {m, V(5)}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_find_previous", {m, V("absent")}).IsUndefined());

    // Walking back from the last key visits every key, as walking forward does.
    V d = Call("ds_map_create");
    for (int i = 0; i < 40; ++i) {
        Call("ds_map_add", {d, V(i), V(i)});
        Call("ds_map_add", {d, V(std::to_string(i).c_str()), V(i)});
    }
    int forward = 0, backward = 0;
    for (V k = Call("ds_map_find_first", {d}); !k.IsUndefined() && forward <= 80; k = Call("ds_map_find_next", {d, k}))
        ++forward;
    for (V k = Call("ds_map_find_last", {d}); !k.IsUndefined() && backward <= 80;
         k = Call("ds_map_find_previous", {d, k}))
        ++backward;
    EXPECT_EQ(forward, 80);
    EXPECT_EQ(backward, 80);
}

}  // namespace
