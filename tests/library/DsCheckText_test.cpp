// Texts that the read built-ins refuse: one of a known version that does not
// hold what it announces leaves the structure unchanged and says so on the
// release console; one of another version is ignored without a word.
#include <gtest/gtest.h>

#include <string>

#include "DsTestUtil.h"

using namespace ds_test;

namespace {

struct DsCheckTextTest : DsTest {};

// Each structure holds one number 7 before the read.
V MakeHolding7(const std::string& kind)
{
    if (kind == "list") {
        V l = Call("ds_list_create");
        Call("ds_list_add", {l, V(7)});
        return l;
    }
    if (kind == "stack") {
        V s = Call("ds_stack_create");
        Call("ds_stack_push", {s, V(7)});
        return s;
    }
    if (kind == "queue") {
        V q = Call("ds_queue_create");
        Call("ds_queue_enqueue", {q, V(7)});
        return q;
    }
    if (kind == "priority") {
        V p = Call("ds_priority_create");
        Call("ds_priority_add", {p, V(7), V(1)});
        return p;
    }
    if (kind == "map") {
        V m = Call("ds_map_create");
        Call("ds_map_add", {m, V(7), V(7)});
        return m;
    }
    V g = Call("ds_grid_create", {V(1), V(1)});
    Call("ds_grid_set", {g, V(0), V(0), V(7)});
    return g;
}

// The one number the structure holds, or -1 when it no longer holds exactly that.
double Holding(const std::string& kind, V& ds)
{
    if (kind == "list")
        return Call("ds_list_size", {ds}).Num() == 1 ? Call("ds_list_find_value", {ds, V(0)}).Num() : -1;
    if (kind == "stack") return Call("ds_stack_size", {ds}).Num() == 1 ? Call("ds_stack_top", {ds}).Num() : -1;
    if (kind == "queue") return Call("ds_queue_size", {ds}).Num() == 1 ? Call("ds_queue_head", {ds}).Num() : -1;
    if (kind == "priority")
        return Call("ds_priority_size", {ds}).Num() == 1 ? Call("ds_priority_find_max", {ds}).Num() : -1;
    if (kind == "map") return Call("ds_map_size", {ds}).Num() == 1 ? Call("ds_map_find_value", {ds, V(7)}).Num() : -1;
    return Call("ds_grid_width", {ds}).Num() == 1 ? Call("ds_grid_get", {ds, V(0), V(0)}).Num() : -1;
}

TEST_F(DsCheckTextTest, DamagedTextsSayWhyNothingWasRead)
{
    const struct {
        const char* kind;
        const char* text;
    } damaged[] = {
        {"list", "2F01000005000000"},                   // five values announced, none there
        {"stack", "6700000003000000"},                  // three values announced, none there
        {"queue", "CB000000050000000100000002000000"},  // tail 5 beyond a capacity of 2
        {"priority", "F701000004000000"},               // four entries announced, none there
        {"map", "9301000002000000"},                    // two pairs announced, none there
        {"map", "1:6B:3FF00"},                          // colon form with an odd digit
        {"map", "1:6B"},                                // colon form without its value
        // A 1 x 1 grid whose cell is an array announcing 1,000 values.
        {"grid", "5B0200000100000001000000020000000100000002000000E8030000"},
    };
    for (const auto& c : damaged) {
        V ds = MakeHolding7(c.kind);
        CaptureRelease capture;
        Call((std::string("ds_") + c.kind + "_read").c_str(), {ds, V(c.text)});
        EXPECT_EQ(Holding(c.kind, ds), 7) << c.kind << " " << c.text;
        EXPECT_EQ(capture.Text(),
                  std::string("ds_") + c.kind + "_read() - the text is damaged or cut short, nothing was read\n")
            << c.text;
    }
}

TEST_F(DsCheckTextTest, TextsOfAnotherVersionAreIgnoredSilently)
{
    const struct {
        const char* kind;
        const char* text;
    } other[] = {
        {"list", "2C01000000000000"},      // 300
        {"stack", "6400000000000000"},     // 100
        {"queue", "C8000000"},             // 200
        {"priority", "F401000000000000"},  // 500
        {"grid", "5802000001000000"},      // 600
    };
    for (const auto& c : other) {
        V ds = MakeHolding7(c.kind);
        CaptureRelease capture;
        Call((std::string("ds_") + c.kind + "_read").c_str(), {ds, V(c.text)});
        EXPECT_EQ(Holding(c.kind, ds), 7) << c.kind;
        EXPECT_EQ(capture.Text(), "") << c.kind;
    }
}

}  // namespace
