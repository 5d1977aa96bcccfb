// array_insert and array_copy at the top of the int32 range: the end they
// would reach is past what an index counts, and the call is refused with the
// report a length past the largest array gets, never silently skipped.
#include <string>

#include "MathBuiltinFixture.h"

namespace arrcheck8_topindex {

using ArrCheck8TopIndex = LibraryTest;

TEST_F(ArrCheck8TopIndex, AnEndPastTheLargestIndexIsReported)
{
    struct Case {
        const char* name;
        double index;
        int32_t count;  // values inserted, or elements copied
        const char* report;
    };
    const Case cases[] = {
        {"array_insert", 2147483647.0, 1, "Array size 2147483648 is too large (at most 134217728 elements)"},
        {"array_insert", 2147483646.0, 2, "Array size 2147483648 is too large (at most 134217728 elements)"},
        {"array_copy", 2147483647.0, 1, "Array size 2147483648 is too large (at most 134217728 elements)"},
        {"array_copy", 2147483646.0, 2, "Array size 2147483648 is too large (at most 134217728 elements)"},
        // Below that the stores themselves refuse the length, with the same words.
        {"array_insert", 2147483645.0, 2, "Array size 2147483647 is too large (at most 134217728 elements)"},
        {"array_copy", 2147483645.0, 2, "Array size 2147483647 is too large (at most 134217728 elements)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.index));
        RValue* a = Nums({1, 2});
        std::string report;
        if (std::string(c.name) == "array_insert") {
            report = ReportOf([&] {
                if (c.count == 1) Call(c.name, {a, N(c.index), N(7)});
                else Call(c.name, {a, N(c.index), N(7), N(8)});
            });
        } else {
            report = ReportOf([&] { Call(c.name, {a, N(c.index), Nums({7, 8}), N(0), N(c.count)}); });
        }
        EXPECT_EQ(report, c.report);
        EXPECT_EQ(Show(*a), "[ 1,2 ]");
    }
}

}  // namespace arrcheck8_topindex
