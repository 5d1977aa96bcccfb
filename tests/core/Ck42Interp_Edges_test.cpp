// Typed operators and comparisons at the ends of their ranges: integer
// arithmetic wraps, the most negative value by -1 gives no trap, shift counts
// are taken modulo the width, and NaN compares as the comparison rules say.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "VMScriptTable.h"
#include "ValueTest.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"

namespace Ck42Interp {

using namespace VMAsmTypes;

struct Ck42InterpEdges : ValueTest, VMScriptTable {
    void SetUp() override
    {
        ValueTest::SetUp();
        AttachScripts(8);
    }
    void TearDown() override
    {
        g_VMCheckingLoop = false;
        DetachScripts();
    }
    // The run's result as text, or "!" + the message it reported.
    static std::string Run(VMAsm& a)
    {
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::string got;
        std::string error = ReportOf([&] {
            RValue r;
            RValue_InitUnset(&r);
            VM_ExecuteBuffer(&buffer, "main", nullptr, nullptr, &r, 0, nullptr);
            char text[64];
            switch (KindOf(&r)) {
            case VALUE_NUMBER: snprintf(text, sizeof(text), "d:%.17g", r.val); got = text; break;
            case VALUE_INT64: snprintf(text, sizeof(text), "l:%" PRId64, r.v64); got = text; break;
            case VALUE_STRING: got = "s:" + TextOf(r); break;
            default: got = "kind " + std::to_string(KindOf(&r)); break;
            }
            RValue_Release(&r);
        });
        return error.empty() ? got : "!" + error;
    }
};

constexpr int32_t kMinI = std::numeric_limits<int32_t>::min();
constexpr int64_t kMinL = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxL = std::numeric_limits<int64_t>::max();
constexpr uint32_t kAdd = 0x0C, kSub = 0x0D, kMul = 0x08, kDiv = 0x09, kRem = 0x0A, kMod = 0x0B, kShl = 0x13,
                   kShr = 0x14, kNeg = 0x11;

TEST_F(Ck42InterpEdges, IntegerOperatorsAtTheEndsOfTheirRanges)
{
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;  // leaves one value
        std::string expect;
    } cases[] = {
        {"int64 max + 1 wraps", [](VMAsm& a) { a.PushL(kMaxL).PushL(1).Bin(kAdd, L, L).Conv(L, V); },
         "l:-9223372036854775808"},
        {"int64 min - 1 wraps", [](VMAsm& a) { a.PushL(kMinL).PushL(1).Bin(kSub, L, L).Conv(L, V); },
         "l:9223372036854775807"},
        {"int64 min * -1 wraps", [](VMAsm& a) { a.PushL(kMinL).PushL(-1).Bin(kMul, L, L).Conv(L, V); },
         "l:-9223372036854775808"},
        {"int32 65536 * 65536 wraps", [](VMAsm& a) { a.PushI(65536).PushI(65536).Bin(kMul, I, I).Conv(I, V); }, "d:0"},
        {"int32 min / -1", [](VMAsm& a) { a.PushI(kMinI).PushI(-1).Bin(kDiv, I, I).Conv(I, V); }, "d:-2147483648"},
        {"int64 min / -1", [](VMAsm& a) { a.PushL(kMinL).PushL(-1).Bin(kDiv, L, L).Conv(L, V); },
         "l:-9223372036854775808"},
        {"int64 min / int32 -1", [](VMAsm& a) { a.PushL(kMinL).PushI(-1).Bin(kDiv, L, I).Conv(L, V); },
         "l:-9223372036854775808"},
        {"int32 min div -1", [](VMAsm& a) { a.PushI(kMinI).PushI(-1).Bin(kRem, I, I).Conv(I, V); }, "d:-2147483648"},
        {"int64 min div -1.0", [](VMAsm& a) { a.PushL(kMinL).PushD(-1.0).Bin(kRem, L, D).Conv(D, V); },
         "d:-9.2233720368547758e+18"},
        {"huge real div -1", [](VMAsm& a) { a.PushD(1e30).PushD(-1.0).Bin(kRem, D, D).Conv(D, V); },
         "d:-9.2233720368547758e+18"},
        {"int32 min mod -1", [](VMAsm& a) { a.PushI(kMinI).PushI(-1).Bin(kMod, I, I).Conv(I, V); }, "d:0"},
        {"int64 min mod -1", [](VMAsm& a) { a.PushL(kMinL).PushL(-1).Bin(kMod, L, L).Conv(L, V); }, "l:0"},
        {"int64 min mod int32 -1", [](VMAsm& a) { a.PushL(kMinL).PushI(-1).Bin(kMod, L, I).Conv(L, V); }, "l:0"},
        {"int64 / 0", [](VMAsm& a) { a.PushL(5).PushL(0).Bin(kDiv, L, L).Conv(L, V); }, "!DoDiv :: Divide by zero"},
        {"int64 / int32 0 of a wide left",
         [](VMAsm& a) { a.PushL(int64_t{1} << 40).PushI(0).Bin(kDiv, L, I).Conv(L, V); }, "!DoDiv :: Divide by zero"},
        {"int32 mod 0", [](VMAsm& a) { a.PushI(7).PushI(0).Bin(kMod, I, I).Conv(I, V); }, "!DoMod :: Divide by zero"},
        {"int32 shl 32", [](VMAsm& a) { a.PushI(1).PushI(32).Bin(kShl, I, I).Conv(I, V); }, "d:1"},
        {"int32 shl -1", [](VMAsm& a) { a.PushI(1).PushI(-1).Bin(kShl, I, I).Conv(I, V); }, "d:-2147483648"},
        {"int64 shl 64", [](VMAsm& a) { a.PushL(1).PushL(64).Bin(kShl, L, L).Conv(L, V); }, "l:1"},
        {"int64 shl -1", [](VMAsm& a) { a.PushL(1).PushI(-1).Bin(kShl, L, I).Conv(L, V); },
         "l:-9223372036854775808"},
        {"int32 shr 33", [](VMAsm& a) { a.PushI(-8).PushI(33).Bin(kShr, I, I).Conv(I, V); }, "d:-4"},
        {"int64 shr -1", [](VMAsm& a) { a.PushL(-8).PushL(-1).Bin(kShr, L, L).Conv(L, V); }, "l:-1"},
        {"real shl of NaN count", [](VMAsm& a) { a.PushD(1).PushD(NAN).Bin(kShl, D, D).Conv(D, V); }, "d:1"},
        {"int32 neg of min", [](VMAsm& a) { a.PushI(kMinI).Op(kNeg, I).Conv(I, V); }, "d:-2147483648"},
        {"int64 neg of min", [](VMAsm& a) { a.PushL(kMinL).Op(kNeg, L).Conv(L, V); }, "l:-9223372036854775808"},
        {"NaN to int32", [](VMAsm& a) { a.PushD(NAN).Conv(D, I).Conv(I, V); }, "d:-2147483648"},
        {"1e300 to int64", [](VMAsm& a) { a.PushD(1e300).Conv(D, L).Conv(L, V); }, "l:-9223372036854775808"},
        {"-inf float to int32", [](VMAsm& a) { a.PushF(-INFINITY).Conv(F, I).Conv(I, V); }, "d:-2147483648"},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            VMAsm a;
            c.code(a);
            a.Ret();
            EXPECT_EQ(Run(a), c.expect) << c.what << (checking ? " (checking loop)" : "");
        }
    }
}

