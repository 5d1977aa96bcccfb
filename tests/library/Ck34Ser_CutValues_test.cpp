// Texts cut anywhere inside their values: a number, an int64, a string's
// bytes or an array element the text no longer holds. Such a text is
// refused whole with the damaged-text line; it does not replace the
// structure with zeros or with strings cut short.
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"

using namespace ds_test;

namespace {

struct Ck34SerCutValues : DsTest {};

V Ck34SerCut_Array(std::vector<V> items)
{
    V a;
    RefArray* array = RValue_InitArray(&a.v);
    Array_Resize(array, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) RValue_Assign(Array_ItemPtr(array, static_cast<int32_t>(i)), &items[i].v);
    return a;
}

V Ck34SerCut_Create(const std::string& kind)
{
    if (kind == "grid") return Call("ds_grid_create", {V(2), V(3)});
    return Call(("ds_" + kind + "_create").c_str());
}

// Puts the values into a structure of the kind as a game adds them.
void Ck34SerCut_Fill(const std::string& kind, V& ds, const std::vector<V>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const V& v = values[i];
        const V n(static_cast<int>(i));
        if (kind == "list") Call("ds_list_add", {ds, v});
        if (kind == "stack") Call("ds_stack_push", {ds, v});
        if (kind == "queue") Call("ds_queue_enqueue", {ds, v});
        if (kind == "map") Call("ds_map_add", {ds, n, v});
        if (kind == "priority") Call("ds_priority_add", {ds, v, n});
        if (kind == "grid") Call("ds_grid_set", {ds, V(static_cast<int>(i % 2)), V(static_cast<int>(i / 2)), v});
    }
}

std::string Ck34SerCut_Write(const std::string& kind, V& ds)
{
    return Call(("ds_" + kind + "_write").c_str(), {ds}).Text();
}

}  // namespace

TEST_F(Ck34SerCutValues, ATextCutInsideItsValuesIsRefusedWhole)
{
    const std::vector<V> values = {V(1),    V("hello"), Ck34SerCut_Array({V(2.5), V("x")}), V::Int64(1234567890123LL),
                                   V(true), V()};
    for (const char* k : {"list", "stack", "queue", "map", "priority", "grid"}) {
        const std::string kind = k;
        V sample = Ck34SerCut_Create(kind);
        Ck34SerCut_Fill(kind, sample, values);
        const std::string full = Ck34SerCut_Write(kind, sample);
        // The version and the counts: 8 digits each, three for a queue, two for a grid.
        const size_t header = 8 * (kind == "queue" ? 4 : kind == "grid" ? 3 : 2);
        ASSERT_GT(full.size(), header + 2) << kind;

        V held = Ck34SerCut_Create(kind);
        Ck34SerCut_Fill(kind, held, {V(7), V("seven")});
        const std::string before = Ck34SerCut_Write(kind, held);
        for (size_t cut = header; cut < full.size(); ++cut) {
            CaptureRelease capture;
            Call(("ds_" + kind + "_read").c_str(), {held, V(full.substr(0, cut).c_str())});
            ASSERT_EQ(Ck34SerCut_Write(kind, held), before) << kind << " cut at " << cut;
            // The damaged-text line (a grid whose sides the text cannot hold says so).
            ASSERT_EQ(capture.Text().rfind("ds_" + kind + "_read() - ", 0), 0u) << kind << " cut at " << cut;
        }
        // The whole text still reads, and so does one with bytes after its values.
        V whole = Ck34SerCut_Create(kind);
        Call(("ds_" + kind + "_read").c_str(), {whole, V((full + "00FF").c_str())});
        EXPECT_EQ(Ck34SerCut_Write(kind, whole), full) << kind;
    }
}

// The legacy records carry a string's bytes last: a record cut inside them
// is as damaged as a value cut in the current form.
TEST_F(Ck34SerCutValues, ALegacyRecordCutInsideItsStringIsRefused)
{
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, V(7)});
    // 303, one record: kind 1, the double 0, the string "abc" of which "ab" is there.
    CaptureRelease capture;
    CallRow("ds_list_read", {list, V("2F01000001000000010000000000000000000000030000006162"), V(1)});
    EXPECT_EQ(Call("ds_list_size", {list}).Num(), 1);
    EXPECT_EQ(Call("ds_list_find_value", {list, V(0)}).Num(), 7);
    EXPECT_EQ(capture.Text(), "ds_list_read() - the text is damaged or cut short, nothing was read\n");
    // With its last byte it reads.
    CallRow("ds_list_read", {list, V("2F0100000100000001000000000000000000000003000000616263"), V(1)});
    EXPECT_EQ(Call("ds_list_find_value", {list, V(0)}).Text(), "abc");
}
