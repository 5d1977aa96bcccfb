// Calls through a value that holds a number: the whole number names the
// function, so an int64 past the int32 range names none, whatever its low
// word holds.
#include <cstdint>
#include <string>

#include "Builtins.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Array.h"

namespace Ck37Conv {

using namespace testval;

struct Ck37ConvCalls : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        if (Function_FindBuiltin("string") < 0) EnterBuiltinArea(BUILTIN_AREA_MATH);
    }
};

// is_callable of a value, as "1" or "0".
std::string CallsIsCallable(RValue v)
{
    RValue r = CallBuiltin("is_callable", {v});
    const std::string text = (KindOf(&r) == VALUE_BOOL && r.val != 0.0) ? "1" : "0";
    RValue_Release(&r);
    return text;
}

// method_call(callee, [7]): the result as a number, or the report it raised.
std::string CallsThrough(RValue callee)
{
    RValue list;
    RValue_InitUndefined(&list);
    RValue_InitArray(&list);
    RValue seven = Num(7);
    Array_SetValue(&list, &seven, nullptr, 0);
    std::string got = "not called";
    const std::string report = ReportOf([&] {
        RValue r = CallBuiltin("method_call", {callee, list});
        if (KindOf(&r) == VALUE_NUMBER) got = std::to_string(static_cast<int64_t>(r.val));
        RValue_Release(&r);
    });
    return report.empty() ? got : "report: " + report;
}

}  // namespace Ck37Conv

using namespace Ck37Conv;

TEST_F(Ck37ConvCalls, AnInt64NamesTheFunctionOfItsWholeValue)
{
    const int64_t real = Function_FindBuiltin("real");
    ASSERT_GT(real, 0);
    const int64_t word = int64_t{1} << 32;
    const struct {
        RValue v;
        const char* callable;
        const char* called;
    } cases[] = {
        {I64(real), "1", "7"},
        {Num(static_cast<double>(real)), "1", "7"},
        {I64(word + real), "0", "report: attempting to call invalid function with script index -1"},
        {I64(-word + real), "0", "report: attempting to call invalid function with script index -1"},
        {I64(word), "0", "report: attempting to call invalid function with script index -1"},
        {I64(int64_t{1} << 62), "0", "report: attempting to call invalid function with script index -1"},
        {Num(static_cast<double>(word + real)), "0",
         "report: attempting to call invalid function with script index -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v.kind == VALUE_INT64 ? std::to_string(c.v.v64) : std::to_string(c.v.val));
        EXPECT_EQ(CallsIsCallable(c.v), c.callable);
        EXPECT_EQ(CallsThrough(c.v), c.called);
    }
}
