// A script run by script_execute that raises an error: what the caller
// catches, and what the run leaves for the code around it.
#include <string>

#include "Code_TestGame.h"
#include "TestValues.h"
#include "core/Exception.h"
#include "core/Script_Arguments.h"

namespace Ck37Exc {

using namespace testgame;

struct Ck37ExcScript : CompiledGameTest {
    void SetUp() override
    {
        CompiledGameTest::SetUp();
        LoadTestGame();
        Exception_Reset();
    }
    void TearDown() override
    {
        Exception_Reset();
        CompiledGameTest::TearDown();
    }
};

// scp_deep calls scp_mid, which calls scp_fail, whose built-in reports: the
// caller of script_execute catches the exception struct of the innermost
// script, with one stack entry per script, and the argument rows and the
// call stack are the caller's again.
TEST_F(Ck37ExcScript, AnErrorInAScriptRunByIdReachesItsCallerWhole)
{
    RValue callerArgument;
    RValue_InitReal(&callerArgument, 11);
    RValue* callerArguments[1] = {&callerArgument};
    g_ScriptArguments = callerArguments;
    g_ScriptArgumentCount = 1;
    StackTraceScope caller("txs_Object_obj_a_Step_0", 5);
    RValue caught;
    RValue_InitUndefined(&caught);
    try {
        Call("script_execute", {testval::Num(FUNCTION_ID_SCRIPT_BASE + SLOT_DEEP), testval::Num(4)});
    } catch (const ZBTXSException& e) {
        Exception_TakeCaught(e, &caught);
    }
    ASSERT_EQ(KindOf(&caught), (uint32_t)VALUE_STRUCT);
    EXPECT_EQ(TextOf(*caught.pObj->FindValue("message")), "fail_here went wrong");
    EXPECT_EQ(TextOf(*caught.pObj->FindValue("script")), "txs_Script_scp_fail");
    EXPECT_EQ(caught.pObj->FindValue("line")->val, 7.0);
    const RValue* stack = caught.pObj->FindValue("stacktrace");
    ASSERT_TRUE(stack && KindOf(stack) == VALUE_ARRAY);
    std::string lines;
    for (int32_t i = 0; i < stack->pRefArray->length; ++i) lines += TextOf(stack->pRefArray->items[i]) + "|";
    EXPECT_EQ(lines,
              "txs_Script_scp_fail (line 7)|txs_Script_scp_mid (line 4)|txs_Script_scp_deep (line 2)|"
              "txs_Object_obj_a_Step_0 (line 5)|");
    EXPECT_EQ(g_StackTraceHead, &caller.node);
    EXPECT_EQ(g_ScriptArguments, callerArguments);
    EXPECT_EQ(g_ScriptArgumentCount, 1);
    EXPECT_FALSE(g_ExceptionPending);
    RValue_Release(&caught);
    g_ScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
}

}  // namespace Ck37Exc
