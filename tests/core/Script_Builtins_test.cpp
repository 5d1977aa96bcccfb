// The script built-ins through the built-in table: calls of scripts and
// built-ins chosen at run time, argument_count around them, names and the
// lookup of scripts by name.
#include <string>
#include <vector>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Script_Arguments.h"

using namespace testgame;

namespace {

// What args_seen was last called with.
int32_t g_argsSeenCount = -1;
double g_argsSeenSum = 0;

void F_ArgsSeen(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_argsSeenCount = argc;
    g_argsSeenSum = 0;
    for (int32_t i = 0; i < argc; ++i) g_argsSeenSum += args[i].val;
    RValue_SetReal(&result, argc);
}

// A row of two arguments that checks its own count: the count it was
// called with, and whether its second slot held undefined.
void F_OwnCount(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, argc * 10 + ((args[1].kind & KIND_MASK) == VALUE_UNDEFINED ? 1 : 0));
}

struct ScriptBuiltinsTest : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        Function_Add("args_seen", F_ArgsSeen, -1);
        Function_Add("own_count", F_OwnCount, 2, true);
        LoadTestGame();
    }
    std::string Text(RValue v)
    {
        std::string s = RValue_GetText(&v) ? RValue_GetText(&v) : "<none>";
        RValue_Release(&v);
        return s;
    }
};

TEST_F(ScriptBuiltinsTest, ExecuteCallsScriptsAndBuiltinsWithArgumentCountRestored)
{
    const int32_t probe = Function_FindBuiltin("probe_add");
    EXPECT_DOUBLE_EQ(Call("script_execute", {testval::Num(probe), testval::Num(2), testval::Num(3)}).val, 5);
    g_ScriptArgumentCount = 7;
    EXPECT_DOUBLE_EQ(
        Call("script_execute", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD), testval::Num(4), testval::Num(5)})
            .val,
        9);
    EXPECT_EQ(g_trace.argumentCount, 2);
    EXPECT_EQ(g_ScriptArgumentCount, 7);
    // A script that throws: argument_count is the caller's again.
    EXPECT_EQ(ReportOf([&] {
                  Call("script_execute", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_FAIL), testval::Num(1)});
              }),
              "fail_here went wrong");
    EXPECT_EQ(g_ScriptArgumentCount, 7);
    EXPECT_EQ(ReportOf([&] { Call("script_execute", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY)}); }),
              "Trying to execute non-existing script.");
    // Too few arguments for the built-in: reported, not read past.
    EXPECT_EQ(ReportOf([&] {
                  Call("script_execute", {testval::Num(probe), testval::Num(1)});
              }),
              "probe_add() - wrong number of arguments");
    // A row that checks its own count gets the call, its missing slots undefined.
    const int32_t own = Function_FindBuiltin("own_count");
    EXPECT_EQ(ReportOf([&] { EXPECT_DOUBLE_EQ(Call("script_execute", {testval::Num(own), testval::Num(1)}).val, 11); }),
              "");
    g_ScriptArgumentCount = 0;
}

TEST_F(ScriptBuiltinsTest, ExecuteExtTakesOffsetAndCount)
{
    const int32_t seen = Function_FindBuiltin("args_seen");
    struct {
        std::vector<double> offsetAndCount;
        int32_t passed;
        double sum;
    } cases[] = {
        {{}, 5, 15}, {{0}, 5, 15}, {{5}, 0, 0}, {{1, 10}, 4, 14}, {{1, 2}, 2, 5}, {{2, -1}, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args{testval::Num(seen), Numbers(5)};
        for (double d : c.offsetAndCount) args.push_back(testval::Num(d));
        g_argsSeenCount = -1;
        EXPECT_DOUBLE_EQ(Call("script_execute_ext", args).val, c.passed);
        EXPECT_EQ(g_argsSeenCount, c.passed) << c.offsetAndCount.size();
        EXPECT_DOUBLE_EQ(g_argsSeenSum, c.sum);
    }
    g_argsSeenCount = -1;
    EXPECT_EQ(ReportOf([&] {
                  Call("script_execute_ext", {testval::Num(seen), Numbers(5), testval::Num(6)});
              }),
              "array base offset 6 is out of range 0..5");
    EXPECT_EQ(ReportOf([&] {
                  Call("script_execute_ext", {testval::Num(seen), testval::Num(3)});
              }),
              "script_execute_ext : argument 2 is not an array");
    EXPECT_EQ(g_argsSeenCount, -1);
    // A script sees its elements as its arguments.
    g_ScriptArgumentCount = 4;
    EXPECT_DOUBLE_EQ(Call("script_execute_ext", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD), Numbers(3)}).val, 3);
    EXPECT_EQ(g_trace.argumentCount, 3);
    EXPECT_EQ(g_ScriptArgumentCount, 4);
    g_ScriptArgumentCount = 0;
}

