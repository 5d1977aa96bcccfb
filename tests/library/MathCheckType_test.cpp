// Type, method and weak-reference built-ins called through the table as game
// code calls them, with the argument counts and values that bodies refuse.
#include <string>

#include "MathBuiltinFixture.h"

namespace {

using MathCheckTypeTest = LibraryTest;

TEST_F(MathCheckTypeTest, MissingArgumentsGetTheBuiltinsOwnReport)
{
    // These bodies check for exactly one argument with their own text; a call
    // without one must reach them rather than the table's generic refusal.
    struct Case {
        const char* fn;
        const char* text;
    };
    const Case cases[] = {
        {"weak_ref_create", "incorrect number of arguments to weak_ref_create"},
        {"weak_ref_alive", "incorrect number of arguments to weak_ref_alive"},
        {"instanceof", "too many arguments to instanceof"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportOf([&] { Call(c.fn); }), c.text) << c.fn;
        g_ErrorSuppress = true;
        EXPECT_EQ(Call(c.fn).kind, (uint32_t)VALUE_UNDEFINED) << c.fn;
        g_ErrorSuppress = false;
    }
    RValue* s = Own();
    JS_NewObject(s);
    EXPECT_EQ(ReportOf([&] { Call("weak_ref_create", {s, s}); }), "incorrect number of arguments to weak_ref_create");
    EXPECT_EQ(ReportOf([&] { Call("weak_ref_alive", {s, s}); }), "incorrect number of arguments to weak_ref_alive");
}

}  // namespace
