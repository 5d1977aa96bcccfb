// Structures whose text would be longer than a string can hold (two digits a
// stream byte, past 2^31 - 1 characters): a thousand references to one
// string of a mebibyte, or arrays holding one array twice at every level.
// The write is reported before any of the text is built, and gives the
// empty text; a text that fits is written as before.
#include <string>

#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

struct Ck34SerLongTexts : DsTest {};

// 1024 values of 4 + 4 + 2^20 stream bytes each: twice that is past the
// longest string.
constexpr int kCk34SerLongCount = 1024;

V Ck34SerLong_ArrayOf(const V& item, int count)
{
    V array;
    RefArray* a = RValue_InitArray(&array.v);
    Array_Resize(a, count);
    for (int i = 0; i < count; ++i) RValue_Assign(Array_ItemPtr(a, i), &item.v);
    return array;
}

}  // namespace

TEST_F(Ck34SerLongTexts, ATextNoStringCanHoldIsReportedBeforeItIsBuilt)
{
    const V piece(std::string(size_t(1) << 20, 'a').c_str());
    V list = Call("ds_list_create"), stack = Call("ds_stack_create"), queue = Call("ds_queue_create");
    V map = Call("ds_map_create"), pq = Call("ds_priority_create");
    V grid = Call("ds_grid_create", {V(2), V(kCk34SerLongCount / 2)});
    for (int i = 0; i < kCk34SerLongCount; ++i) {
        Call("ds_list_add", {list, piece});
        Call("ds_stack_push", {stack, piece});
        Call("ds_queue_enqueue", {queue, piece});
        Call("ds_map_add", {map, V(i), piece});
        Call("ds_priority_add", {pq, piece, V(i)});
        Call("ds_grid_set", {grid, V(i % 2), V(i / 2), piece});
    }
    // The same values once more inside one array, in a list of its own.
    V nested = Call("ds_list_create");
    Call("ds_list_add", {nested, Ck34SerLong_ArrayOf(piece, kCk34SerLongCount)});
    // Forty levels of an array holding the level below twice: 2^40 strings
    // written out, though the arrays hold 80 values in all.
    V level = piece;
    for (int i = 0; i < 40; ++i) level = Ck34SerLong_ArrayOf(level, 2);
    V doubling = Call("ds_list_create");
    Call("ds_list_add", {doubling, level});
    const struct {
        const char* write;
        V* ds;
    } cases[] = {
        {"ds_list_write", &list},   {"ds_stack_write", &stack},   {"ds_queue_write", &queue},
        {"ds_map_write", &map},     {"ds_priority_write", &pq},   {"ds_grid_write", &grid},
        {"ds_list_write", &nested}, {"ds_list_write", &doubling},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { Call(c.write, {*c.ds}); }),
                  std::string(c.write) + ": the text would be longer than a string can hold");
        g_ErrorSuppress = true;
        const V quiet = Call(c.write, {*c.ds});
        g_ErrorSuppress = false;
        EXPECT_EQ(quiet.Kind(), static_cast<uint32_t>(VALUE_STRING)) << c.write;
        EXPECT_EQ(quiet.Text(), "") << c.write;
    }
}

TEST_F(Ck34SerLongTexts, TextsThatFitAreWrittenAsBefore)
{
    // One string of a mebibyte.
    const V piece(std::string(size_t(1) << 20, 'b').c_str());
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, piece});
    const std::string text = Call("ds_list_write", {list}).Text();
    EXPECT_EQ(text.size(), 2u * (8 + 8 + (1u << 20)));
    V back = Call("ds_list_create");
    Call("ds_list_read", {back, V(text.c_str())});
    EXPECT_EQ(Call("ds_list_find_value", {back, V(0)}).Text(), piece.Text());
}
