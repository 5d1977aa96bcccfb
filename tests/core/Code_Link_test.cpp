// Binding the compiled-code link to a packed data file, and running its code.
#include <cstring>

#include "Code_TestGame.h"
#include "core/Array.h"

using namespace testgame;

TEST_F(CompiledGameTest, LinkBindsBuiltinsVariablesAndScriptRows)
{
    LoadTestGame();
    EXPECT_STREQ(errors.Text(), "");

    // Built-ins by table index; scripts' rows learn their script ids, the
    // event row keeps 100000 + its row.
    EXPECT_EQ(fr_probe_add.id, 1);
    EXPECT_EQ(fr_real_twice.id, 2);
    EXPECT_EQ(fr_fail_here.id, 3);
    EXPECT_EQ(g_rowRefs[ROW_EVENT].id, FUNCTION_ID_SCRIPT_BASE + ROW_EVENT);
    EXPECT_EQ(g_rowRefs[ROW_ADD].id, FUNCTION_ID_SCRIPT_BASE + SLOT_ADD);
    EXPECT_EQ(g_rowRefs[ROW_DEEP].id, FUNCTION_ID_SCRIPT_BASE + SLOT_DEEP);
    EXPECT_EQ(g_rowRefs[ROW_INIT].id, FUNCTION_ID_SCRIPT_BASE + ROW_INIT);  // a global script has no slot

    // The game's own names are numbered first, in link order; the rest after the chunks.
    EXPECT_EQ(vr_score.id, VARIABLE_ID_BASE);
    EXPECT_EQ(vr_lives.id, VARIABLE_ID_BASE + 1);
    EXPECT_GE(vr_extra.id, VARIABLE_ID_BASE + 2);
    EXPECT_STREQ(Code_Variable_GetName(0, vr_extra.id), "extra");
    EXPECT_EQ(g_InstanceVariableCount, 4u);
    EXPECT_EQ(g_CompiledFunctionCount, ROW_COUNT);
}

TEST_F(CompiledGameTest, UnregisteredFunctionRefReportsTheBuiltinByName)
{
    LoadTestGame();
    EXPECT_LE(fr_not_registered.id, -2);  // never -1, never a table row

    RValue result;
    RValue_InitReal(&result, 5);
    std::string message = ReportOf([&] { Builtin_Call(nullptr, nullptr, result, 0, fr_not_registered.id, nullptr); });
    EXPECT_NE(message.find("not_registered"), std::string::npos) << message;
    EXPECT_EQ(result.kind & KIND_MASK, VALUE_UNDEFINED);

    // With reports suppressed the call only flags the error and runs nothing.
    g_ErrorSuppress = true;
    Builtin_Call(nullptr, nullptr, result, 0, fr_not_registered.id, nullptr);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
}

TEST_F(CompiledGameTest, GlobalInitialiserRunsWithTheGlobalObject)
{
    LoadTestGame();
    EXPECT_EQ(g_trace.initRuns, 1);
    EXPECT_EQ(g_trace.initSelf, reinterpret_cast<CInstance*>(g_pGlobalObject));
    EXPECT_EQ(g_StackTraceHead, nullptr);
}

TEST_F(CompiledGameTest, GlobalInitialiserThatEndsTheGameStopsTheRest)
{
    PackGame game = TestGame();
    game.globalInitialisers = {ROW_END, ROW_INIT, ROW_INIT};
    Load(game);
    ASSERT_TRUE(prepared) << errors.Text();
    EXPECT_EQ(g_trace.initRuns, 0);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
}

TEST_F(CompiledGameTest, CodeEntriesRunBothCallingForms)
{
    LoadTestGame();
    int32_t event = Code_Add(ROW_EVENT, 0);
    int32_t script = Code_Add(ROW_OUTER, 0);
    CCode* e = Code_GetEntry(event);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_isScript, 0);
    EXPECT_STREQ(e->m_name, "txs_Object_obj_a_Create_0");
    auto* self = reinterpret_cast<CInstance*>(0x1234);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(Code_Execute(self, self, e, &result, false));
    EXPECT_EQ(g_trace.eventRuns, 1);
    EXPECT_EQ(g_trace.lastSelf, self);

    // A script-form entry runs with no arguments: probe_add reads two that are not there.
    CCode* s = Code_GetEntry(script);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_isScript, 1);
    EXPECT_NE(ReportOf([&] { Code_Execute(nullptr, nullptr, s, &result, true); }), "");
    EXPECT_EQ(g_StackTraceHead, nullptr);

    // "-oldexec": nothing runs.
    g_CodeExecuteEnabled = false;
    EXPECT_TRUE(Code_Execute(self, self, e, &result, false));
    EXPECT_EQ(g_trace.eventRuns, 1);
    g_CodeExecuteEnabled = true;

    // The static struct is made once.
    ZBObjectBase* st = e->GetStaticStruct();
    EXPECT_EQ(e->GetStaticStruct(), st);
    EXPECT_STREQ(st->m_className, "[[Method]]");
    RValue_Release(&result);
}

