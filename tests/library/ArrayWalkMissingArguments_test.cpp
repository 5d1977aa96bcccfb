// The array built-ins that take any number of arguments, called without the
// array or the function they walk with: the call is refused with the report
// a wrong argument gets, and the built-in keeps its preset result.
#include <string>

#include "MathBuiltinFixture.h"

namespace {

using Check20Stdlib_WalkArguments = LibraryTest;

TEST_F(Check20Stdlib_WalkArguments, AWalkWithoutItsArrayOrFunctionIsReported)
{
    struct Case {
        const char* name;
        const char* result;  // the preset result, as printed
        bool takesFunction;
    };
    const Case cases[] = {
        {"array_find_index", "-1", true}, {"array_any", "0", true},       {"array_all", "1", true},
        {"array_foreach", "undefined", true}, {"array_filter", "[  ]", true}, {"array_filter_ext", "0", true},
        {"array_map", "[  ]", true},      {"array_map_ext", "0", true},   {"array_copy_while", "[  ]", true},
        {"array_reduce", "undefined", true}, {"array_contains_ext", "0", false}, {"array_unique", "[  ]", false},
        {"array_unique_ext", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        EXPECT_EQ(ReportOf([&] { Call(c.name); }), name + " :: argument 0 is not an array");
        if (name != "array_unique" && name != "array_unique_ext") {
            const std::string second = c.takesFunction ? " :: argument 1 is neither a method or a function"
                                                       : " :: argument 1 is not an array";
            EXPECT_EQ(ReportOf([&] { Call(c.name, {Nums({1, 2})}); }), name + second);
        }
        // Where the report returns, the result is the one a refused argument leaves.
        g_ErrorSuppress = true;
        EXPECT_EQ(Show(Call(c.name)), c.result);
        EXPECT_EQ(Show(Call(c.name, {Nums({1, 2})})), name == "array_unique" ? "[ 1,2 ]" : name == "array_unique_ext" ? "2" : c.result);
        g_ErrorSuppress = false;
    }
}

}  // namespace
