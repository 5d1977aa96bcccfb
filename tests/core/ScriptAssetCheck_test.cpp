// Built-ins of any argument count called through script_execute_ext: they
// read past the elements they were given as undefined values, as on a
// direct call, and never past the copied list.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"

using namespace testgame;

namespace {

// Reads its first four argument slots whatever it was given: how many of
// them held undefined.
void F_PeekFour(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t undefinedSlots = 0;
    for (int32_t i = 0; i < 4; ++i) undefinedSlots += (args[i].kind & KIND_MASK) == VALUE_UNDEFINED;
    RValue_SetReal(&result, undefinedSlots);
}

struct ScriptAssetCheck : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("peek_four", F_PeekFour, -1);
        LoadTestGame();
    }
};

TEST_F(ScriptAssetCheck, AnyCountBuiltinReadsMissingArgumentsAsUndefined)
{
    const int32_t peek = Function_FindBuiltin("peek_four");
    // {array length, offset, count}: the elements passed are the first 4 minus the undefined slots.
    struct {
        int32_t length;
        std::vector<double> offsetAndCount;
        double undefinedSlots;
    } cases[] = {
        {0, {}, 4}, {1, {}, 3}, {3, {}, 1}, {5, {}, 0}, {5, {5}, 4}, {5, {2, 1}, 3}, {5, {0, -3}, 4},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args{testval::Num(peek), Numbers(c.length)};
        for (double d : c.offsetAndCount) args.push_back(testval::Num(d));
        std::string reported;
        double answer = -1;
        reported = ReportOf([&] { answer = Call("script_execute_ext", args).val; });
        EXPECT_EQ(reported, "") << c.length;
        EXPECT_DOUBLE_EQ(answer, c.undefinedSlots) << c.length << " " << c.offsetAndCount.size();
    }
    // script_execute itself called with no elements: refused as a direct call without arguments is.
    const int32_t execute = Function_FindBuiltin("script_execute");
    const std::string direct = ReportOf([&] { Call("script_execute", {}); });
    EXPECT_NE(direct, "");
    EXPECT_EQ(ReportOf([&] { Call("script_execute_ext", {testval::Num(execute), Numbers(0)}); }), direct);
    // And script_execute_ext with only its callable id: argument 2 is missing.
    const int32_t executeExt = Function_FindBuiltin("script_execute_ext");
    EXPECT_EQ(ReportOf([&] { Call("script_execute_ext", {testval::Num(executeExt), Numbers(1)}); }),
              "script_execute_ext : argument 2 is not an array");
}

}  // namespace
