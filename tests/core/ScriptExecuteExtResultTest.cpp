// What script_execute_ext hands back from a built-in that sets no result:
// undefined, as the built-in called directly or through script_execute.
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"

using namespace testgame;

namespace {

void F_SetsNothing(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

struct Check22Asset_ExecuteExt : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("sets_nothing", F_SetsNothing, -1);
        LoadTestGame();
    }
};

TEST_F(Check22Asset_ExecuteExt, ABuiltinThatSetsNoResultGivesUndefined)
{
    const int32_t callee = Function_FindBuiltin("sets_nothing");
    ASSERT_GE(callee, 0);
    // {array length, offset and count}; each call gets fresh arguments (Call releases them).
    const std::vector<std::vector<double>> cases = {{0}, {3, 1}, {3, 0, 2}};
    for (const std::vector<double>& c : cases) {
        std::vector<RValue> args{testval::Num(callee), Numbers(static_cast<int32_t>(c[0]))};
        for (size_t i = 1; i < c.size(); ++i) args.push_back(testval::Num(c[i]));
        RValue r = Call("script_execute_ext", args);
        EXPECT_EQ(r.kind & KIND_MASK, VALUE_UNDEFINED) << c.size() + 1 << " arguments";
        RValue_Release(&r);
    }
    RValue direct = Call("script_execute", {testval::Num(callee)});
    EXPECT_EQ(direct.kind & KIND_MASK, VALUE_UNDEFINED);
    RValue_Release(&direct);
}

}  // namespace
