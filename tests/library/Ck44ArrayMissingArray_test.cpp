// The array built-ins of any argument count called without their array: the
// call is refused with the report an argument that is not an array gets, as
// the walks are, and the preset result stays.
#include <string>

#include "MathBuiltinFixture.h"

namespace Ck44Array {

using Ck44ArrayMissingArray = LibraryTest;

TEST_F(Ck44ArrayMissingArray, ACallWithoutItsArrayIsReported)
{
    struct Case {
        const char* name;
        const char* result;  // the preset result, as printed
    };
    const Case cases[] = {{"array_push", "undefined"}, {"array_get_index", "-1"}, {"array_contains", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportOf([&] { Call(c.name); }), std::string(c.name) + " :: argument 0 is not an array");
        g_ErrorSuppress = true;
        EXPECT_EQ(Show(Call(c.name)), c.result);
        g_ErrorSuppress = false;
    }
}

TEST_F(Ck44ArrayMissingArray, ACallWithANonArrayAndNoValueIsReported)
{
    for (const char* name : {"array_get_index", "array_contains"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReportOf([&] { Call(name, {N(3)}); }), std::string(name) + " :: argument 0 is not an array");
        // Given its array alone there is nothing to look for: the preset result, no report.
        EXPECT_EQ(ReportOf([&] { Call(name, {Nums({1, 2})}); }), "");
    }
}

}  // namespace Ck44Array
