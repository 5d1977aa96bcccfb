// Grid accessors as the interpreter runs them: g[# x, y] = v and g[# x, y]
// are calls of ds_grid_set and ds_grid_get by table row with the arguments
// pushed last first, so the row swapped in by release mode is the one they
// reach; a call short of arguments is reported, not run.
#include <gtest/gtest.h>

#include "DsTestUtil.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

using namespace ds_test;

namespace {

struct Ck33GridBytecodeTest : DsTest {};

constexpr uint32_t kCk33GridVar = VMAsmTypes::V;

int32_t Ck33GridRow(const char* name)
{
    int32_t id = -1;
    EXPECT_TRUE(Function_Find(name, &id)) << name;
    return id;
}

// Pushes the arguments last first, each as a variable-typed value.
VMAsm& Ck33GridCall(VMAsm& a, const char* name, std::vector<double> args, uint16_t argc)
{
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.PushD(*it).Conv(VMAsmTypes::D, kCk33GridVar);
    return a.Call(Ck33GridRow(name), argc);
}

// Runs the code; its result, and the report it raised in *error.
V Ck33GridRun(VMAsm& a, std::string* error)
{
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    V out;
    RValue_InitUnset(&out.v);
    *error = ReportOf([&] { VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &out.v, 0, nullptr); });
    return out;
}

}  // namespace

TEST_F(Ck33GridBytecodeTest, AccessorCallsReachTheCellInEitherMode)
{
    for (const bool checks : {true, false}) {
        SCOPED_TRACE(checks ? "checks on" : "release mode");
        DsGrid_SetReleaseMode(checks);
        CaptureRelease console;
        V g = Call("ds_grid_create", {V(3), V(2)});
        const double index = g.Index();
        // g[# 2, 1] = 7.5; g[# 0, 1] += 2; return g[# 2, 1] * 10 + g[# 0, 1]
        VMAsm a;
        Ck33GridCall(a, "ds_grid_set", {index, 2, 1, 7.5}, 4).PopZ(kCk33GridVar);
        Ck33GridCall(a, "ds_grid_add", {index, 0, 1, 2}, 4).PopZ(kCk33GridVar);
        Ck33GridCall(a, "ds_grid_get", {index, 2, 1}, 3).PushD(10).Conv(VMAsmTypes::D, kCk33GridVar);
        a.Bin(0x08, kCk33GridVar, kCk33GridVar);  // mul
        Ck33GridCall(a, "ds_grid_get", {index, 0, 1}, 3).Bin(0x0C, kCk33GridVar, kCk33GridVar).RetOf(kCk33GridVar);
        std::string error;
        V r = Ck33GridRun(a, &error);
        EXPECT_EQ(error, "");
        EXPECT_EQ(r.Num(), 77);
        EXPECT_EQ(Call("ds_grid_get", {g, V(1), V(0)}).Num(), 0);
        // Outside the grid: undefined, with the bounds message only when checking.
        VMAsm outside;
        Ck33GridCall(outside, "ds_grid_set", {index, 3, 0, 1}, 4).PopZ(kCk33GridVar);
        Ck33GridCall(outside, "ds_grid_get", {index, 0, 2}, 3).RetOf(kCk33GridVar);
        r = Ck33GridRun(outside, &error);
        EXPECT_EQ(error, "");
        EXPECT_TRUE(r.IsUndefined());
        EXPECT_EQ(Call("ds_grid_get_sum", {g, V(0), V(0), V(2), V(1)}).Num(), 9.5);
        EXPECT_EQ(console.Text(), checks ? "Grid 0, index out of bounds writing [3,0] - size is [3,2]\n"
                                           "Grid 0, index out of bounds writing [0,2] - size is [3,2]\n"
                                         : "");
        // One argument short: the count is reported and the grid left alone.
        VMAsm shortCall;
        Ck33GridCall(shortCall, "ds_grid_set", {index, 0, 0}, 3).RetOf(kCk33GridVar);
        Ck33GridRun(shortCall, &error);
        EXPECT_EQ(error, "ds_grid_set() - wrong number of arguments");
        EXPECT_EQ(Call("ds_grid_get", {g, V(0), V(0)}).Num(), 0);
        DS_FreeAll();
    }
}
