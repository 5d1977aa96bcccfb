// The diff report of two states one of which is too short for its frame and
// room: the lengths still differ, and the report says so and why nothing
// else is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RollCheck.h"
#include "TestValues.h"

namespace Ck46Rollback {

using namespace rollcheck;

struct Ck46RollbackDiff : StateTest {};

TEST_F(Ck46RollbackDiff, AStateTooShortForItsHeaderIsReportedByItsLength)
{
    CInstance* ship = Create(0);
    SetNumber(ship, "hp", 3);
    const Bytes whole = State(4);
    const std::string wholeLength = std::to_string(whole.size());
    const Bytes eight(whole.begin(), whole.begin() + 8);
    struct Case {
        Bytes base, rollback;
        std::string lengths, shortOne;
    };
    const Case cases[] = {
        {whole, eight, "Diff in state len: base: " + wholeLength + " rollback: 8\n", "the rollback state of 8 bytes"},
        {Bytes{}, whole, "Diff in state len: base: 0 rollback: " + wholeLength + "\n", "the base state of 0 bytes"},
        {eight, Bytes(whole.begin(), whole.begin() + 11),
         "Diff in state len: base: 8 rollback: 11\n", "the base state of 8 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengths);
        const std::string text = Diff(c.base, c.rollback);
        EXPECT_TRUE(Has(text, c.lengths)) << text;
        EXPECT_TRUE(Has(text, c.shortOne + " is too short for its frame and room")) << text;
        EXPECT_TRUE(Has(text, "=========== End Diff ===========\n")) << text;
        EXPECT_FALSE(Has(text, "Instance ")) << text;
    }
    // Two equal short states are equal: nothing but the frame of the report.
    const std::string same = Diff(eight, eight);
    EXPECT_EQ(same, "============= Diff =============\nDiff at byte position 8\n=========== End Diff ===========\n");
}

// A bool read from a damaged state may hold any number: the report shows it
// truncated as the interpreter truncates, where the conversion of one past
// the int range was undefined.
TEST_F(Ck46RollbackDiff, ABoolHoldingANumberPastTheIntRangeIsShownTruncated)
{
    CInstance* ship = Create(0);
    SetValue(ship, "flag", testval::Bool(1));
    const Bytes base = State(4);
    // The bool's kind word and its payload 1.0.
    const uint8_t one[12] = {13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    const auto at = std::search(base.begin(), base.end(), std::begin(one), std::end(one));
    ASSERT_NE(at, base.end());
    for (const double payload : {-std::numeric_limits<double>::infinity(), 1e300, std::nan("")}) {
        SCOPED_TRACE(payload);
        Bytes damaged = base;
        memcpy(damaged.data() + (at - base.begin()) + 4, &payload, 8);
        const std::string text = Diff(base, damaged);
        EXPECT_TRUE(Has(text, "Instance 0 (ship) diff in varMap.flag: 1 -2147483648\n")) << text;
    }
}

}  // namespace Ck46Rollback
