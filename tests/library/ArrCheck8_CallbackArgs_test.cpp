// The callbacks of the array walks get their arguments in an array that the
// call may write: an interpreted function that assigns to a parameter leaves
// the new value in the caller's slot (the interpreter hands back what the run
// left). Whatever a callback leaves in any of its arguments is released.
#include <string>

#include "MathBuiltinFixture.h"
#include "core/Error.h"

namespace arrcheck8_callbackargs {

RValue* Left = nullptr;  // the string every callback leaves in its arguments
bool Throw = false;

// Assigns Left to every argument, as an interpreted function that assigns to
// its parameters leaves them, then answers true (or raises an error).
void ArrCheck8_AssignArguments(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    for (int32_t i = 0; i < argc; ++i) RValue_Assign(&args[i], Left);
    if (Throw) Error_Report("callback failed");
    RValue_SetBool(&r, 1);
}

struct ArrCheck8CallbackArgs : LibraryTest {
    void TearDown() override
    {
        Left = nullptr;
        Throw = false;
        LibraryTest::TearDown();
    }
};

TEST_F(ArrCheck8CallbackArgs, WhatACallbackLeavesInItsArgumentsIsReleased)
{
    const char* walks[] = {"array_foreach",    "array_map",        "array_map_ext",  "array_filter",
                           "array_filter_ext", "array_find_index", "array_any",      "array_all",
                           "array_copy_while", "array_reduce",     "array_sort",     "array_create_ext",
                           "string_foreach"};
    Left = S("left behind");
    for (bool throwing : {false, true}) {
        Throw = throwing;
        for (const char* name : walks) {
            SCOPED_TRACE(std::string(name) + (throwing ? " throwing" : ""));
            RValue* fn = Fn(ArrCheck8_AssignArguments, 0);
            std::string report = ReportOf([&] {
                if (std::string(name) == "array_create_ext") Call(name, {N(3), fn});
                else if (std::string(name) == "string_foreach") Call(name, {S("abc"), fn});
                else Call(name, {Nums({1, 2, 3}), fn});
            });
            EXPECT_EQ(report, throwing ? "callback failed" : "");
            // Only the test holds the text again.
            EXPECT_EQ(Left->pRefString->count.load(), 1);
        }
    }
}

}  // namespace arrcheck8_callbackargs
