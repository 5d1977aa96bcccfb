// Array built-ins called through the table with fewer arguments than their
// rows declare: those that check their own count report their own text, as a
// method call of the same built-in does, and array_height_2d answers 0.
#include <string>
#include <vector>

#include "MathBuiltinFixture.h"
#include "core/Error.h"

namespace ck34arr_counttexts {

struct Ck34ArrCountTexts : LibraryTest {};

struct Ck34ArrShortCall {
    const char* name;
    int32_t argc;  // how many of (array, 1, 2, 3) are passed
    const char* report;
};

TEST_F(Ck34ArrCountTexts, AShortCallReportsTheBuiltinsOwnText)
{
    const Ck34ArrShortCall cases[] = {
        {"array_delete", 2, "array_delete :: takes 3 arguments."},
        {"array_delete", 1, "array_delete :: takes 3 arguments."},
        {"array_copy", 4, "array_copy :: takes 5 arguments"},
        {"array_copy", 0, "array_copy :: takes 5 arguments"},
        {"array_set", 2, "array_set :: takes 3 arguments"},
        {"array_set_pre", 2, "array_set_pre :: takes 3 arguments"},
        {"array_get_2D", 2, "array_get_2D :: takes 3 arguments"},
        {"array_set_2D", 3, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D", 0, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D_pre", 2, "array_set_2d_pre :: takes 4 arguments"},
        {"array_set_2D_post", 1, "array_set_2d_post :: takes 4 arguments"},
        {"array_equals", 1, "array_equals :: takes 2 arguments"},
        {"array_height_2d", 0, ""},
    };
    for (const Ck34ArrShortCall& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.argc));
        RValue* a = Nums({5, 6, 7});
        RValue* given[] = {a, N(1), N(2), N(3)};
        int32_t id = -1;
        ASSERT_TRUE(Function_Find(c.name, &id));
        RValue* result = Own();
        std::vector<RValue*> args(given, given + c.argc);
        EXPECT_EQ(ReportOf([&] { Builtin_Call(nullptr, nullptr, *result, c.argc, id, args.data()); }), c.report);
        // Nothing was written or taken away.
        EXPECT_EQ(Show(*a), "[ 5,6,7 ]");
    }
}

TEST_F(Ck34ArrCountTexts, ShortCallsGiveTheirResultsWhenReportsGoOn)
{
    g_ErrorSuppress = true;
    RValue* a = Nums({1, 2});
    RValue& equals = Call("array_equals", {a});
    EXPECT_EQ(equals.kind, (uint32_t)VALUE_BOOL);
    EXPECT_EQ(equals.val, 0.0);
    RValue& height = Call("array_height_2d", {});
    EXPECT_EQ(height.kind, (uint32_t)VALUE_NUMBER);
    EXPECT_EQ(height.val, 0.0);
    Call("array_delete", {a, N(0)});
    Call("array_set_2D", {a, N(0), N(0)});
    g_ErrorSuppress = false;
    EXPECT_EQ(Show(*a), "[ 1,2 ]");
}

}  // namespace ck34arr_counttexts
