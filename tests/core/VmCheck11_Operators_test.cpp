// The assignment operators compiled code calls, with the operands game code
// can hand them: a repeat of a text past what a string holds is reported and
// leaves the left operand as it was.
#include <string>

#include "ValueTest.h"
#include "core/RValue.h"

namespace {

struct VmCheck11Operators : ValueTest {};

// n *= text with n copies too many for a string (its length is an int32):
// reported, n kept; a repeat that fits is made.
TEST_F(VmCheck11Operators, ARepeatPastAStringsLengthIsReportedAndLeavesTheLeftOperand)
{
    const std::string piece(1000, 'x');
    struct Case {
        const char* what;
        RValue lhs;
        const char* report;
    };
    RValue huge, wide, fits;
    RValue_InitReal(&huge, 2000000000.0);
    RValue_InitInt64(&wide, 3000000);
    RValue_InitReal(&fits, 3.0);
    const Case cases[] = {
        {"two thousand million copies", huge, "*= : 2000000000 copies of a 1000-byte text are more than a string can hold"},
        {"an int64 count", wide, "*= : 3000000 copies of a 1000-byte text are more than a string can hold"},
        {"three copies", fits, ""},
    };
    for (const Case& c : cases) {
        RValue lhs = c.lhs, rhs;
        RValue_InitString(&rhs, piece.c_str());
        const std::string report = ReportOf([&] { RValue_Mul(&lhs, &rhs); });
        EXPECT_EQ(report, c.report) << c.what;
        if (*c.report) {
            EXPECT_EQ(KindOf(&lhs), KindOf(&c.lhs)) << c.what;
            EXPECT_EQ(lhs.v64, c.lhs.v64) << c.what;
        } else {
            EXPECT_EQ(TextOf(lhs), piece + piece + piece) << c.what;
        }
        RValue_Release(&lhs);
        RValue_Release(&rhs);
    }
}

}  // namespace
