// Element indices the interpreter takes from the stack that are the
// whole-variable index: what a number out of the int32 range, or NaN, becomes
// as an index. No element has it: reads and writes report the index error and
// leave the array as it was, in both loops.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/VM_Exec.h"
#include "core/Variable_BuiltIn.h"

namespace Ck37Vm {

using namespace VMAsmTypes;

struct Ck37VmArrays : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        Variable_BuiltIn_Init();
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        Variable_BuiltIn_Free();
    }
};

// A reference to variable id whose index is on the stack (ref bit 31 clear).
uint32_t Ck37VmIndexed(int32_t id) { return (static_cast<uint32_t>(id) & 0x7FFFFFFu) | 0x20000000u; }

// Runs the code with argument0 an array of 10, 20 and 30; gives the result
// ("array" for an array, the number otherwise) or "!" and the report, and
// what argument0 holds after the run (a written argument reaches the caller).
std::string Ck37VmRunOverArray(VMAsm& a, std::string* argumentAfter)
{
    a.Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_localCount = 2;
    RValue arg;
    RefArray* items = RValue_InitArray(&arg);
    Array_Resize(items, 3);
    for (int32_t i = 0; i < 3; i++) RValue_InitReal(&items->items[i], 10.0 * (i + 1));
    std::string got;
    const std::string error = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        if (!VM_ExecuteBuffer(&buffer, "indices", nullptr, nullptr, &r, 1, &arg)) got = "refused";
        else if (KindOf(&r) == VALUE_ARRAY) got = "array";
        else if (KindOf(&r) == VALUE_NUMBER) got = std::to_string(static_cast<int32_t>(r.val));
        else got = "kind " + std::to_string(KindOf(&r));
        RValue_Release(&r);
    });
    *argumentAfter = "kind " + std::to_string(KindOf(&arg));
    if (KindOf(&arg) == VALUE_ARRAY && arg.pRefArray) {
        *argumentAfter = "";
        for (int32_t i = 0; i < arg.pRefArray->length; i++)
            *argumentAfter += std::to_string(static_cast<int32_t>(arg.pRefArray->items[i].val)) + " ";
    }
    RValue_Release(&arg);
    return error.empty() ? got : "!" + error;
}

TEST_F(Ck37VmArrays, AnIndexOutOfTheInt32RangeNamesNoElement)
{
    const int32_t x = Code_Variable_Lookup("ck37vm_arrays_x");
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    // The index as the compiler makes it of a number: converted to an int32.
    auto index = [](VMAsm& a, double d) -> VMAsm& { return a.PushD(d).Conv(D, I); };
    // The computed access (scope -10): the container, then the key.
    auto computed = [&](VMAsm& a, double key) -> VMAsm& { return a.PushVar(-15, argument0).PushD(key).Conv(D, V); };
    const uint16_t kComputed = static_cast<uint16_t>(-10);
    const std::string outOfRange = "Variable Index [-2147483648] out of range [32000]";
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;
        std::string report;  // the start of it after the "!"
    };
    const Case cases[] = {
        {"local x = argument0; return x[NaN]",
         [&](VMAsm& a) { index(a.PushVar(-15, argument0).PopVar(-7, x, V), NAN).PushVar(-7, x, Ck37VmIndexed(x)); },
         "Push :: Execution Error - " + outOfRange + " - -7.ck37vm_arrays_x(" + std::to_string(x) + ",-2147483648)"},
        {"return argument0[-1e10]",
         [&](VMAsm& a) { index(a, -1e10).PushVar(-15, argument0, Ck37VmIndexed(argument0)); },
         "Push :: Execution Error - " + outOfRange + " - -15.argument0(" + std::to_string(argument0) + ",-2147483648)"},
        {"argument0[1e10] = 5",
         [&](VMAsm& a) {
             index(a.PushD(5), 1e10).PopVar(-15, argument0, D, Ck37VmIndexed(argument0)).PushD(1).Conv(D, V);
         },
         "Pop :: Execution Error - " + outOfRange + " - -15.argument0(" + std::to_string(argument0) + ",-2147483648)"},
        {"argument0[NaN] = 5 through a local",
         [&](VMAsm& a) {
             a.PushVar(-15, argument0).PopVar(-7, x, V);
             index(a.PushD(5), NAN).PopVar(-7, x, D, Ck37VmIndexed(x)).PushVar(-7, x).PopVar(-15, argument0, V);
             a.PushD(1).Conv(D, V);
         },
         "Pop :: Execution Error - " + outOfRange + " - -7.ck37vm_arrays_x(" + std::to_string(x) + ",-2147483648)"},
        {"argument0[$ 1e10]", [&](VMAsm& a) { computed(a, 1e10).Op(0xC0, V, 0, kComputed).Raw(VMAsm::Ref(x)); },
         "Push :: Execution Error - " + outOfRange},
        {"argument0[$ NaN] = 5",
         [&](VMAsm& a) {
             computed(a.PushD(5).Conv(D, V), NAN).Op(0x45, V, V, kComputed).Raw(VMAsm::Ref(x)).PushD(1).Conv(D, V);
         },
         "Pop :: Execution Error - " + outOfRange},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (checking ? ", checking loop" : ""));
            VMAsm a;
            c.code(a);
            std::string after;
            const std::string got = Ck37VmRunOverArray(a, &after);
            EXPECT_EQ(got.substr(0, c.report.size() + 1), "!" + c.report);
            EXPECT_EQ(after, "10 20 30 ");
        }
        // An index in range still reads and writes its element.
        VMAsm a;
        index(a.PushD(7), 2.5).PopVar(-15, argument0, D, Ck37VmIndexed(argument0));
        index(a, 1).PushVar(-15, argument0, Ck37VmIndexed(argument0));
        std::string after;
        EXPECT_EQ(Ck37VmRunOverArray(a, &after), "20");
        EXPECT_EQ(after, "10 20 7 ");
    }
}