// set k (1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >) on typed reals: one NaN operand
// makes every comparison false, != included; two NaN differ by twice the
// epsilon (unequal, the left above the right); two infinities of one sign are
// equal.
TEST_F(Ck42InterpEdges, ComparisonsOfNaNAndInfinities)
{
    const double inf = INFINITY, nan = NAN;
    struct Case {
        double left, right;
        const char* expect;  // k = 1 .. 6
    } cases[] = {
        {nan, 1.0, "000000"},   {1.0, nan, "000000"}, {nan, nan, "000111"},
        {inf, inf, "011010"},   {-inf, -inf, "011010"}, {-inf, inf, "110100"},
        {9.2e18, 1e300, "110100"},
    };
    for (bool checking : {false, true}) {
        g_VMCheckingLoop = checking;
        for (const Case& c : cases) {
            std::string got;
            for (uint32_t k = 1; k <= 6; k++) {
                VMAsm a;
                a.PushD(c.left).PushD(c.right).Set(k, D, D).Conv(B, D).Conv(D, V).Ret();
                std::string r = Run(a);
                got += r == "d:1" ? "1" : r == "d:0" ? "0" : "[" + r + "]";
            }
            EXPECT_EQ(got, c.expect) << c.left << " vs " << c.right << (checking ? " (checking loop)" : "");
        }
    }
}

}  // namespace Ck42Interp
