// Every data-structure built-in called with odd numbers and values at each
// argument: NaN, infinities, huge and negative numbers, int64 extremes, texts,
// undefined and handles of the wrong kind. Each call must finish (or raise the
// script's argument error) without undefined behaviour, and every structure
// must still write a text that reads back.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

// One way to call a built-in. argc is the number of arguments the sweep passes, not the registered
// count, and each position below it takes all 19 odd values in turn, so ds_grid_set with 4 gives
// 76 calls. A non-empty kind is also spliced into the names of the create, write and read
// built-ins, so it must match their spelling.
struct OddRow {
    const char* name;
    int argc;
    const char* kind;  // the first argument's kind, or "" for none
};

// A row with an empty kind gets the number 0 as its first argument and skips the read-back check.
// Names containing "copy" or "grid_region" get a second structure of the same kind as argument 1;
// other arguments default to 1.
const OddRow kOddRows[] = {
    {"ds_exists", 2, ""}, {"ds_set_precision", 1, ""},
    {"ds_stack_push", 3, "stack"}, {"ds_stack_pop", 1, "stack"}, {"ds_stack_top", 1, "stack"},
    {"ds_stack_copy", 2, "stack"}, {"ds_stack_read", 3, "stack"},
    {"ds_queue_enqueue", 3, "queue"}, {"ds_queue_dequeue", 1, "queue"}, {"ds_queue_head", 1, "queue"},
    {"ds_queue_tail", 1, "queue"}, {"ds_queue_copy", 2, "queue"}, {"ds_queue_read", 3, "queue"},
    {"ds_priority_add", 3, "priority"}, {"ds_priority_change_priority", 3, "priority"},
    {"ds_priority_find_priority", 2, "priority"}, {"ds_priority_delete_value", 2, "priority"},
    {"ds_priority_delete_min", 1, "priority"}, {"ds_priority_delete_max", 1, "priority"},
    {"ds_priority_find_min", 1, "priority"}, {"ds_priority_find_max", 1, "priority"},
    {"ds_priority_copy", 2, "priority"}, {"ds_priority_read", 3, "priority"},
    {"ds_list_add", 3, "list"}, {"ds_list_insert", 3, "list"}, {"ds_list_replace", 3, "list"},
    {"ds_list_delete", 2, "list"}, {"ds_list_find_index", 2, "list"}, {"ds_list_find_value", 2, "list"},
    {"ds_list_is_map", 2, "list"}, {"ds_list_is_list", 2, "list"}, {"ds_list_mark_as_list", 2, "list"},
    {"ds_list_mark_as_map", 2, "list"}, {"ds_list_sort", 2, "list"}, {"ds_list_shuffle", 1, "list"},
    {"ds_list_set", 3, "list"}, {"ds_list_set_pre", 3, "list"}, {"ds_list_set_post", 3, "list"},
    {"ds_list_copy", 2, "list"}, {"ds_list_read", 3, "list"},
    {"ds_map_create", 1, ""}, {"ds_map_add", 3, "map"}, {"ds_map_set", 3, "map"}, {"ds_map_set_pre", 3, "map"},
    {"ds_map_set_post", 3, "map"}, {"ds_map_add_list", 3, "map"}, {"ds_map_add_map", 3, "map"},
    {"ds_map_replace", 3, "map"}, {"ds_map_replace_list", 3, "map"}, {"ds_map_replace_map", 3, "map"},
    {"ds_map_delete", 2, "map"}, {"ds_map_exists", 2, "map"}, {"ds_map_keys_to_array", 2, "map"},
    {"ds_map_values_to_array", 2, "map"}, {"ds_map_find_value", 2, "map"}, {"ds_map_is_map", 2, "map"},
    {"ds_map_is_list", 2, "map"}, {"ds_map_find_previous", 2, "map"}, {"ds_map_find_next", 2, "map"},
    {"ds_map_find_first", 1, "map"}, {"ds_map_find_last", 1, "map"}, {"ds_map_copy", 2, "map"},
    {"ds_map_read", 2, "map"}, {"ds_map_secure_load_buffer", 1, ""}, {"ds_map_secure_save_buffer", 2, "map"},
    {"ds_grid_create", 2, ""}, {"ds_grid_copy", 2, "grid"}, {"ds_grid_resize", 3, "grid"},
    {"ds_grid_clear", 2, "grid"}, {"ds_grid_set", 4, "grid"}, {"ds_grid_get", 3, "grid"},
    {"ds_grid_set_pre", 4, "grid"}, {"ds_grid_set_post", 4, "grid"}, {"ds_grid_add", 4, "grid"},
    {"ds_grid_multiply", 4, "grid"}, {"ds_grid_set_region", 6, "grid"}, {"ds_grid_add_region", 6, "grid"},
    {"ds_grid_multiply_region", 6, "grid"}, {"ds_grid_set_disk", 5, "grid"}, {"ds_grid_add_disk", 5, "grid"},
    {"ds_grid_multiply_disk", 5, "grid"}, {"ds_grid_set_grid_region", 8, "grid"},
    {"ds_grid_add_grid_region", 8, "grid"}, {"ds_grid_multiply_grid_region", 8, "grid"},
    {"ds_grid_get_sum", 5, "grid"}, {"ds_grid_get_max", 5, "grid"}, {"ds_grid_get_min", 5, "grid"},
    {"ds_grid_get_mean", 5, "grid"}, {"ds_grid_get_disk_sum", 4, "grid"}, {"ds_grid_get_disk_max", 4, "grid"},
    {"ds_grid_get_disk_min", 4, "grid"}, {"ds_grid_get_disk_mean", 4, "grid"},
    {"ds_grid_value_exists", 6, "grid"}, {"ds_grid_value_x", 6, "grid"}, {"ds_grid_value_y", 6, "grid"},
    {"ds_grid_value_disk_exists", 5, "grid"}, {"ds_grid_value_disk_x", 5, "grid"},
    {"ds_grid_value_disk_y", 5, "grid"}, {"ds_grid_shuffle", 1, "grid"}, {"ds_grid_sort", 3, "grid"},
    {"ds_grid_read", 3, "grid"},
};

