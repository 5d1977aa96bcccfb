// The debugger link and its code services at their edges: the bytecode
// listing of numbers whose digits fill more than a short line.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "debug/Debug_LinkLines.h"

namespace Ck44Debug {

std::vector<uint8_t> Ck44DebugPushDouble(double d)
{
    std::vector<uint8_t> code(12);
    const uint32_t word = 0xC0000000u;  // push, first type double
    memcpy(code.data(), &word, 4);
    memcpy(code.data() + 4, &d, 8);
    return code;
}

// A double operand is listed with all its "%f" digits, however many: the
// largest has 309 before the point.
TEST(Ck44DebugListing, DoubleOperandKeepsAllItsDigits)
{
    for (const double d : {1e300, -DBL_MAX, 2.5}) {
        SCOPED_TRACE(d);
        const std::vector<uint8_t> code = Ck44DebugPushDouble(d);
        int32_t next = 0;
        const std::string line = Debug_ListInstruction(code.data(), static_cast<int32_t>(code.size()), 0, &next);
        EXPECT_EQ(next, 12);
        char expected[400];
        snprintf(expected, sizeof expected, "%f", d);
        ASSERT_GE(line.size(), 57u);
        EXPECT_EQ(line.substr(57), expected);
    }
}

}  // namespace Ck44Debug