TEST_F(ScriptBuiltinsTest, NamesAndLookups)
{
    const int32_t probe = Function_FindBuiltin("probe_add");
    EXPECT_EQ(Text(Call("script_get_name", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD)})), "scp_add");
    EXPECT_EQ(Text(Call("script_get_name", {testval::Num(probe)})), "probe_add");
    EXPECT_EQ(Text(Call("script_get_name", {testval::Num(-1)})), "<undefined>");
    EXPECT_EQ(Text(Call("script_get_name", {testval::Num(99999)})), "<unknown>");
    EXPECT_EQ(Call("script_exists", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_EMPTY)}).val, 0);
    EXPECT_EQ(Call("script_exists", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER)}).val, 1);

    RValue name;
    RValue_InitString(&name, "scp_outer");
    RValue ref = Call("asset_get_index", {name});
    EXPECT_EQ(KindOf(&ref), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(ref.v64 >> 32), 0x1000006u);
    EXPECT_EQ(ref.v32, FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER);
    RValue_InitString(&name, "txs_Script_scp_outer");
    EXPECT_EQ(Call("asset_get_type", {name}).val, 6);
    // script_execute takes the reference as it is.
    RValue_InitString(&name, "scp_add");
    RValue add = Call("asset_get_index", {name});
    EXPECT_DOUBLE_EQ(Call("script_execute", {add, testval::Num(1), testval::Num(2)}).val, 3);
    // A reference holding the bare script index names that script, not the
    // built-in row of the same number.
    RValue bare;
    RValue_InitRef(&bare, REFTYPE_SCRIPT, SLOT_ADD);
    EXPECT_EQ(Call("script_exists", {bare}).val, 1);
    EXPECT_EQ(Text(Call("script_get_name", {bare})), "scp_add");
    EXPECT_DOUBLE_EQ(Call("script_execute", {bare, testval::Num(1), testval::Num(2)}).val, 3);
}

}  // namespace

namespace {

// A compiled script that calls itself through script_execute without end.
RValue* ScriptBuiltinsRecurse(CInstance* self, CInstance* other, RValue* result, int32_t, RValue**)
{
    RValue id;
    RValue_InitReal(&id, FUNCTION_ID_SCRIPT_BASE + SLOT_ADD);
    RValue* args[1] = {&id};
    Builtin_Call(self, other, *result, 1, Function_FindBuiltin("script_execute"), args);
    return result;
}

}  // namespace

// The recursion is reported before the machine stack runs out.
TEST_F(ScriptBuiltinsTest, ARunawayRecursionThroughExecuteIsReported)
{
    static CompiledFunctionEntry row{"txs_Script_scp_add", AsRow(ScriptBuiltinsRecurse), nullptr};
    CScript* script = Script_Get(SLOT_ADD);
    ASSERT_NE(script, nullptr);
    const CompiledFunctionEntry* kept = script->m_row;
    script->m_row = &row;
    const std::string report =
        ReportOf([&] { Call("script_execute", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_ADD)}); });
    script->m_row = kept;
    EXPECT_NE(report.find("Stack overflow detected"), std::string::npos) << report;
}
