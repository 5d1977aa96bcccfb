// The text forms of every structure read back what was written: numbers of
// every class, int32 and int64 extremes, references, strings of every byte
// and nested arrays; hostile texts leave the structure alone.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "DsTestUtil.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

// The fixture adds nothing to DsTest and serves to group three tests. Two of them fill a structure
// with the shared value list, write it, read the text into a second structure and compare item by
// item, by kind first and then by content. The third feeds damaged texts to a structure holding
// the number 7 and checks that the 7 is still there.
struct Check20DsText_RoundTrip : DsTest {};

// Every value kind the text form carries, one of each.
std::vector<V> Check20DsText_Values()
{
    std::string bytes;
    // Byte 0 is left out because the string is handed over through c_str(), which would end at it;
    // bytes 1 to 255 remain.
    for (int c = 1; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    V nested;
    // The nested value is [4.5, ["deep"]]. The inner array is built in place in the outer's slot
    // 1, so the outer must have its two slots before Array_ItemPtr is asked for them.
    RefArray* outer = RValue_InitArray(&nested.v);
    Array_Resize(outer, 2);
    RValue_InitReal(Array_ItemPtr(outer, 0), 4.5);
    RefArray* inner = RValue_InitArray(Array_ItemPtr(outer, 1));
    Array_Resize(inner, 1);
    RValue_InitString(Array_ItemPtr(inner, 0), "deep");
    // The position in this list matters to the callers: it is the label of a failure, the key in
    // the map test and the priority in the queue test. A new kind can be added anywhere, as the
    // tests take their counts from size().
    return {V(std::numeric_limits<double>::quiet_NaN()),
            V(std::numeric_limits<double>::infinity()),
            V(-std::numeric_limits<double>::infinity()),
            V(-0.0),
            V(std::numeric_limits<double>::denorm_min()),
            V::Int64(std::numeric_limits<int64_t>::min()),
            V::Int64(std::numeric_limits<int64_t>::max()),
            V::Int32(std::numeric_limits<int32_t>::min()),
            V(true),
            V(),
            V(""),
            V(bytes.c_str()),
            V::Ref(REFTYPE_DS_LIST, 12345),
            nested};
}

// The function returns void because ASSERT_* leaves by a plain return. A failed assertion ends the
// comparison of this one value, and the caller's loop goes on with the next.
void Check20DsText_ExpectSame(const RValue& want, const RValue& got, int index)
{
    // The kind must match before the switch, which reads both values through the field that want's
    // kind selects. Bits outside KIND_MASK are not compared.
    ASSERT_EQ(want.kind & KIND_MASK, got.kind & KIND_MASK) << index;
    switch (want.kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        // Comparing bytes rather than doubles is what makes NaN and -0.0 testable: NaN == NaN is
        // false, and -0.0 == 0.0 is true although the sign bit differs.
        EXPECT_EQ(0, std::memcmp(&want.val, &got.val, sizeof(double))) << index;
        break;
    case VALUE_INT64:
    case VALUE_REF: EXPECT_EQ(want.v64, got.v64) << index; break;
    case VALUE_INT32: EXPECT_EQ(want.v32, got.v32) << index; break;
    case VALUE_STRING: EXPECT_STREQ(RValue_GetText(&want), RValue_GetText(&got)) << index; break;
    case VALUE_ARRAY: {
        // The loop runs to want's length, so a shorter array in got has to stop the check here.
        // Elements are compared with the outer index, so a failure names the top-level value and
        // not the element.
        ASSERT_EQ(Array_Length(want.pRefArray), Array_Length(got.pRefArray)) << index;
        for (int32_t i = 0; i < Array_Length(want.pRefArray); ++i)
            Check20DsText_ExpectSame(*Array_ItemPtr(want.pRefArray, i), *Array_ItemPtr(got.pRefArray, i), index);
        break;
    }
    // A kind without a case is compared by its kind alone.
    default: break;
    }
}

}  // namespace

TEST_F(Check20DsText_RoundTrip, ListStackQueueGridGiveBackEveryValue)
{
    const std::vector<V> values = Check20DsText_Values();
    const int n = static_cast<int>(values.size());
    V list = Call("ds_list_create"), stack = Call("ds_stack_create"), queue = Call("ds_queue_create");
    // The grid is one column wide and n rows high, so value i sits in cell (0, i) and the height
    // doubles as the item count.
    V grid = Call("ds_grid_create", {V(1), V(n)});
    for (int i = 0; i < n; ++i) {
        Call("ds_list_add", {list, values[i]});
        Call("ds_stack_push", {stack, values[i]});
        Call("ds_queue_enqueue", {queue, values[i]});
        Call("ds_grid_set", {grid, V(0), V(i), values[i]});
    }
    V list2 = Call("ds_list_create"), stack2 = Call("ds_stack_create"), queue2 = Call("ds_queue_create");
    // Starting at 1 x 1 means that a height of n can only come from the text.
    V grid2 = Call("ds_grid_create", {V(1), V(1)});
    Call("ds_list_read", {list2, Call("ds_list_write", {list})});
    Call("ds_stack_read", {stack2, Call("ds_stack_write", {stack})});
    Call("ds_queue_read", {queue2, Call("ds_queue_write", {queue})});
    Call("ds_grid_read", {grid2, Call("ds_grid_write", {grid})});
    // The sizes are asserted before the loop, which looks up, pops and dequeues n times and would
    // otherwise ask for items that are not there.
    ASSERT_EQ(Call("ds_list_size", {list2}).Num(), n);
    ASSERT_EQ(Call("ds_stack_size", {stack2}).Num(), n);
    ASSERT_EQ(Call("ds_queue_size", {queue2}).Num(), n);
    ASSERT_EQ(Call("ds_grid_height", {grid2}).Num(), n);
    for (int i = 0; i < n; ++i) {
        Check20DsText_ExpectSame(values[i].v, Call("ds_list_find_value", {list2, V(i)}).v, i);
        // A stack gives its values back last in, first out. With the 14 values here the first pop
        // must give values[13], the nested array. The label i is then the number of the pop, not
        // the place in values.
        Check20DsText_ExpectSame(values[n - 1 - i].v, Call("ds_stack_pop", {stack2}).v, i);
        Check20DsText_ExpectSame(values[i].v, Call("ds_queue_dequeue", {queue2}).v, i);
        Check20DsText_ExpectSame(values[i].v, Call("ds_grid_get", {grid2, V(0), V(i)}).v, i);
    }
}