// Runs the code with argument0 [[10, 20, 30]]; as Ck37VmRunOverArray, with
// what the inner array holds after the run.
std::string Ck37VmRunOverRows(VMAsm& a, std::string* rowAfter)
{
    a.Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_localCount = 2;
    RValue arg, row;
    RefArray* items = RValue_InitArray(&row);
    Array_Resize(items, 3);
    for (int32_t i = 0; i < 3; i++) RValue_InitReal(&items->items[i], 10.0 * (i + 1));
    Array_Resize(RValue_InitArray(&arg), 1);
    arg.pRefArray->items[0] = row;
    std::string got;
    const std::string error = ReportOf([&] {
        RValue r;
        RValue_InitUnset(&r);
        if (!VM_ExecuteBuffer(&buffer, "rows", nullptr, nullptr, &r, 1, &arg)) got = "refused";
        else if (KindOf(&r) == VALUE_ARRAY) got = "array";
        else if (KindOf(&r) == VALUE_NUMBER) got = std::to_string(static_cast<int32_t>(r.val));
        else got = "kind " + std::to_string(KindOf(&r));
        RValue_Release(&r);
    });
    const RValue* inner = &arg.pRefArray->items[0];
    *rowAfter = "kind " + std::to_string(KindOf(inner));
    if (KindOf(inner) == VALUE_ARRAY && inner->pRefArray) {
        *rowAfter = "";
        for (int32_t i = 0; i < inner->pRefArray->length; i++)
            *rowAfter += std::to_string(static_cast<int32_t>(inner->pRefArray->items[i].val)) + " ";
    }
    RValue_Release(&arg);
    return error.empty() ? got : "!" + error;
}

// The same for the second index of a two-level access (x[0][i], x a local
// holding argument0's rows): the whole-variable index neither reads the whole
// row nor replaces it.
TEST_F(Ck37VmArrays, ASecondIndexOutOfTheInt32RangeNamesNoElement)
{
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    const int32_t x = Code_Variable_Lookup("ck37vm_rows_x");
    const uint32_t row = Ck37VmIndexed(x), rowForWrite = row | 0x10000000u;
    // x = argument0 first, argument0 = x last (what x holds reaches the caller).
    auto start = [&](VMAsm& a) -> VMAsm& { return a.PushVar(-15, argument0).PopVar(-7, x, V); };
    auto back = [&](VMAsm& a) { a.PushVar(-7, x).PopVar(-15, argument0, V).PushD(1).Conv(D, V); };
    const std::string outOfRange = "!Variable Index [-2147483648] out of range [32000]";
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        SCOPED_TRACE(checking ? "checking loop" : "fast loop");
        for (const double i : {double(NAN), 1e10, -1e10}) {
            SCOPED_TRACE(i);
            VMAsm read;
            start(read).PushI(0).PushVar(-7, x, row).PushD(i).Conv(D, I).Break(-2);
            std::string after;
            EXPECT_EQ(Ck37VmRunOverRows(read, &after).substr(0, outOfRange.size()), outOfRange);
            EXPECT_EQ(after, "10 20 30 ");
            VMAsm write;
            start(write).PushD(5).Conv(D, V).PushI(0).PushVar(-7, x, rowForWrite).PushD(i).Conv(D, I).Break(-3);
            back(write);
            EXPECT_EQ(Ck37VmRunOverRows(write, &after).substr(0, outOfRange.size()), outOfRange);
            EXPECT_EQ(after, "10 20 30 ");
        }
        VMAsm inRange;  // x[0][2] = 7; argument0 = x
        start(inRange).PushD(7).Conv(D, V).PushI(0).PushVar(-7, x, rowForWrite).PushI(2).Break(-3);
        back(inRange);
        std::string after;
        EXPECT_EQ(Ck37VmRunOverRows(inRange, &after), "1");
        EXPECT_EQ(after, "10 20 7 ");
        VMAsm readInRange;  // return argument0[0][1]
        start(readInRange).PushI(0).PushVar(-7, x, row).PushI(1).Break(-2);
        EXPECT_EQ(Ck37VmRunOverRows(readInRange, &after), "20");
    }
}

}  // namespace Ck37Vm