TEST_F(CompiledGameTest, CodeIndexPastTheRowsIsRefused)
{
    LoadTestGame();
    int32_t before = g_CodeCount;
    int32_t position = Code_Add(ROW_COUNT, 0);
    EXPECT_EQ(Code_GetEntry(position), nullptr);
    EXPECT_EQ(g_CodeCount, before);
    EXPECT_NE(strstr(errors.Text(), "code index 9 is past the 9 rows"), nullptr) << errors.Text();
    // Bit 31 is a mark, not part of the index.
    CCode* marked = Code_GetEntry(Code_Add(static_cast<int32_t>(0x80000000u | ROW_ADD), 0));
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->m_index, ROW_ADD);
    EXPECT_EQ(Code_GetEntry(-1), nullptr);
    EXPECT_EQ(Code_GetEntry(Code_GetEntryCount()), nullptr);
}

TEST_F(CompiledGameTest, DataFileWithMoreCodeEntriesThanRowsIsRefused)
{
    PackGame game = TestGame();
    g_linkRowCount = ROW_COUNT - 2;  // the executable links fewer functions than the file has entries
    game.scripts = {};
    Load(game);
    EXPECT_FALSE(entriesMatch);
    EXPECT_NE(strstr(errors.Text(), "code entry 7 (txs_GlobalScript_end) is past the 7 rows"), nullptr) << errors.Text();
}

TEST_F(CompiledGameTest, CodeEntryNamedUnlikeItsRowIsRefused)
{
    PackGame game = TestGame();
    std::swap(game.link[ROW_ADD], game.link[ROW_OUTER]);
    Load(game);
    EXPECT_FALSE(entriesMatch);
    EXPECT_NE(strstr(errors.Text(), "code entry 1 is txs_Script_scp_outer but row 1 of the link is txs_Script_scp_add"),
              nullptr)
        << errors.Text();
}

TEST_F(CompiledGameTest, ScriptCallsScriptAndBuiltinByReference)
{
    LoadTestGame();
    RValue args[2];
    RValue_InitReal(&args[0], 2);
    RValue_InitReal(&args[1], 3.5);
    RValue result;
    RValue_InitUndefined(&result);
    ASSERT_TRUE(Script_Run(FUNCTION_ID_SCRIPT_BASE + SLOT_OUTER, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(result.kind & KIND_MASK, VALUE_NUMBER);
    EXPECT_DOUBLE_EQ(result.val, 11.0);
    EXPECT_EQ(g_trace.builtinCalls, 2);
    EXPECT_EQ(g_trace.builtinArgc, 2);
    EXPECT_EQ(g_StackTraceHead, nullptr);
    EXPECT_EQ(g_CurrentBuiltin, nullptr);

    // Many arguments go the same way (pointers built past the stack block);
    // extras beyond the built-in's declared count are passed through.
    RValue many[20];
    for (int i = 0; i < 20; ++i) RValue_InitReal(&many[i], i);
    std::string message = ReportOf([&] { Script_Run(SLOT_ADD, nullptr, nullptr, 20, &result, many); });
    EXPECT_EQ(message, "");
    // Fewer than declared would make the built-in read past its arguments.
    message = ReportOf([&] { Script_Run(SLOT_ADD, nullptr, nullptr, 1, &result, many); });
    EXPECT_NE(message.find("probe_add() - wrong number of arguments"), std::string::npos) << message;
}

TEST_F(CompiledGameTest, ErrorInsideShowsTheWholeStackTrace)
{
    LoadTestGame();
    StackTraceNode catcher;
    StackTrace_Push(&catcher, "test_catcher", -1);
    RValue result;
    RValue_InitUndefined(&result);
    bool caught = false;
    try {
        Script_Run(FUNCTION_ID_SCRIPT_BASE + SLOT_DEEP, nullptr, nullptr, 0, &result, nullptr);
    } catch (const ZBTXSException& e) {
        caught = true;
        EXPECT_EQ(ExceptionMember(e, "message"), "fail_here went wrong");
        EXPECT_EQ(ExceptionMember(e, "script"), "txs_Script_scp_fail");
        EXPECT_EQ(ExceptionMember(e, "line"), "7");
        RValue* stack = e.m_value.pObj->FindValue("stacktrace");
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->kind & KIND_MASK, VALUE_ARRAY);
        const char* expected[] = {"txs_Script_scp_fail (line 7)", "txs_Script_scp_mid (line 4)",
                                  "txs_Script_scp_deep (line 2)", "test_catcher"};
        ASSERT_EQ(stack->pRefArray->length, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(TextOf(stack->pRefArray->items[i]), expected[i]) << i;
        EXPECT_NE(ExceptionMember(e, "longMessage").find("fail_here went wrong"), std::string::npos);
    }
    EXPECT_TRUE(caught);
    // Every compiled frame popped itself while the exception passed.
    EXPECT_EQ(g_StackTraceHead, &catcher);
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
    StackTrace_Pop(&catcher);
}