// A failing call is traced by its position in this list, counted from 0, so inserting a value in
// the middle renumbers the ones after it.
std::vector<V> OddValues()
{
    std::vector<V> v;
    v.push_back(V(std::nan("")));
    v.push_back(V(INFINITY));
    v.push_back(V(-INFINITY));
    v.push_back(V(-1));
    v.push_back(V(1e10));
    v.push_back(V(-1e10));
    // One past the largest int32, and the next line is one below the smallest. Converting either
    // double straight to int32 is undefined in C++, so a built-in has to check the range first.
    v.push_back(V(2147483648.0));
    v.push_back(V(-2147483649.0));
    // As a double this rounds up to 2 to the power 63, which no longer fits an int64 when
    // converted back.
    v.push_back(V::Int64(std::numeric_limits<int64_t>::max()));
    v.push_back(V::Int64(std::numeric_limits<int64_t>::min()));
    // Negating this or taking its absolute value has no int32 result.
    v.push_back(V::Int32(std::numeric_limits<int32_t>::min()));
    v.push_back(V("abc"));
    v.push_back(V(""));
    v.push_back(V("2F01000000000000"));
    v.push_back(V());
    v.push_back(V(true));
    // Index 0 is live for lists and maps because the sweep makes one of each before the call. In a
    // list row this is therefore a valid handle to another list, not one of the wrong kind.
    v.push_back(V::Ref(0x2000001, 0));  // a list handle
    v.push_back(V::Ref(0x2000002, 0));  // a map handle
    v.push_back(V::Ref(0x2000004, 5));  // a grid handle past the pool
    return v;
}

// Makes a filled structure. In a grid the text sits at 1, 1, the cell that default arguments of 1
// point at, so the arithmetic built-ins meet a text there.
V Make(const std::string& kind)
{
    if (kind == "grid") {
        V g = Call("ds_grid_create", {V(4), V(3)});
        Call("ds_grid_set", {g, V(1), V(1), V("s")});
        Call("ds_grid_set", {g, V(2), V(1), V(7)});
        return g;
    }
    V h = Call(("ds_" + kind + "_create").c_str());
    // With 0, 1 and 2 stored, a default argument of 1 names an index, value or key that is
    // present, so the odd argument is the one under test.
    for (int i = 0; i < 3; ++i) {
        if (kind == "list") Call("ds_list_add", {h, V(i)});
        if (kind == "stack") Call("ds_stack_push", {h, V(i)});
        if (kind == "queue") Call("ds_queue_enqueue", {h, V(i)});
        if (kind == "priority") Call("ds_priority_add", {h, V(i), V(i)});
        if (kind == "map") Call("ds_map_add", {h, V(i), V(i)});
    }
    return h;
}

struct Check26Ds_OddArguments : QuietDsTest {};

}  // namespace

TEST_F(Check26Ds_OddArguments, EveryBuiltinTakesOddValuesAtEveryArgument)
{
    const std::vector<V> odd = OddValues();
    for (const OddRow& row : kOddRows) {
        const std::string kind = row.kind;
        for (int at = 0; at < row.argc; ++at) {
            for (size_t o = 0; o < odd.size(); ++o) {
                // Both numbers count from 0, unlike the script's own messages, which call the
                // first argument 1.
                SCOPED_TRACE(std::string(row.name) + " argument " + std::to_string(at) + " odd value " +
                             std::to_string(o));
                // Emptying the pools before each call makes indices start from 0 again. In a list
                // row the extra list takes 0, h takes 1 and partner takes 2.
                DS_FreeAll();
                Make("list");  // index 0 of each kind is live
                Make("map");
                V h = kind.empty() ? V(0) : Make(kind);
                V partner = kind.empty() ? V(0) : Make(kind);
                std::vector<V> args;
                for (int i = 0; i < row.argc; ++i) {
                    // This test comes first so that the odd value also replaces the handle when at
                    // is 0. h itself is kept aside and must still write its text afterwards.
                    if (i == at) args.push_back(odd[o]);
                    else if (i == 0) args.push_back(h);
                    else if (i == 1 && std::string(row.name).find("copy") != std::string::npos) args.push_back(partner);
                    else if (i == 1 && std::string(row.name).find("grid_region") != std::string::npos)
                        args.push_back(partner);
                    else args.push_back(V(1));
                }
                // A script error is an accepted outcome here; another kind of exception would
                // escape and fail the test.
                try {
                    CallRow(row.name, args);
                } catch (const ZBTXSException&) {
                }
                if (kind.empty()) continue;
                std::string text;
                try {
                    text = Call(("ds_" + kind + "_write").c_str(), {h}).Text();
                } catch (const ZBTXSException&) {
                    continue;  // the structure was not live (a refused handle)
                }
                // A grid given no cells keeps its width and height, which a
                // text reads back as 0.
                if (kind == "grid" && (Call("ds_grid_width", {h}).Num() <= 0 || Call("ds_grid_height", {h}).Num() <= 0))
                    continue;
                // The target is filled before the read, so contents that the read failed to
                // replace would show up in the second text.
                V back = Make(kind);
                Call(("ds_" + kind + "_read").c_str(), {back, V(text.c_str())});
                // Texts are compared rather than values, because a stored NaN would not equal
                // itself.
                EXPECT_EQ(Call(("ds_" + kind + "_write").c_str(), {back}).Text(), text);
            }
        }
    }
}