TEST_F(Check20DsText_RoundTrip, MapAndPriorityGiveBackEveryValue)
{
    const std::vector<V> values = Check20DsText_Values();
    const int n = static_cast<int>(values.size());
    V map = Call("ds_map_create"), pq = Call("ds_priority_create");
    for (int i = 0; i < n; ++i) {
        Call("ds_map_add", {map, V(i), values[i]});
        // The index serves as the priority. The priorities are all different, so there are no ties
        // and delete_min has to hand the values back in the order 0 to n - 1.
        Call("ds_priority_add", {pq, values[i], V(i)});
    }
    V map2 = Call("ds_map_create"), pq2 = Call("ds_priority_create");
    Call("ds_map_read", {map2, Call("ds_map_write", {map})});
    Call("ds_priority_read", {pq2, Call("ds_priority_write", {pq})});
    ASSERT_EQ(Call("ds_map_size", {map2}).Num(), n);
    ASSERT_EQ(Call("ds_priority_size", {pq2}).Num(), n);
    for (int i = 0; i < n; ++i) {
        Check20DsText_ExpectSame(values[i].v, Call("ds_map_find_value", {map2, V(i)}).v, i);
        Check20DsText_ExpectSame(values[i].v, Call("ds_priority_delete_min", {pq2}).v, i);
    }
}

// Texts a file or a peer could hand over: none may crash, and each leaves
// the structure holding what it held.
TEST_F(Check20DsText_RoundTrip, HostileTextsLeaveTheStructure)
{
    const struct {
        const char* kind;
        const char* text;
    } hostile[] = {
        {"grid", "5B020000FFFFFF7FFFFFFF7F"},            // 2^31-1 x 2^31-1
        {"grid", "5B0200000000100000001000"},            // 1M x 1M, no cells
        {"grid", "5B020000"},                            // no sides at all
        {"queue", "CB00000001000000FFFFFFFF01000000"},    // head -1
        {"queue", "CB000000FFFFFF7F00000000FFFFFF7F"},    // capacity 2^31-1
        {"list", "2F010000FFFFFF7F"},                    // 2^31-1 values announced
        {"stack", "670000000100000002000000FFFFFF7F"},   // array of 2^31-1
        {"priority", "F7010000FFFFFF7F"},
        {"map", "93010000FFFFFF7F"},
        {"map", "3:6B6B"},
        {"map", "1:ZZ:3FF0000000000000"},
    };
    for (const auto& c : hostile) {
        // A grid needs its two sides at creation, while the other kinds are created without
        // arguments.
        V ds = Call((std::string("ds_") + c.kind + "_create").c_str(),
                    std::string(c.kind) == "grid" ? std::vector<V>{V(1), V(1)} : std::vector<V>{});
        // The structure holds the number 7 before the read, since the last check looks for its
        // bytes in the written text. A new kind in the table needs a branch here, or it falls
        // through to the list call.
        if (std::string(c.kind) == "grid") Call("ds_grid_set", {ds, V(0), V(0), V(7)});
        else if (std::string(c.kind) == "map") Call("ds_map_add", {ds, V("k"), V(7)});
        else if (std::string(c.kind) == "priority") Call("ds_priority_add", {ds, V(7), V(7)});
        else if (std::string(c.kind) == "stack") Call("ds_stack_push", {ds, V(7)});
        else if (std::string(c.kind) == "queue") Call("ds_queue_enqueue", {ds, V(7)});
        else Call("ds_list_add", {ds, V(7)});
        // The capture starts after the structure is filled, so what is compared with the empty
        // text below comes from the read.
        CaptureRelease capture;
        Call((std::string("ds_") + c.kind + "_read").c_str(), {ds, V(c.text)});
        EXPECT_NE(capture.Text(), "") << c.kind << " " << c.text;
        // The surviving structure is written, read into a fresh one and written again. Equal texts
        // show that the refused read left nothing half changed that the writer or the reader would
        // trip over.
        const std::string text = Call((std::string("ds_") + c.kind + "_write").c_str(), {ds}).Text();
        V fresh = Call((std::string("ds_") + c.kind + "_create").c_str(),
                       std::string(c.kind) == "grid" ? std::vector<V>{V(1), V(1)} : std::vector<V>{});
        Call((std::string("ds_") + c.kind + "_read").c_str(), {fresh, V(text.c_str())});
        EXPECT_EQ(Call((std::string("ds_") + c.kind + "_write").c_str(), {fresh}).Text(), text) << c.text;
        // As a double, 7.0 is 0x401C000000000000; written low byte first, its last two bytes are
        // 1C and 40.
        EXPECT_NE(text.find("1C40"), std::string::npos) << c.kind << " " << c.text << " " << text;  // 7.0
    }
}
