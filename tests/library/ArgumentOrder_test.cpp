// The library built-ins read their arguments in script order: called with two
// arguments of a wrong kind, the report names the first one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DsTestUtil.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "library/Buffer_Manager.h"

using namespace ds_test;

namespace {

// What each argument of a case is.
enum Arg {
    NUM,     // the number 0
    BAD,     // null: every number, bool and text getter refuses it
    BUF,     // a fresh buffer
    GRID,    // a fresh 4 x 4 grid
    STACK,   // a fresh stack
    QUEUE,   // a fresh queue
    LIST,    // a fresh list
    PRIO,    // a fresh priority queue
    ARRAY,   // a fresh array of 3 numbers
    NO_BUF,  // the number -1 (names no buffer)
};

// Enters the area that lists the name, unless it is in the table already.
void NeedBuiltin(const char* name)
{
    if (Function_FindBuiltin(name) >= 0) return;
    for (int32_t a = 0; a < BUILTIN_AREA_COUNT; ++a)
        for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
            if (strcmp(g_BuiltinAreas[a].names[i], name) == 0) {
                EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
                return;
            }
    ADD_FAILURE() << name << " is in no area";
}

RValue Make(Arg kind)
{
    switch (kind) {
    case NUM: return testval::Num(0);
    case BAD: {
        RValue v = testval::Undef();
        v.kind = VALUE_NULL;
        return v;
    }
    case BUF: return CallBuiltin("buffer_create", {testval::Num(16), testval::Num(1), testval::Num(1)});
    case GRID: return CallBuiltin("ds_grid_create", {testval::Num(4), testval::Num(4)});
    case STACK: return CallBuiltin("ds_stack_create", {});
    case QUEUE: return CallBuiltin("ds_queue_create", {});
    case LIST: return CallBuiltin("ds_list_create", {});
    case PRIO: return CallBuiltin("ds_priority_create", {});
    case ARRAY: return CallBuiltin("array_create", {testval::Num(3)});
    case NO_BUF: return testval::Num(-1);
    }
    return testval::Undef();
}

struct ArgumentOrderTest : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"buffer_create", "array_create", "power", "mp_grid_to_ds_grid", "ds_grid_read"})
            NeedBuiltin(name);
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Buffer_FreeAll();
        DsTest::TearDown();
    }
};

TEST_F(ArgumentOrderTest, TheFirstBadArgumentIsReported)
{
    struct Case {
        const char* name;
        std::vector<Arg> args;  // two of them BAD
    };
    const Case cases[] = {
        {"buffer_poke", {BUF, BAD, BAD, NUM}},
        {"buffer_peek", {BUF, BAD, BAD}},
        {"buffer_seek", {BUF, BAD, BAD}},
        {"buffer_save_ext", {BUF, BAD, NUM, BAD}},
        {"buffer_load_ext", {BUF, BAD, BAD}},
        {"buffer_load_partial", {BUF, BAD, NUM, NUM, BAD}},
        {"buffer_copy", {BUF, BAD, NUM, BUF, BAD}},
        {"buffer_fill", {BUF, BAD, NUM, NUM, BAD}},
        {"buffer_md5", {BUF, BAD, BAD}},
        {"buffer_sha1", {BUF, BAD, BAD}},
        {"buffer_crc32", {BUF, BAD, BAD}},
        {"buffer_base64_encode", {BUF, BAD, BAD}},
        {"buffer_base64_decode_ext", {BUF, BAD, BAD}},
        {"buffer_compress", {BUF, BAD, BAD}},
        {"buffer_save_async", {NO_BUF, BAD, NUM, BAD}},
        {"buffer_load_async", {NO_BUF, BAD, NUM, BAD}},
        {"ds_grid_set_region", {GRID, BAD, NUM, NUM, BAD, NUM}},
        {"ds_grid_get_sum", {GRID, BAD, NUM, NUM, BAD}},
        {"ds_grid_get_max", {GRID, NUM, BAD, BAD, NUM}},
        {"ds_grid_get_mean", {GRID, BAD, NUM, NUM, BAD}},
        {"ds_grid_value_exists", {GRID, BAD, NUM, NUM, BAD, NUM}},
        {"ds_grid_get_disk_sum", {GRID, BAD, NUM, BAD}},
        {"ds_grid_get_disk_mean", {GRID, BAD, NUM, BAD}},
        {"ds_grid_get_disk_min", {GRID, NUM, BAD, BAD}},
        {"ds_grid_value_disk_x", {GRID, BAD, NUM, BAD, NUM}},
        {"mp_grid_to_ds_grid", {BAD, BAD}},
        {"ds_stack_read", {STACK, BAD, BAD}},
        {"ds_queue_read", {QUEUE, BAD, BAD}},
        {"ds_list_read", {LIST, BAD, BAD}},
        {"ds_priority_read", {PRIO, BAD, BAD}},
        {"ds_grid_read", {GRID, BAD, BAD}},
        {"array_copy", {ARRAY, NUM, ARRAY, BAD, BAD}},
        {"power", {BAD, BAD}},
    };
    for (const Case& c : cases) {
        size_t firstBad = 0;
        while (firstBad < c.args.size() && c.args[firstBad] != BAD) ++firstBad;
        std::vector<RValue> args;
        for (Arg a : c.args) args.push_back(Make(a));
        const std::string report = ReportOf([&] {
            RValue result = CallBuiltin(c.name, std::move(args));
            RValue_Release(&result);
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(firstBad + 1) + " incorrect type";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
        Buffer_FreeAll();
        DS_FreeAll();
    }
}

}  // namespace
