// The diff report of two states one of which is too short for its frame and
// room: the lengths still differ, and the report says so and why nothing
// else is compared.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"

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

}  // namespace Ck46Rollback
