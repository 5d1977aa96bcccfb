// A length or an index at or past 2^31 given to array_resize, array_insert or
// array_copy is refused with the too-large report and the array keeps its
// elements: read as an int32 it wrapped (3e9 to a negative length, 1e300 to
// -1), emptied the array or wrote before its end, and said nothing.
#include <cmath>
#include <string>

#include "MathBuiltinFixture.h"

namespace arrcheck14_wrappedsizes {

using ArrCheck14WrappedSizes = LibraryTest;

TEST_F(ArrCheck14WrappedSizes, APositionPastAnInt32IsRefusedNotWrapped)
{
    const double sizes[] = {2147483648.0, 3e9, 4294967301.0, 1e300, INFINITY};
    for (const char* name : {"array_resize", "array_insert", "array_copy"}) {
        for (double size : sizes) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(size));
            RValue* a = Nums({1, 2, 3});
            const std::string n = name;
            const std::string report = ReportOf([&] {
                if (n == "array_resize") Call(name, {a, N(size)});
                else if (n == "array_insert") Call(name, {a, N(size), N(9)});
                else Call(name, {a, N(size), Nums({9}), N(0), N(1)});
            });
            EXPECT_EQ(report.rfind("Array size ", 0), 0u) << report;
            EXPECT_NE(report.find("is too large (at most 134217728 elements)"), std::string::npos) << report;
            EXPECT_EQ(Show(*a), "[ 1,2,3 ]");
        }
    }
    // Just below the wrap the sizes are still read as they are.
    RValue* a = Nums({1, 2, 3});
    Call("array_resize", {a, N(2.9)});
    EXPECT_EQ(Show(*a), "[ 1,2 ]");
    Call("array_insert", {a, N(-1.5), N(9)});
    EXPECT_EQ(Show(*a), "[ 1,9,2 ]");
}

}  // namespace arrcheck14_wrappedsizes
