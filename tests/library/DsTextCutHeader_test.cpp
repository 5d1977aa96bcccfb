// Texts cut inside their version or before their counts: a field the text
// does not hold whole is no field, so the structure keeps what it held.
#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct Check20DsText_CutHeader : DsTest {};

struct Check20DsText_Kind {
    const char* name;
    const char* add;
    const char* size;
};
constexpr Check20DsText_Kind kCheck20DsText_Kinds[] = {
    {"list", "ds_list_add", "ds_list_size"},          {"stack", "ds_stack_push", "ds_stack_size"},
    {"queue", "ds_queue_enqueue", "ds_queue_size"},    {"priority", "ds_priority_add", "ds_priority_size"},
    {"map", "ds_map_add", "ds_map_size"},
};

V Check20DsText_Holding(const Check20DsText_Kind& k)
{
    V ds = Call((std::string("ds_") + k.name + "_create").c_str());
    if (std::string(k.name) == "map" || std::string(k.name) == "priority") Call(k.add, {ds, V(7), V(7)});
    else Call(k.add, {ds, V(7)});
    return ds;
}

}  // namespace

// "2F01" is the start of a list text's version: read as the bytes it holds,
// padded with zeros, it became version 303 with no items and emptied the list.
TEST_F(Check20DsText_CutHeader, VersionCutShortIsNoVersion)
{
    const struct {
        int kind;
        const char* text;
    } cases[] = {{0, "2F01"}, {0, "2F0100"}, {1, "67"}, {2, "CB00"}, {3, "F701"}, {4, "9301"}};
    for (const auto& c : cases) {
        const Check20DsText_Kind& k = kCheck20DsText_Kinds[c.kind];
        V ds = Check20DsText_Holding(k);
        Call((std::string("ds_") + k.name + "_read").c_str(), {ds, V(c.text)});
        EXPECT_EQ(Call(k.size, {ds}).Num(), 1) << k.name << " " << c.text;
    }
}

// A text that ends after its version (or inside a queue's window) is cut
// short: it is refused with the console line, as a count past the text is.
TEST_F(Check20DsText_CutHeader, CountsMissingAreRefusedWithALine)
{
    const struct {
        int kind;
        const char* text;
    } cases[] = {{0, "2F010000"}, {0, "2F01000000"}, {1, "67000000"},        {2, "CB000000"},
                 {2, "CB0000000000000000000000"},   {3, "F7010000"}, {4, "93010000"}};
    for (const auto& c : cases) {
        const Check20DsText_Kind& k = kCheck20DsText_Kinds[c.kind];
        V ds = Check20DsText_Holding(k);
        CaptureRelease capture;
        Call((std::string("ds_") + k.name + "_read").c_str(), {ds, V(c.text)});
        EXPECT_EQ(Call(k.size, {ds}).Num(), 1) << k.name << " " << c.text;
        EXPECT_EQ(capture.Text(),
                  std::string("ds_") + k.name + "_read() - the text is damaged or cut short, nothing was read\n")
            << c.text;
    }
    // A whole header of count 0 still empties the structure.
    V list = Check20DsText_Holding(kCheck20DsText_Kinds[0]);
    Call("ds_list_read", {list, V("2F01000000000000")});
    EXPECT_EQ(Call("ds_list_size", {list}).Num(), 0);
}
